#include "app/LevelRunner.h"
#include "game/LevelContentFixture.h"
#include "meta/PackagedCatalogue.h"

#include "game/GameEvents.h"
#include "game/ZorblitBootstrap.h"
#include "game/ZorblitServer.h"
#include "meta/XPBar.h"
#include "meta/XPManager.h"
#include "meta/XPRewardScreen.h"
#include "meta/XPTemplates.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

// What each completed level earns here (the level's end screen decides it in the game).
constexpr int XP_PER_LEVEL = 60;

// The packaged levels played by themselves, headless, with a screen carrying the XP bar in front:
// the XP of completed levels fills the bar into a level-up and the gift box, which a second finger
// opens and equips while the game plays on.
class XPAutoplayTest : public LevelContentFixture
{
protected:
    XPAutoplayTest() : LevelContentFixture("zorblit-xp-autoplay") {}

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        ZorblitServer::Instance();
        CacheAllPackagedContent();
        HandPackagedCatalogue();
        m_listener = Platform::Log::AddListener([this](Platform::LogLevel, const std::string& line) {
            if (line.rfind("Level-up gift: ", 0) == 0)
            {
                m_gifts.push_back(line.substr(15));
            }
        });
        m_levelComplete = GameEvents::LevelComplete.Subscribe([] { Core::XP::XPManager::Instance()->GiveXP(XP_PER_LEVEL); });
    }
    void TearDown() override
    {
        GameEvents::LevelComplete.Unsubscribe(m_levelComplete);
        Platform::Log::RemoveListener(m_listener);
        LevelContentFixture::TearDown();
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            Platform::Templates::Unregister(path);
        }
        Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // A tap of a second finger, so the one playing the game is left alone.
    void Tap(const Platform::RectTransform* element)
    {
        Platform::Canvas::UpdateAll();
        const auto corners = element->WorldCorners();
        const glm::vec3 middle = (corners[0] + corners[2]) * 0.5f;
        Platform::Input::QueuePointer({Platform::PointerPhase::Down, 1, middle.x, middle.y});
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, 1, middle.x, middle.y});
    }

    std::ostringstream m_out;
    std::vector<std::string> m_gifts;
    uint64_t m_listener = 0;
    Core::Events::SubscriptionId m_levelComplete = Core::Events::NO_SUBSCRIPTION;
};

} // namespace

TEST_F(XPAutoplayTest, CompletedLevelsReachTheLevelUpAndItsGift)
{
    // The game's own first scene: its canvas, its screens and its touch area.
    ZorblitBootstrap::CreateFirstScene();
    RefuseConsentQuestion();
    Frames(30);
    // The bar stands over the game's screens, as a screen that carries it would show it.
    ASSERT_NE(Platform::Templates::Instantiate(XPBar::PREFAB_NAME, ScreenManager::Instance()->GetCanvas()), nullptr);
    Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
    const int threshold = xp->GetNextLevelXPForLevel();
    ASSERT_GT(threshold, 0) << "the packaged settings hold a level list";
    const int levels = (threshold + XP_PER_LEVEL - 1) / XP_PER_LEVEL + 1;

    LevelRunner* runner = LevelRunner::Create(true, levels, m_out);
    for (int frame = 0; frame < 60 * 240 && !Platform::App::QuitRequested(); ++frame)
    {
        Frames(1);
        auto* box = dynamic_cast<XPRewardScreen*>(ScreenManager::Instance()->GetCurrentScreen());
        if (box == nullptr || box->IsUnlockAnimPlaying() || frame % 10 != 0)
        {
            continue;
        }
        if (!box->HasOpened())
        {
            for (Platform::SceneObject* child : box->GetParts().boxAnimator->Object()->Children())
            {
                if (child->Name() == "Gift")
                {
                    Tap(child->GetComponent<Platform::RectTransform>());
                }
            }
        }
        else if (box->GetParts().equipButton->Object()->ActiveInHierarchy())
        {
            Tap(box->GetParts().equipButton);
        }
    }
    ASSERT_EQ(runner->LevelsCompleted(), levels) << m_out.str();
    EXPECT_EQ(xp->GetLevel(), 2);
    ASSERT_EQ(m_gifts.size(), 1u);
    EXPECT_TRUE(InventoryItemThemeManager::Instance()->IsItemEquipped(
        InventoryItemManager::Instance()->GetInventoryItemWithClientID(m_gifts.front())))
        << m_gifts.front();
    EXPECT_EQ(dynamic_cast<XPRewardScreen*>(ScreenManager::Instance()->GetCurrentScreen()), nullptr) << "the gift box closed";
}
