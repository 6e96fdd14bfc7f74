/*
 * Checks how menu observers hear about fired triggers. An observer registers interests, each made
 * of a screen, a trigger kind, an operator, a value and the data to send back; a match is notified
 * at once if its screen is NONE or current, and otherwise waits until that screen becomes current.
 * The observer singleton also remembers fired values for observers that register later, and keeps
 * a saved count of sessions since the last update. Recorders collect what they are told, so the
 * tests compare whole lists, including their order.
 */
#include "ui/MenuObserver.h"

#include "core/BaseBehaviour.h"
#include "core/savedata/Buckets.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using Core::Utils::Operator;
using Triggers = MenuObserver::Triggers;

namespace
{

// Keeps the data of every notification it gets, and may act inside one.
class Recorder : public MenuObserver::IDelegate
{
public:
    void Notify(const std::any& data) override
    {
        // The data must hold a std::string, as any_cast throws for another type. It is stored
        // before the callback runs, so a callback already sees the current notification in the
        // list.
        heard.push_back(std::any_cast<std::string>(data));
        if (onNotify)
        {
            onNotify();
        }
    }
    std::vector<std::string> heard;
    std::function<void()> onNotify;
};

// An observer that is a scene component.
class ObserverComponent : public Core::BaseBehaviour, public Recorder
{
};

// Runs each test on a preferences store in its own temporary folder, with the answer to "is this a
// new version" under the test's control.
class MenuObserverTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // The query reads m_newVersion each time it is asked, so a test can change the answer
        // between two resets without setting the query again.
        Core::Utils::BucketUseStats::SetNewVersionQueryForTesting([this] { return m_newVersion; });
        Platform::Preferences::OpenShared(m_dir.Path());
    }
    void TearDown() override
    {
        KernelFixture::TearDown();
        // The query holds a pointer to this fixture, so it is taken out before the fixture goes
        // away.
        Core::Utils::BucketUseStats::SetNewVersionQueryForTesting(nullptr);
        Platform::Preferences::CloseShared();
    }

    // Looked up on each call rather than kept, because tests reset the engine and then expect a
    // newly started observer.
    static MenuObserver* Observer() { return MenuObserver::Instance(); }

    static MenuObserver::Interest Interest(ScreenID screen, Triggers trigger, Operator operation, int value,
                                           const std::string& data)
    {
        return MenuObserver::GenerateInterest(screen, trigger, operation, value, data);
    }

    // The observer gets the recorder's address, so a recorder must outlive its registration or be
    // removed first. The default name suits tests with a single observer.
    static void Register(Recorder& recorder, std::vector<MenuObserver::Interest> interests, const std::string& name = "probe")
    {
        Observer()->RegisterInterests(MenuObserver::Observer{name, &recorder, std::move(interests)});
    }

    TempDir m_dir{"zorblit-menu-observer"};
    bool m_newVersion = false;
};

} // namespace

TEST_F(MenuObserverTest, SessionsSinceUpdateRestartOnANewVersionAndAreSavedAtOnce)
{
    struct Start
    {
        bool newVersion;
        float expected;
    };
    // The second new version comes at a count of 3 and must give 1, not 4; the start after it
    // counts on from there to 2.
    const std::vector<Start> starts = {{true, 1}, {false, 2}, {false, 3}, {true, 1}, {false, 2}};
    for (const Start& start : starts)
    {
        // Set before the reset, because the first Instance() call after it starts the session,
        // asks for the version and fires the trigger.
        m_newVersion = start.newVersion;
        Platform::Engine::Get().Reset();
        ASSERT_TRUE(Observer()->GetFiredTrigger(Triggers::SESSIONS_SINCE_UPDATE).has_value());
        EXPECT_EQ(Observer()->GetFiredTrigger(Triggers::SESSIONS_SINCE_UPDATE)->value, start.expected);
        EXPECT_EQ(Platform::Preferences::Shared().GetInt(MenuObserver::SESSIONS_SINCE_UPDATE_KEY), start.expected);
        EXPECT_FALSE(Platform::Preferences::Shared().HasPendingChanges()) << "written to disk at once";
    }

    // A count that reached the store damaged starts again from there.
    Platform::Preferences::Shared().SetInt(MenuObserver::SESSIONS_SINCE_UPDATE_KEY, -7);
    // Adding one to the stored -7 would give -6; a negative count is dropped instead, and this
    // session counts as the first.
    Platform::Engine::Get().Reset();
    EXPECT_EQ(Observer()->GetFiredTrigger(Triggers::SESSIONS_SINCE_UPDATE)->value, 1.0f);
}

