/*
 * Drives the start screen's camera button through a table of cases, each pairing a permission
 * answer and a reachability with a scripted rewarded video. For every row the engine is reset, the
 * platform answers are put in place, and only then is the first scene booted and the button
 * pressed. The outcome is read from the current screen and from how many live popups of each kind
 * exist. The platform settings are shared statics, so they are set again per row and cleared after
 * the test.
 */
#include "ui/GameFlowFixture.h"

#include "backend/Server.h"
#include "ui/CameraFeedScreen.h"
#include "ui/PopupCameraAccess.h"
#include "ui/PopupNoConnection.h"
#include "ui/StartScreen.h"

#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/MediationSdk.h"
#include "platform/Permissions.h"
#include "platform/SimulatedMediationSdk.h"

namespace
{

using Step = Platform::MediationAdStep;

// Components that report themselves destroyed are skipped, so a popup that has been closed but is
// still found by the engine does not count.
template <class T>
size_t LiveCount()
{
    size_t count = 0;
    for (T* component : Platform::Engine::Get().FindComponentsOfType<T>())
    {
        count += component->IsDestroyed() ? 0 : 1;
    }
    return count;
}

// The camera feature of the start screen against the platform's permission answer and the
// simulated ad network; the backend is out of reach.
class CameraFeatureTest : public GameFlowFixture
{
protected:
    CameraFeatureTest() : GameFlowFixture("zorblit-camera") {}

    void SetUp() override
    {
        GameFlowFixture::SetUp();
        Platform::Permissions::ResetForTesting();
        Grovik::Server::SetEnvironmentAddresses("https://127.0.0.1:9/", "https://127.0.0.1:9/");
    }
    void TearDown() override
    {
        GameFlowFixture::TearDown();
        // The simulated network installed by the last row is held statically and would otherwise
        // stay current for the next test.
        Platform::MediationSdk::SetCurrent(nullptr);
        Platform::Permissions::ResetForTesting();
    }
};

TEST_F(CameraFeatureTest, ThePermissionAndTheVideoDecideWhatOpens)
{
    struct Case
    {
        const char* what;
        std::optional<bool> permission; // none: the platform's own answer
        bool online;
        std::vector<Platform::MediationScriptStep> video;
        ScreenID screenAfter;
        size_t accessPopups;
        size_t connectionPopups;
    };
    const std::vector<Platform::MediationScriptStep> watched = {
        {Step::Opened, 0.2f}, {Step::Started, 0.1f}, {Step::Ended, 1.0f}, {Step::Rewarded, 0.1f}, {Step::Closed, 0.2f}};
    // There is no Rewarded step here, so closing the video must leave the player on the start
    // screen with no popup.
    const std::vector<Platform::MediationScriptStep> skipped = {{Step::Opened, 0.2f}, {Step::Closed, 0.5f}};
    // The refused and offline rows keep the watched video, so a single input separates each from
    // the row that reaches the camera feed.
    const Case cases[] = {
        {"this build: no camera, the access popup", std::nullopt, true, watched, ScreenID::START_SCREEN, 1, 0},
        {"refused: the access popup, no video", false, true, watched, ScreenID::START_SCREEN, 1, 0},
        {"granted and watched: the camera feed", true, true, watched, ZorblitScreenManager::CAMERA_FEED_SCREEN_ID, 0, 0},
        {"granted and skipped: nothing", true, true, skipped, ScreenID::START_SCREEN, 0, 0},
        {"granted offline: the no-connection popup", true, false, watched, ScreenID::START_SCREEN, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so each row must discard the previous row's scene,
        // or its screens and popups would be counted again.
        Platform::Engine::Get().Reset();
        CreateThemeManager();
        // This also has to empty the list of requests, since each row expects exactly one camera
        // entry in it.
        Platform::Permissions::ResetForTesting();
        Platform::Permissions::SetAnswerForTesting(Platform::Permissions::CAMERA, c.permission);
        Platform::MediationProfile profile = Platform::DefaultMediationProfile();
        profile.rewardedScript = c.video;
        Platform::MediationSdk::SetCurrent(std::make_unique<Platform::SimulatedMediationSdk>(profile));
        Platform::App::OverrideReachability(c.online ? Platform::NetworkReachability::ReachableViaLocalAreaNetwork
                                                     : Platform::NetworkReachability::NotReachable);
        Boot(90);
        auto* start = dynamic_cast<StartScreen*>(Current());
        ASSERT_NE(start, nullptr);

        start->OnCameraPressed();
        EXPECT_EQ(Platform::Permissions::Requested(), std::vector<std::string>{Platform::Permissions::CAMERA});
        EXPECT_EQ(LiveCount<PopupCameraAccess>(), 0u) << "the request completes a frame later";
        // At 1/60 s a frame this is six seconds, enough for the permission answer and the whole
        // video to play out.
        Frames(360);
        EXPECT_EQ(CurrentID(), c.screenAfter);
        EXPECT_EQ(LiveCount<PopupCameraAccess>(), c.accessPopups);
        EXPECT_EQ(LiveCount<PopupNoConnection>(), c.connectionPopups);
        // The counter is not reset between rows, so zero here also covers the earlier ones.
        EXPECT_EQ(m_gameStarted, 0);
        if (c.screenAfter == ZorblitScreenManager::CAMERA_FEED_SCREEN_ID)
        {
            // Its close button goes back to the start screen.
            Platform::SceneObject* close = Current()->Object()->FindChild("CloseButton");
            ASSERT_NE(close, nullptr);
            Tap(CentreOf(*close));
            Frames(40);
            EXPECT_EQ(CurrentID(), ScreenID::START_SCREEN);
            EXPECT_EQ(m_gameStarted, 0) << "the button takes its own touch";
        }
    }
}

} // namespace
