/*
 * Runs the rate prompt from stored file to store page against a fake canvas, a recorded URL opener
 * and simulated frames. A session is built in a fixed order: the settings file is written, the
 * observer and the manager come up, the settings register the interests, then fired triggers and a
 * screen change bring up the popup. Tests tap the popup's parts and read the outcome back from the
 * settings file, the sent analytics events and the list of opened URLs. The manager and the
 * observer are singletons, so a test that loops over cases has to start each one with Fresh().
 */
#include "services/RateAppManager.h"
#include "services/RatePopUp.h"

#include "../ads/AnalyticsFixture.h"
#include "core/PopupBase.h"
#include "ui/PopupNoConnection.h"
#include "core/utils/FileUtils.h"
#include "platform/App.h"
#include "platform/Templates.h"
#include "platform/ui/Text.h"
#include "support/TapCanvas.h"
#include "ui/MenuObserver.h"
#include "ui/UIAnimator.h"
#include "backend/PlayerHandler.h"
#include "backend/Server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

using TestSupport::TapCanvas;
using Triggers = MenuObserver::Triggers;

namespace
{

using NoConnectionProbe = PopupNoConnection;

// Fixture that supplies what the popups need to be built and tapped: a canvas and both templates.
// URLs that would leave the app end up in m_opened instead.
class RateAppManagerTest : public AnalyticsFixture
{
protected:
    void SetUp() override
    {
        AnalyticsFixture::SetUp();
        m_canvas = TapCanvas::Install();
        RatePopUp::RegisterTemplate();
        PopupNoConnection::RegisterTemplate();
        // The lambda reads m_openerAnswers at call time, so a test can make the platform refuse a
        // URL long after SetUp.
        Platform::App::SetUrlOpener([this](const std::string& url) {
            m_opened.push_back(url);
            return m_openerAnswers;
        });
    }
    void TearDown() override
    {
        Platform::Templates::Unregister(RatePopUp::PREFAB_NAME);
        Platform::Templates::Unregister(PopupNoConnection::PREFAB_NAME);
        AnalyticsFixture::TearDown();
        TapCanvas::Uninstall();
    }

    // A new session on the same backends: no manager, no observer, no popup, no file.
    void Fresh()
    {
        // Popups are closed while their manager still exists; the singletons go afterwards.
        for (RatePopUp* popup : Platform::Engine::Get().FindComponentsOfType<RatePopUp>())
        {
            popup->Close();
        }
        for (NoConnectionProbe* popup : Platform::Engine::Get().FindComponentsOfType<NoConnectionProbe>())
        {
            popup->Close();
        }
        // Asked first because Instance() creates a missing manager, and a new manager counts a
        // session and writes the file.
        if (RateAppManager::IsInitialised())
        {
            Platform::Engine::Get().Destroy(RateAppManager::Instance()->Object());
        }
        if (MenuObserver::IsInitialised())
        {
            Platform::Engine::Get().Destroy(MenuObserver::Instance()->Object());
        }
        // Closing takes some frames before a popup is really destroyed. The file is removed after
        // them, so nothing written on the way out reaches the next session.
        Frames(30);
        std::filesystem::remove(RateAppManager::SettingsFile());
    }

    void WriteFile(const std::string& text) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // manager reads it. Call this before the first Instance() of a session; a running manager
        // has already loaded its state.
        std::ofstream(RateAppManager::SettingsFile()) << text;
    }
    static JsonValue File()
    {
        const std::optional<std::string> text = Utils::FileUtils::ReadTextFile(RateAppManager::SettingsFile().string());
        // A missing file gives a default JsonValue, so callers that must tell it from a stored
        // table check TryTable() first.
        return text ? JSON::JsonDecode(*text) : JsonValue();
    }