TEST_F(MenuObserverTest, MetInterestsNotifyAtOnceOrWhenTheirScreenBecomesCurrent)
{
    struct Case
    {
        const char* name;
        MenuObserver::Interest interest;
        std::vector<float> fired;
        std::vector<std::string> atOnce;
        std::vector<std::string> onStartScreen;
    };
    // For an interest the value -1 is a wildcard, not a number to compare with, so it also matches
    // 0 and 1000.
    const auto any = [](Triggers trigger) { return Interest(ScreenID::NONE, trigger, Operator::EQUAL, -1, "any"); };
    // The expected lists have one entry for each matching fire. GREATER 2 over 1, 2, 3, 4 matches
    // 3 and 4, so "gt" is heard twice; LESSTHAN 2 over 1, 2, 3 matches only the 1, which shows
    // that both comparisons leave out the value itself.
    const std::vector<Case> cases = {
        {"equal, any screen", Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::EQUAL, 3, "eq"), {2, 3, 4},
         {"eq"}, {}},
        {"greater, any screen", Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::GREATER, 2, "gt"),
         {1, 2, 3, 4}, {"gt", "gt"}, {}},
        {"less than", Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::LESSTHAN, 2, "lt"), {1, 2, 3}, {"lt"}, {}},
        {"-1 matches every value", any(Triggers::COMPLETED_CHALLENGE), {0, 7, -1, 1000}, {"any", "any", "any", "any"}, {}},
        {"another kind never matches", any(Triggers::TIMES_HIGHSCORE_BEATEN), {1, 2}, {}, {}},
        {"an unknown operator never matches",
         Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, static_cast<Operator>(9), 3, "odd"), {3}, {}, {}},
        {"waits for the start screen, once per fire",
         Interest(ScreenID::START_SCREEN, Triggers::COMPLETED_CHALLENGE, Operator::GREATER, 2, "start"), {2, 3, 4}, {},
         {"start", "start"}},
        {"its screen is current", Interest(ScreenID::GAMEPLAY_SCREEN, Triggers::COMPLETED_CHALLENGE, Operator::GREATER, 0, "game"),
         {1}, {"game"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the values fired in the case before; otherwise registering would already match
        // them and add to the list.
        Platform::Engine::Get().Reset();
        Recorder recorder;
        Register(recorder, {c.interest});
        Observer()->SetCurrentScreen(ScreenID::GAMEPLAY_SCREEN);
        for (float value : c.fired)
        {
            Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, value);
        }
        EXPECT_EQ(recorder.heard, c.atOnce);
        // Only interests tied to a screen that is not current leave entries behind, so this count
        // equals the later deliveries on the start screen.
        EXPECT_EQ(Observer()->GetWaitingCount(), c.onStartScreen.size());

        recorder.heard.clear();
        Observer()->SetCurrentScreen(ScreenID::RESULT_SCREEN);
        EXPECT_TRUE(recorder.heard.empty()) << "not for another screen";
        Observer()->SetCurrentScreen(ScreenID::START_SCREEN);
        EXPECT_EQ(recorder.heard, c.onStartScreen);
        EXPECT_EQ(Observer()->GetWaitingCount(), 0u) << "delivered entries are gone";
        Observer()->SetCurrentScreen(ScreenID::RESULT_SCREEN);
        Observer()->SetCurrentScreen(ScreenID::START_SCREEN);
        EXPECT_EQ(recorder.heard, c.onStartScreen) << "each entry is delivered once";
        // The recorder ends with this pass of the loop, so the observer must let go of its address
        // here.
        Observer()->RemoveObserver(&recorder);
    }
}

