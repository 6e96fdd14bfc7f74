/*
 * Runs the booted game to check how two popups open, close and affect the rest of the program. The
 * resume popup is reached by pausing and resuming the app in a level; it freezes the time scale
 * and listener volume, both global, and has to return the values it found. The no-connection popup
 * is shown directly with a callback and a body key. Input goes through real taps and the back key
 * event, with frames run in between so that intros and outros can finish.
 */
#include "ui/GameFlowFixture.h"

#include "ads/AdsManager.h"
#include "core/events/GeneralEvents.h"
#include "core/savedata/SaveDataManager.h"
#include "services/TextManager.h"
#include "services/UITextLookup.h"
#include "ui/FTUE.h"
#include "ui/PopupNoConnection.h"
#include "ui/PopupPausedAfterSoftReset.h"

#include "platform/App.h"
#include "platform/AudioOutput.h"
#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace
{

// Leaves out components the engine still lists but has marked destroyed, so an empty result means
// the popup has really gone.
template <class T>
std::vector<T*> Live()
{
    std::vector<T*> live;
    for (T* popup : Platform::Engine::Get().FindComponentsOfType<T>())
    {
        if (!popup->IsDestroyed())
        {
            live.push_back(popup);
        }
    }
    return live;
}

void BackKey()
{
    Core::Events::GeneralEvents::SendSystemBackPressedEvent();
}

class PopupsTest : public GameFlowFixture
{
protected:
    PopupsTest() : GameFlowFixture("zorblit-popups") {}

    // Time scale and volume are global and the tests set them to values such as 0.5 and 0.8.
    // Without this reset the next test would start slowed and quieter.
    void TearDown() override
    {
        GameFlowFixture::TearDown();
        Platform::Time::SetTimeScale(1.0f);
        Platform::AudioOutput::SetListenerVolume(1.0f);
    }

    // A played player in the middle of a level.
    void PlayALevel()
    {
        // The flag is stored before Boot so that it is already in the save data when the game
        // starts.
        Core::Utils::SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, true);
        Boot();
        Tap(Middle());
        Frames(20);
        // A failed ASSERT in a helper returns from the helper alone; the calling test carries on.
        ASSERT_EQ(CurrentID(), ScreenID::GAMEPLAY_SCREEN);
    }
    // Simulates leaving the app and returning. The frames after each step let the game react
    // before the caller looks at the result.
    void ComeBack()
    {
        Platform::App::Pause();
        Frames(1);
        Platform::App::Resume();
        Frames(2);
    }
};

TEST_F(PopupsTest, TheResumePopupFreezesAndSilencesOnceAndPutsBackWhatItFound)
{
    PlayALevel();
    // Neither value is the default 1, so a popup that reset them to 1 instead of restoring them
    // would fail below.
    Platform::Time::SetTimeScale(0.5f);
    Platform::AudioOutput::SetListenerVolume(0.8f);
    ComeBack();
    ASSERT_EQ(Live<PopupPausedAfterSoftReset>().size(), 1u);
    EXPECT_TRUE(PopupPausedAfterSoftReset::IsShowing());
    EXPECT_EQ(Platform::Time::TimeScale(), 0.0f);
    EXPECT_EQ(Platform::AudioOutput::ListenerVolume(), 0.0f);
    // The time scale is 0 here, so a fade driven by scaled time would never advance and alpha
    // would stay short of 0.99.
    Frames(30);
    EXPECT_GT(Live<PopupPausedAfterSoftReset>().front()->GetComponent<Platform::CanvasGroup>()->Alpha(), 0.99f)
        << "its intro plays while the game's clock stands still";

    // This resume happens while scale and volume are both 0. Were they saved again now, closing
    // would restore 0 and 0 in place of the 0.5 and 0.8 checked further down.
    ComeBack();
    EXPECT_EQ(Live<PopupPausedAfterSoftReset>().size(), 1u) << "a second resume opens no second popup";

    // The back key resumes the game exactly like the button.
    BackKey();
    // Checked with no frame run since the key: the popup stops counting as showing and the game
    // resumes at once, while its object may linger until the 30 frames below have passed.
    EXPECT_FALSE(PopupPausedAfterSoftReset::IsShowing());
    EXPECT_EQ(Platform::Time::TimeScale(), 0.5f);
    EXPECT_EQ(Platform::AudioOutput::ListenerVolume(), 0.8f);
    Frames(30);
    EXPECT_TRUE(Live<PopupPausedAfterSoftReset>().empty());

    // The button, on the next resume.
    ComeBack();
    ASSERT_EQ(Live<PopupPausedAfterSoftReset>().size(), 1u);
    // Lets the intro finish before the button's centre is worked out and tapped.
    Frames(30);
    Platform::SceneObject* button = Live<PopupPausedAfterSoftReset>().front()->Object()->FindChild("Panel")->FindChild("ResumeButton");
    Tap(CentreOf(*button));
    EXPECT_FALSE(PopupPausedAfterSoftReset::IsShowing());
    EXPECT_EQ(Platform::Time::TimeScale(), 0.5f);
}