    // The manager of this session, its interests registered on the start screen.
    RateAppManager* Session(const std::string& ratings = "{}")
    {
        MenuObserver::Instance()->Touch();
        RateAppManager* manager = RateAppManager::Instance();
        // Set before the settings arrive, because applying them registers the interests, which
        // then wait on the right screen from the start.
        manager->SetPopupScreen(ScreenID::START_SCREEN);
        // The ratings text is spliced in unquoted, so it must be a complete JSON value: the
        // default gives "ratingsSettings": {}, which leaves the thresholds at their defaults.
        ApplySettings(R"({"links": {"appstoreURL": "https://store.example/zorblit"}, "ratingsSettings": )" + ratings + "}",
                      true);
        return manager;
    }
    static void Fire(Triggers trigger, int value) { MenuObserver::Instance()->FireTrigger(trigger, static_cast<float>(value)); }
    static void OnScreen(ScreenID screen) { MenuObserver::Instance()->SetCurrentScreen(screen); }

    static std::vector<RatePopUp*> LivePopups()
    {
        std::vector<RatePopUp*> live;
        for (RatePopUp* popup : Platform::Engine::Get().FindComponentsOfType<RatePopUp>())
        {
            // A closed popup can still be found until its object is destroyed, so both states are
            // filtered out.
            if (!popup->IsDestroyed() && !popup->IsClosed())
            {
                live.push_back(popup);
            }
        }
        return live;
    }
    static size_t NoConnectionPopups()
    {
        size_t count = 0;
        for (NoConnectionProbe* popup : Platform::Engine::Get().FindComponentsOfType<NoConnectionProbe>())
        {
            // Unlike LivePopups(), this still counts a popup that is closed but not yet destroyed.
            count += popup->IsDestroyed() ? 0 : 1;
        }
        return count;
    }
    // The prompt, shown as the game shows it: all three groups met on the start screen.
    RatePopUp* Prompt()
    {
        Session();
        // Two triggers are enough: the third group is met by the not-now count, which the manager
        // fires itself when it is created, 1001 on a fresh install against a threshold of 2.
        Fire(Triggers::SESSIONS_SINCE_UPDATE, 2);
        Fire(Triggers::COMPLETED_CHALLENGE, 2);
        OnScreen(ScreenID::START_SCREEN);
        Frames(30);
        const auto live = LivePopups();
        // Anything but exactly one popup gives null, so callers assert on the result before using
        // it.
        return live.size() == 1 ? live.front() : nullptr;
    }
    Platform::SceneObject& Part(RatePopUp& popup, const std::string& name) const
    {
        Platform::SceneObject* found = TapCanvas::Find(*popup.Object(), name);
        EXPECT_NE(found, nullptr) << name;
        // Falls back to the canvas so that a missing part fails the expectation above without
        // dereferencing null.
        return found != nullptr ? *found : *m_canvas;
    }
    void TapStar(RatePopUp& popup, int number) { TapCanvas::Tap(Part(popup, "Star" + std::to_string(number))); }
    static std::string TextOf(RatePopUp& popup, const std::string& name)
    {
        Platform::SceneObject* object = TapCanvas::Find(*popup.Object(), name);
        auto* text = object != nullptr ? object->GetComponentInChildren<Platform::Text>(true) : nullptr;
        // A missing object or text reads as empty, which fails a comparison with the expected
        // label instead of crashing.
        return text != nullptr ? text->GetText() : std::string();
    }
    static int RatingsSent()
    {
        int count = 0;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            count += event.name == RatePopUp::RATE_US_PRESSED_EVENT ? 1 : 0;
        }
        return count;
    }

    Platform::SceneObject* m_canvas = nullptr;
    // Collects over the whole test; Fresh() does not empty it.
    std::vector<std::string> m_opened;
    // Fresh() does not reset this either, so a case that sets it to false has to restore it.
    bool m_openerAnswers = true;
};