TEST_F(MenuObserverTest, RegisteringChecksOnlyNewObserversAndRemovalDropsWaitingEntries)
{
    // Fired with nobody registered, so these values can reach the recorder only because the
    // observer remembers them.
    Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, 5);
    Observer()->FireTrigger(Triggers::SESSIONS_SINCE_RATING_NOT_NOW, 2);

    // A new observer is checked against what fired so far, in kind order.
    Recorder recorder;
    // Listed in a different order from the one expected below, so the result shows the order of
    // the trigger kinds. The sessions value was fired by the observer itself when it started.
    Register(recorder, {Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::GREATER, 4, "levels"),
                        Interest(ScreenID::NONE, Triggers::SESSIONS_SINCE_RATING_NOT_NOW, Operator::EQUAL, 2, "rating"),
                        Interest(ScreenID::NONE, Triggers::SESSIONS_SINCE_UPDATE, Operator::EQUAL, -1, "sessions")});
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"sessions", "rating", "levels"}));

    // The same interface again: only its interests change, nothing is checked again.
    recorder.heard.clear();
    Register(recorder, {Interest(ScreenID::START_SCREEN, Triggers::COMPLETED_CHALLENGE, Operator::EQUAL, -1, "new")});
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(Observer()->GetObserverCount(), 1u);
    Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, 6);
    // The wildcard would also have matched the remembered 5. Had registering checked it again, a
    // second entry would be waiting here; the only one comes from the 6.
    EXPECT_EQ(Observer()->GetWaitingCount(), 1u);

    // Removed with its waiting entry: the start screen tells it nothing.
    Observer()->RemoveObserver(&recorder);
    EXPECT_EQ(Observer()->GetWaitingCount(), 0u);
    Observer()->SetCurrentScreen(ScreenID::START_SCREEN);
    Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, 7);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(Observer()->GetObserverCount(), 0u);
}

TEST_F(MenuObserverTest, ObserversMayActInsideANotificationAndDestroyedOnesHearNothing)
{
    // Removing itself while notified: its other interests and waiting entries are not delivered.
    Recorder leaving;
    // The observer is removed while the fire is still going through its interests, so delivery has
    // to cope with the list changing under it.
    leaving.onNotify = [&] { Observer()->RemoveObserver(&leaving); };
    Register(leaving, {Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::EQUAL, -1, "first"),
                       Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::EQUAL, -1, "second")});
    // Registering another while notified: the fire reaches it too.
    Recorder later;
    Recorder joining;
    // The recorder stores before it calls back, so a size of 1 means the first notification. Later
    // fires notify it again but do not register the other observer twice.
    joining.onNotify = [&] {
        if (joining.heard.size() == 1)
        {
            Register(later, {Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::GREATER, 0, "later")}, "later");
        }
    };
    Register(joining, {Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::GREATER, 0, "joining")}, "joining");
    Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, 1);
    EXPECT_EQ(leaving.heard, std::vector<std::string>{"first"});
    EXPECT_EQ(joining.heard, std::vector<std::string>{"joining"});
    // The first of the two shows that a fired value is remembered before the observers are told
    // about it: registering in the middle of the fire already finds the 1.
    EXPECT_EQ(later.heard, (std::vector<std::string>{"later", "later"})) << "checked on registering, then by the fire";

    // A component observer destroyed without removing itself is never called again.
    auto* component = Platform::SceneObject::CreateWith<ObserverComponent>("Prompt");
    // The wildcard matches the remembered 1 at once, but the start screen is not current, so the
    // entry waits.
    Register(*component, {Interest(ScreenID::START_SCREEN, Triggers::COMPLETED_CHALLENGE, Operator::EQUAL, -1, "prompt")});
    Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, 2);
    EXPECT_TRUE(component->heard.empty());
    EXPECT_EQ(Observer()->GetWaitingCount(), 2u) << "one from registering, one from the fire";
    // Both waiting entries still belong to the component. From here on it must not be touched, so
    // the test checks only the number of observers.
    Platform::Engine::Get().Destroy(component->Object());
    Observer()->SetCurrentScreen(ScreenID::START_SCREEN);
    Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, 3);
    // One fire comes before this step and one after it, so the destroyed observer is met both in
    // the frame of its destruction and later.
    Platform::Engine::Get().Step(1.0 / 60.0);
    Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, 4);
    // The two left are "joining" and "later", as "leaving" removed itself during the first fire.
    EXPECT_EQ(Observer()->GetObserverCount(), 2u) << "the destroyed observer was dropped";
}

