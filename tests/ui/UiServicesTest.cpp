/*
 * Drives the screen stack through ZorblitScreenManager and checks the result on the ScreenManager
 * instance behind it, then checks the first-play flag against saved preferences. The fixture
 * registers a small template under each screen name, holding just a Screen with its id, so a push
 * can build a screen without real assets. Screens leave in two steps, hidden at once and destroyed
 * when the frame ends, so the tests look both before and after running a frame.
 */
#include "core/savedata/SaveDataManager.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"
#include "ui/FTUE.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class UiServicesTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        for (size_t i = 0; i < ZorblitScreenManager::ScreenNames.size(); ++i)
        {
            // A ScreenID is one more than the screen's index in ScreenNames: index 0 gets id 1.
            // Adding or moving a name must keep the two in step.
            RegisterScreen(ZorblitScreenManager::ScreenNames[i], static_cast<ScreenID>(i + 1));
        }
    }
    void TearDown() override
    {
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            // This also runs for a name the test has already unregistered, as the empty stack test
            // does.
            Platform::Templates::Unregister(path);
        }
        KernelFixture::TearDown();
    }

    static void RegisterScreen(const std::string& path, ScreenID id)
    {
        // The id is captured by value because the template is built later, when this call has
        // returned.
        Platform::Templates::Register(path, [id](Platform::SceneObject& root) { root.AddComponent<Screen>()->SetScreenID(id); });
    }
};

} // namespace

TEST_F(UiServicesTest, RootCanvasIsKeptUntilItIsDestroyed)
{
    ScreenManager* screens = ScreenManager::Instance();
    EXPECT_EQ(screens->GetCanvas(), nullptr);

    Platform::SceneObject* canvas = Platform::SceneObject::Create("Canvas");
    screens->SetRootCanvas(canvas);
    EXPECT_EQ(screens->GetCanvas(), canvas);

    Platform::Engine::Get().Destroy(canvas);
    // No frame has run since Destroy, so the manager must notice the destruction itself and not
    // wait for the object to be removed.
    EXPECT_EQ(screens->GetCanvas(), nullptr) << "a destroyed canvas is never handed out";
}

TEST_F(UiServicesTest, EmptyStackHasNoCurrentScreen)
{
    ScreenManager* screens = ScreenManager::Instance();
    EXPECT_EQ(screens->GetCurrentScreen(), nullptr);
    EXPECT_EQ(screens->GetScreenStackCount(), 0);

    // With its template gone the push has nothing to build, and must return null without adding an
    // entry.
    Platform::Templates::Unregister(ZorblitScreenManager::ScreenNames[ZorblitScreenManager::START_SCREEN]);
    EXPECT_EQ(ZorblitScreenManager::PushScreen(ZorblitScreenManager::START_SCREEN, false), nullptr);
    EXPECT_EQ(screens->GetCurrentScreen(), nullptr) << "a missing template leaves the stack as it was";
    EXPECT_EQ(ZorblitScreenManager::GetScreenName(static_cast<ZorblitScreenManager::Screen>(6)), "");
}

TEST_F(UiServicesTest, PushedAndReplacedScreensLiveUnderTheRootCanvas)
{
    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* canvas = Platform::SceneObject::Create("Canvas");
    screens->SetRootCanvas(canvas);

    Screen* start = ZorblitScreenManager::PushScreen(ZorblitScreenManager::START_SCREEN, false);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetScreenID(), ScreenID::START_SCREEN);
    EXPECT_EQ(start->Object()->Parent(), canvas);
    EXPECT_EQ(screens->GetCurrentScreen(), start);

    Screen* game = ZorblitScreenManager::PushScreen(ZorblitScreenManager::GAME_SCREEN, false);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(screens->GetCurrentScreen()->GetScreenID(), ScreenID::GAMEPLAY_SCREEN);
    EXPECT_FALSE(start->Object()->ActiveSelf()) << "a covered screen is hidden, not destroyed";
    EXPECT_FALSE(start->IsDestroyed());

    Screen* over = ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_OVER);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(screens->GetScreenStackCount(), 1);
    EXPECT_EQ(screens->GetCurrentScreen(), over);
    EXPECT_FALSE(game->Object()->ActiveSelf()) << "the old top is hidden at once";
    // The refs are taken while both screens still exist. After the frame the raw pointers start
    // and game must not be used, whereas a Ref then reads as null.
    const Platform::Ref<Screen> startRef(start);
    const Platform::Ref<Screen> gameRef(game);
    Frames(1);
    EXPECT_EQ(startRef.Get(), nullptr) << "the replaced screens go at the end of the frame";
    EXPECT_EQ(gameRef.Get(), nullptr);
}

TEST_F(UiServicesTest, FirstPlayFlagComesFromSaveData)
{
    // Preferences are opened in a fresh directory, so no flag saved by an earlier run can make the
    // first check fail.
    TempDir dir("zorblit-ui");
    Platform::Preferences::OpenShared(dir.Path());
    EXPECT_FALSE(FTUE::GetDone()) << "a new install is in its first play";
    Core::Utils::SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, true);
    EXPECT_TRUE(FTUE::GetDone());
    // The engine is reset while the preferences are still open, and both steps come before dir
    // leaves scope.
    Platform::Engine::Get().Reset();
    Platform::Preferences::CloseShared();
}