// Creating the manager adds one to the stored count: 4 becomes 5 and 0 becomes 1. Where the count
// is absent or unusable it starts from 1000 and becomes 1001, far above the threshold, so a fresh
// install is not held back by the not-now group.
TEST_F(RateAppManagerTest, SessionCountComesFromTheFileAndIsWrittenBack)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> file;
        bool reviewed;
        int counter;
    };
    const std::vector<Case> cases = {
        {"fresh install", std::nullopt, false, 1001},
        {"stored state", R"({"APP_REVIEWED": true, "APP_RATED_POSITIVE": true, "SESSIONS_SINCE_RATING_NOT_NOW": 4})", true, 5},
        {"random text", "q9#{{ not json", false, 1001},
        {"not an object", "[1, 2, 3]", false, 1001},
        {"wrong types count as absent", R"({"APP_REVIEWED": "yes", "SESSIONS_SINCE_RATING_NOT_NOW": 2.5})", false, 1001},
        {"a missing key keeps its default", R"({"SESSIONS_SINCE_RATING_NOT_NOW": 0})", false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        if (c.file)
        {
            WriteFile(*c.file);
        }
        // The first Instance() after Fresh() loads the file, so the file has to be in place by
        // now.
        RateAppManager* manager = RateAppManager::Instance();
        EXPECT_EQ(manager->IsAppReviewed(), c.reviewed);
        EXPECT_EQ(manager->GetSessionsSinceRatingNotNow(), c.counter);
        // The new count is fired for the observer and stored at once, whole.
        const auto& fired = MenuObserver::Instance()->GetFiredTrigger(Triggers::SESSIONS_SINCE_RATING_NOT_NOW);
        // Fatal, since the next line dereferences the optional.
        ASSERT_TRUE(fired.has_value());
        EXPECT_EQ(fired->value, static_cast<float>(c.counter));
        const JsonValue stored = File();
        ASSERT_NE(stored.TryTable(), nullptr);
        // The fallback is the opposite of the expected value, so a key missing from the file fails
        // the check instead of passing by default. The -1 below does the same for the count.
        EXPECT_EQ(stored.AsTable().Get(RateAppManager::APP_REVIEWED).AsBool(!c.reviewed), c.reviewed);
        EXPECT_EQ(stored.AsTable().Get(RateAppManager::SESSIONS_SINCE_RATING_NOT_NOW_KEY).AsInt(-1), c.counter);
        EXPECT_TRUE(stored.AsTable().Get(RateAppManager::APP_RATED_POSITIVE).IsBool());
    }
}

// A value equal to its threshold is enough: two sessions and two levels show the prompt, while one
// of either does not. The last case must stay the one met on another screen, because the end of
// the test carries on from its session.
TEST_F(RateAppManagerTest, PromptNeedsAllThreeGroupsOnThePopupScreen)
{
    struct Case
    {
        const char* what;
        int sessionsSinceUpdate;
        int completedLevels;
        ScreenID screen;
        bool shown;
    };
    // Defaults: every threshold 2; the not-now counter is 1001 on a fresh install.
    const std::vector<Case> cases = {
        {"first session of a version", 1, 5, ScreenID::START_SCREEN, false},
        {"second session, one level", 2, 1, ScreenID::START_SCREEN, false},
        {"second session, two levels", 2, 2, ScreenID::START_SCREEN, true},
        {"met while on another screen", 2, 3, ScreenID::GAMEPLAY_SCREEN, false},
    };
    // Fresh() runs at the start of a case and not at its end, so the last session is still alive
    // after the loop.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        Session();
        Fire(Triggers::SESSIONS_SINCE_UPDATE, c.sessionsSinceUpdate);
        Fire(Triggers::COMPLETED_CHALLENGE, c.completedLevels);
        OnScreen(c.screen);
        Frames(2);
        EXPECT_EQ(LivePopups().size(), c.shown ? 1u : 0u);
    }

    // Met on the game screen, it shows once the start screen is next current.
    OnScreen(ScreenID::START_SCREEN);
    Frames(2);
    EXPECT_EQ(LivePopups().size(), 1u);
}

TEST_F(RateAppManagerTest, ThresholdsComeFromTheSettings)
{
    // Three levels meet their threshold of 3, but three sessions fall short of 4, so a single
    // group holds the prompt back.
    Session(R"({"ratingSessionSinceUpdate": 4, "ratingChallenges": 3})");
    Fire(Triggers::SESSIONS_SINCE_UPDATE, 3);
    Fire(Triggers::COMPLETED_CHALLENGE, 3);
    OnScreen(ScreenID::START_SCREEN);
    EXPECT_TRUE(LivePopups().empty());
    EXPECT_TRUE(RateAppManager::Instance()->IsGroupTriggered(2));
    // The start screen is already current, so meeting the last group shows the prompt at once,
    // with no screen change or frame in between.
    Fire(Triggers::SESSIONS_SINCE_UPDATE, 4);
    EXPECT_EQ(LivePopups().size(), 1u);
}