TEST_F(PopupsTest, NoResumePopupDuringAnAdAndADestroyedOneLetsGo)
{
    PlayALevel();
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    // The ad spans the whole pause and resume, as when an ad covers the game, and is ended before
    // the next resume so that one is treated normally.
    ads->OnAdStarted();
    ComeBack();
    EXPECT_TRUE(Live<PopupPausedAfterSoftReset>().empty());
    ads->OnAdFinished();

    ComeBack();
    ASSERT_EQ(Live<PopupPausedAfterSoftReset>().size(), 1u);
    // Destroys the object directly, without the button or back key. Time and sound must still
    // return to 1, and the showing state must clear, or the last resume could open nothing.
    Platform::Engine::Get().Destroy(Live<PopupPausedAfterSoftReset>().front()->Object());
    Frames(2);
    EXPECT_FALSE(PopupPausedAfterSoftReset::IsShowing());
    EXPECT_EQ(Platform::Time::TimeScale(), 1.0f);
    EXPECT_EQ(Platform::AudioOutput::ListenerVolume(), 1.0f);
    ComeBack();
    EXPECT_EQ(Live<PopupPausedAfterSoftReset>().size(), 1u) << "it can show again";
}

TEST_F(PopupsTest, TheNoConnectionPopupTakesItsBodyKeyAndClosesWithOrWithoutItsCallback)
{
    Boot();
    using Core::Localisation::TextManager;
    // One row for each way of opening and closing: the key given to Init, how it is closed, the
    // expected body text and the results the callback should receive.
    struct Case
    {
        const char* key;
        bool byBackKey;
        std::string body;
        std::vector<int> results;
    };
    // The first row expects the text stored under PopupNoConnection.Body, the others the text of
    // the key they pass. A tap on the button reports POP_UP_CLOSED once; the back key closes
    // without calling the callback, hence the empty list in the last row.
    const Case cases[] = {
        {"", false, TextManager::Get("PopupNoConnection.Body"), {PopupNoConnection::POP_UP_CLOSED}},
        {PopupNoConnection::NO_AD_TO_SHOW_KEY, false, TextManager::Get(PopupNoConnection::NO_AD_TO_SHOW_KEY),
         {PopupNoConnection::POP_UP_CLOSED}},
        {PopupNoConnection::NO_AD_TO_SHOW_KEY, true, TextManager::Get(PopupNoConnection::NO_AD_TO_SHOW_KEY), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + (c.byBackKey ? " back key" : " button"));
        // Captured by reference in the callback, so it has to outlive the popup; the popup is
        // expected to be gone before this pass of the loop ends.
        std::vector<int> results;
        auto* popup = PopupBase::ShowPopup<PopupNoConnection>(PopupNoConnection::PREFAB_NAME,
                                                               [&results](int result) { results.push_back(result); });
        ASSERT_NE(popup, nullptr);
        popup->Init(c.key);
        Frames(30);
        auto* body = popup->GetBodyTextLookup()->Object()->GetComponent<Platform::Text>();
        EXPECT_EQ(body->GetText(), c.body);
        // Guards against a lookup that hands back the key itself: the expected text comes from the
        // same TextManager, so the comparison above would pass in that case.
        EXPECT_NE(body->GetText(), c.key);
        if (c.byBackKey)
        {
            BackKey();
        }
        else
        {
            Tap(CentreOf(*popup->Object()->FindChild("Panel")->FindChild("CloseButton")));
        }
        Frames(30);
        EXPECT_EQ(results, c.results);
        EXPECT_TRUE(Live<PopupNoConnection>().empty());
        EXPECT_EQ(PopupBase::NumPopupsActive(), 0);
    }
}

} // namespace