TEST_F(MenuObserverTest, BadInputIsIgnoredAndNamesParse)
{
    Recorder recorder;
    Register(recorder, {Interest(ScreenID::NONE, Triggers::COMPLETED_CHALLENGE, Operator::EQUAL, -1, "x")});
    Observer()->FireTrigger(static_cast<Triggers>(5), 1);
    Observer()->FireTrigger(static_cast<Triggers>(-1), 1);
    // The wildcard interest would match any value that got through, so the silence shows that NaN
    // is turned away before matching; it is not remembered either.
    Observer()->FireTrigger(Triggers::COMPLETED_CHALLENGE, std::nanf(""));
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_FALSE(Observer()->GetFiredTrigger(Triggers::COMPLETED_CHALLENGE).has_value());
    Observer()->RegisterInterests(MenuObserver::Observer{"nobody", nullptr, {}});
    // The observer without a delegate is not added, so only the recorder counts.
    EXPECT_EQ(Observer()->GetObserverCount(), 1u);

    EXPECT_EQ(MenuObserver::GetTriggerFromString("COMPLETED_CHALLENGE"), Triggers::COMPLETED_CHALLENGE);
    EXPECT_EQ(MenuObserver::GetTriggerFromString("SESSIONS_SINCE_UPDATE"), Triggers::SESSIONS_SINCE_UPDATE);
    // Parsing is exact and case-sensitive. The names of the end markers are not accepted as kinds
    // or screens and give NONE, like unknown text.
    EXPECT_EQ(MenuObserver::GetTriggerFromString("NUM_TRIGGERS"), Triggers::NONE);
    EXPECT_EQ(MenuObserver::GetTriggerFromString("completed_challenge"), Triggers::NONE);
    EXPECT_EQ(MenuObserver::GetScreenFromString(""), ScreenID::NONE);
    EXPECT_EQ(MenuObserver::GetScreenFromString("START_SCREEN"), ScreenID::START_SCREEN);
    EXPECT_EQ(MenuObserver::GetScreenFromString("MULTIPLAYER_GAMEOVER_SCREEN"), ScreenID::MULTIPLAYER_GAMEOVER_SCREEN);
    EXPECT_EQ(MenuObserver::GetScreenFromString("NUM"), ScreenID::NONE);
    // Text that is no known operator falls back to EQUAL, so ">=" does not act as "greater or
    // equal".
    for (const auto& [text, expected] : std::vector<std::pair<std::string, Operator>>{
             {"", Operator::EQUAL}, {"==", Operator::EQUAL}, {"<", Operator::LESSTHAN}, {">", Operator::GREATER}, {">=", Operator::EQUAL}})
    {
        EXPECT_EQ(MenuObserver::GetOperatorFromString(text), expected) << text;
    }
}