TEST_F(RateAppManagerTest, PopupScreenSetAfterTheInterestsStillGetsThePrompt)
{
    // The steps of Session() without SetPopupScreen(), so the interests are registered before the
    // manager knows where to show the prompt.
    MenuObserver::Instance()->Touch();
    RateAppManager* manager = RateAppManager::Instance();
    ApplySettings("{}", true);
    ASSERT_TRUE(manager->AreInterestsRegistered());
    Fire(Triggers::SESSIONS_SINCE_UPDATE, 2);
    Fire(Triggers::COMPLETED_CHALLENGE, 2);
    OnScreen(ScreenID::START_SCREEN);
    EXPECT_TRUE(LivePopups().empty());

    // The interests move to the start screen and the triggers fired so far count.
    manager->SetPopupScreen(ScreenID::START_SCREEN);
    EXPECT_EQ(LivePopups().size(), 1u);
    // No interest stays waiting, so the move left no second copy behind on the earlier screen.
    EXPECT_EQ(MenuObserver::Instance()->GetWaitingCount(), 0u);
}

TEST_F(RateAppManagerTest, AtMostOnePromptASessionAndNoneOverAnotherPopup)
{
    Session();
    // Another popup is open when the last group is met, so the prompt's one attempt is used up
    // without showing it.
    PopupBase::ShowPopup<PopupNoConnection>(PopupNoConnection::PREFAB_NAME);
    Fire(Triggers::SESSIONS_SINCE_UPDATE, 2);
    Fire(Triggers::COMPLETED_CHALLENGE, 2);
    OnScreen(ScreenID::START_SCREEN);
    EXPECT_TRUE(LivePopups().empty());
    // The attempt cleared every group: later level completions alone do not bring it back.
    for (int group = 0; group < RateAppManager::NUM_GROUPS; ++group)
    {
        EXPECT_FALSE(RateAppManager::Instance()->IsGroupTriggered(group));
    }
    // Only the level group is fired again; the session groups stay cleared, so returning to the
    // start screen finds the conditions unmet.
    Fire(Triggers::COMPLETED_CHALLENGE, 3);
    OnScreen(ScreenID::GAMEPLAY_SCREEN);
    OnScreen(ScreenID::START_SCREEN);
    EXPECT_TRUE(LivePopups().empty());
}

TEST_F(RateAppManagerTest, ReviewedInstallRegistersNoInterests)
{
    // Written before Session(), because the flag is read when the manager is created.
    WriteFile(R"({"APP_REVIEWED": true})");
    Session();
    EXPECT_FALSE(RateAppManager::Instance()->AreInterestsRegistered());
    // Nine is well above the default threshold of 2, so the reviewed flag alone keeps the prompt
    // away.
    Fire(Triggers::SESSIONS_SINCE_UPDATE, 9);
    Fire(Triggers::COMPLETED_CHALLENGE, 9);
    OnScreen(ScreenID::START_SCREEN);
    EXPECT_TRUE(LivePopups().empty());
}

