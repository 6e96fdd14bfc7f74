#include "ui/GameFlowFixture.h"

#include "backend/GrovikEvents.h"
#include "game/ZorblitDebug.h"
#include "ui/ZembraDebugPage.h"

#include "platform/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace
{

class DebugMenuSceneTest : public GameFlowFixture
{
protected:
    DebugMenuSceneTest() : GameFlowFixture("zorblit-debug-menu-scene") {}
    void TearDown() override
    {
        ZembraDebugMenu::SetKeepAlive(false);
        GameFlowFixture::TearDown();
    }
};

} // namespace

// The game's first scene carries the menu; in a normal run it is gone after its first frame,
// with no page built and its settings subscription removed, while the game goes on.
TEST_F(DebugMenuSceneTest, NormalRunLosesTheMenuAfterTheFirstFrame)
{
    Boot(0);
    auto* menu = Platform::Engine::Get().FindComponentOfType<ZorblitDebug>();
    ASSERT_NE(menu, nullptr);
    const size_t subscribed = Grovik::Utils::GrovikEvents::GameSettingsUpdated.SubscriberCount();
    Frames(1);
    EXPECT_EQ(Platform::Engine::Get().FindComponentOfType<ZorblitDebug>(), nullptr);
    EXPECT_EQ(Platform::Engine::Get().FindComponentOfType<ZembraDebugPage>(), nullptr);
    EXPECT_EQ(Grovik::Utils::GrovikEvents::GameSettingsUpdated.SubscriberCount(), subscribed - 1);
    Frames(30);
    EXPECT_EQ(CurrentID(), ScreenID::START_SCREEN);
}

// Kept, the menu builds the framework's pages and the game's last, and its toggle takes the
// AB group of the settings the game receives.
TEST_F(DebugMenuSceneTest, KeptMenuBuildsEveryPage)
{
    ZembraDebugMenu::SetKeepAlive(true);
    Boot(30);
    auto* menu = Platform::Engine::Get().FindComponentOfType<ZorblitDebug>();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (const auto& page : menu->Pages())
    {
        titles.push_back(page.Get()->Object()->Name());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Core", "Grovik", "XP System", "Ads", "Debug Menu", "Zorblit"}));
    EXPECT_TRUE(menu->GetPage(0)->Object()->ActiveSelf());
    EXPECT_FALSE(menu->Panel()->ActiveSelf());
    // The packaged settings put the player in the group "default".
    Grovik::Utils::GrovikEvents::SendGameSettingsUpdatedEvent();
    EXPECT_EQ(menu->PanelToggle()->Color(), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(menu->PanelText()->GetText(), "default");
}