// A low rating marks the app reviewed and leaves the count at 1001. Otherwise the count restarts
// at 0: the next session makes it 1, still under the default threshold of 2, and the one after
// makes it 2, which meets that group again.
TEST_F(RateAppManagerTest, NotNowButtonByRating)
{
    struct Case
    {
        const char* what;
        std::vector<int> stars;
        bool reviewed;
        int counter;
        bool ratedPositive;
    };
    const std::vector<Case> cases = {
        {"low rating never asks again", {2}, true, 1001, false},
        {"high rating starts the count again", {4}, false, 0, true},
        {"no rating is like a high one", {}, false, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        RatePopUp* popup = Prompt();
        ASSERT_NE(popup, nullptr);
        for (int star : c.stars)
        {
            TapStar(*popup, star);
        }
        // Tapped without waiting after the stars, so even a low rating that has not settled yet
        // decides the outcome.
        TapCanvas::Tap(Part(*popup, "NotNowButton"));
        EXPECT_TRUE(popup->IsClosed());
        const JsonValue stored = File();
        EXPECT_EQ(stored.AsTable().Get(RateAppManager::APP_REVIEWED).AsBool(), c.reviewed);
        EXPECT_EQ(stored.AsTable().Get(RateAppManager::SESSIONS_SINCE_RATING_NOT_NOW_KEY).AsInt(-1), c.counter);
        EXPECT_EQ(stored.AsTable().Get(RateAppManager::APP_RATED_POSITIVE).AsBool(), c.ratedPositive);
        // The popup counts as closed at once, but its object needs these frames to go.
        Frames(30);
        EXPECT_TRUE(Platform::Engine::Get().FindComponentsOfType<RatePopUp>().empty() ||
                    Platform::Engine::Get().FindComponentsOfType<RatePopUp>().front()->IsDestroyed());
        EXPECT_FALSE(PopupBase::IsTherePopupActive());
    }
}

// One to start with is only provisional: the rating is stored, but the popup is not rated and no
// button shows until the wait is over. A high rating settles at once and replaces it.
TEST_F(RateAppManagerTest, LowRatingWaitsBeforeOfferingFeedbackAndAHigherStarWins)
{
    RatePopUp* popup = Prompt();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(TextOf(*popup, "Header"), "Enjoying Zorblit?");
    EXPECT_FALSE(popup->IsMainButtonShown());

    TapStar(*popup, 1);
    EXPECT_EQ(popup->GetRating(), 1);
    EXPECT_FALSE(popup->IsRated());
    EXPECT_FALSE(popup->IsMainButtonShown());
    Frames(30);
    // Within the wait the player changes their mind.
    TapStar(*popup, 4);
    EXPECT_TRUE(popup->IsRated());
    EXPECT_EQ(TextOf(*popup, "MainButton"), "Rate now");
    Frames(120);
    EXPECT_EQ(TextOf(*popup, "MainButton"), "Rate now");
    // The abandoned single star was never sent; the one event carries the final rating, as the
    // string "4".
    EXPECT_EQ(RatingsSent(), 1);
    EXPECT_EQ(Core::Analytics::Dispatcher::GetSentEvents().back().params->Get("rating").AsString(), "4");
    // Settled: further stars change nothing.
    TapStar(*popup, 2);
    EXPECT_EQ(popup->GetRating(), 4);

    // Four stars filled in one after the other, the fifth empty.
    auto* fifth = Part(*popup, "Star5").GetComponent<UIAnimator>();
    auto* fourth = Part(*popup, "Star4").GetComponent<UIAnimator>();
    EXPECT_EQ(fourth->GetCurrentAnim(), RatePopUp::ANIM_FILLEDIN);
    EXPECT_EQ(fifth->GetCurrentAnim(), RatePopUp::ANIM_EMPTY);
}

TEST_F(RateAppManagerTest, LowRatingFeedbackMailStopsTheAsking)
{
    RatePopUp* popup = Prompt();
    ASSERT_NE(popup, nullptr);
    TapStar(*popup, 2);
    // Turns the delay into frames at 60 a second, plus five so that rounding cannot leave the
    // check just short of it.
    Frames(static_cast<int>(RatePopUp::SHOW_BUTTON_DELAY * 60.0f) + 5);
    ASSERT_TRUE(popup->IsMainButtonShown());
    EXPECT_EQ(TextOf(*popup, "MainButton"), "Send feedback");
    EXPECT_EQ(RatingsSent(), 1);
    TapCanvas::Tap(Part(*popup, "MainButton"));
    EXPECT_TRUE(popup->IsClosed());
    // Asking for feedback counts as reviewed, although no store page was involved, so later
    // sessions register no interests.
    EXPECT_TRUE(File().AsTable().Get(RateAppManager::APP_REVIEWED).AsBool());
}

TEST_F(RateAppManagerTest, FeedbackMailTextIsEscapedWithBlanksAsPercentTwenty)
{
    Session();
    const std::string url = RatePopUp::BuildFeedbackMailUrl();
    const std::string head = "mailto:feedback@zorblit.example?subject=Zorblit%20feedback&body=Player%20id";
    EXPECT_EQ(url.substr(0, head.size()), head);
    // Nothing of the texts can break out of the query: no blank, "+", line break or "&" left.
    EXPECT_EQ(url.find_first_of(" +\n"), std::string::npos);
    // The first "&" is the one that starts the body, so the subject contains none.
    EXPECT_EQ(url.find('&'), url.find("&body="));
}

TEST_F(RateAppManagerTest, HighRatingOpensTheStoreOnlineOnly)
{
    RatePopUp* popup = Prompt();
    ASSERT_NE(popup, nullptr);
    TapStar(*popup, 5);
    // Taken after the star tap, so the comparison below covers only what the main button does.
    const std::optional<std::string> before = Utils::FileUtils::ReadTextFile(RateAppManager::SettingsFile().string());

    // Offline: the no-connection popup; the prompt and the file stay.
    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    TapCanvas::Tap(Part(*popup, "MainButton"));
    EXPECT_EQ(NoConnectionPopups(), 1u);
    EXPECT_FALSE(popup->IsClosed());
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(Utils::FileUtils::ReadTextFile(RateAppManager::SettingsFile().string()), before);

    // Online: the store page, the app reviewed, input locked until the app pauses.
    Platform::App::ClearReachabilityOverride();
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    // The no-connection popup has not been closed, so the handler is called directly instead of
    // through a tap on the button.
    popup->OnConfirmPressed();
    EXPECT_EQ(m_opened, std::vector<std::string>{"https://store.example/zorblit"});
    EXPECT_TRUE(File().AsTable().Get(RateAppManager::APP_REVIEWED).AsBool());
    EXPECT_TRUE(popup->IsInputLocked());
    EXPECT_FALSE(popup->IsClosed());
    // Pausing is the sign that the store has taken over: it closes the popup and releases the
    // input lock.
    Platform::App::Pause();
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_FALSE(popup->IsInputLocked());
    Platform::App::Resume();
}

TEST_F(RateAppManagerTest, StoreThatDoesNotOpenLeavesTheAppUnreviewed)
{
    struct Case
    {
        const char* what;
        const char* links;
        bool openerAnswers;
    };
    const std::vector<Case> cases = {
        {"no store link", "{}", true},
        {"the platform refuses", R"({"appstoreURL": "https://store.example/zorblit"})", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        RatePopUp* popup = Prompt();
        ASSERT_NE(popup, nullptr);
        // Applied after Prompt(), whose Session() sets a working store link that would otherwise
        // replace the case's own.
        ApplySettings(std::string(R"({"links": )") + c.links + "}");
        m_openerAnswers = c.openerAnswers;
        Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
        TapStar(*popup, 5);
        TapCanvas::Tap(Part(*popup, "MainButton"));
        EXPECT_TRUE(popup->IsClosed());
        EXPECT_FALSE(popup->IsInputLocked());
        // The popup closes all the same, but the app stays unreviewed, so a later session can
        // still ask.
        EXPECT_FALSE(File().AsTable().Get(RateAppManager::APP_REVIEWED).AsBool());
        Platform::App::ClearReachabilityOverride();
        m_openerAnswers = true;
    }
}

// Covers a store that opens without pausing the app, where the popup has to close by its own
// timer.
TEST_F(RateAppManagerTest, LeftForTheStoreClosesAfterTwoSecondsWithoutAPause)
{
    RatePopUp* popup = Prompt();
    ASSERT_NE(popup, nullptr);
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    TapStar(*popup, 5);
    TapCanvas::Tap(Part(*popup, "MainButton"));
    ASSERT_TRUE(popup->HasLeftForStore());
    Frames(60);
    EXPECT_FALSE(popup->IsClosed());
    // 60 and 70 frames make 130, about 2.17 seconds, just past the two-second limit; the check
    // before it was at one second.
    Frames(70);
    EXPECT_TRUE(popup->IsClosed());
}

} // namespace
