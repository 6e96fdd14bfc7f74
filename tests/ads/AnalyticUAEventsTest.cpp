/*
 * Tests the milestones of the form "Y things within X milliseconds" that are sent once per install
 * and rule. An action adds a time stamp to a list in save data; stamps older than the window are
 * dropped, and when enough remain the milestone is sent and its stamps are used up. Play time
 * works with two lists, one for starts and one for ends. The tests move a fake clock by hand and
 * imitate a restart by saving, resetting the engine and applying the same rules again. The last
 * test reaches the same code through AdsManager.
 */
#include "AdsFixture.h"

#include "ads/AnalyticUAEvents.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

using Core::Utils::SaveDataManager;
using Grovik::AnalyticUAEvents;
using Keys = Core::Utils::BucketAnalyticsUAEvents;

namespace
{

constexpr int64_t HOUR = 3600000;
constexpr int64_t DAY = 24 * HOUR;
// Kept at file scope so that the clock function can read it without capturing anything from the
// fixture.
std::atomic<int64_t> s_now{0};

// Milestones over a clock the test moves by hand; a restart keeps the save data and forgets the
// run (the lists in memory, the milestones sent).
class AnalyticUAEventsTest : public AdsFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first and the test clock is installed after it, already standing
        // at START, so the stamps expected below can be computed exactly.
        AdsFixture::SetUp();
        s_now = START;
        Core::Utils::Date::SetClockForTesting([] { return s_now.load(); });
    }

    // Takes only the inside of the settings block and remembers it, because Restart has to hand
    // the same rules over again.
    void Rules(const std::string& rules)
    {
        m_rules = rules;
        ApplySettings(R"({"userAdquisitionEventsSettings": {)" + rules + "}}");
    }
    // Saving comes before the reset, so that the stamps and the sent marks are there to be read
    // back by the next run. The rules are applied last, to the new run.
    void Restart()
    {
        SaveDataManager::Instance()->Save(false);
        Platform::Engine::Get().Reset();
        Rules(m_rules);
    }
    static void Later(int64_t ms) { s_now += ms; }

    // Milestone events sent (names that start with a digit).
    static std::vector<std::string> Sent()
    {
        std::vector<std::string> names;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            if (!event.name.empty() && event.name[0] >= '0' && event.name[0] <= '9')
            {
                names.push_back(event.name);
            }
        }
        return names;
    }
    static std::string Stored(const std::string& listId)
    {
        return SaveDataManager::GetString(Keys::ANALYTICS_UA_EVENTS_TIME_STAMPS, listId, "<none>");
    }

    std::string m_rules;
};

} // namespace

TEST_F(AnalyticUAEventsTest, EventNamesCarryTheRulesNumbers)
{
    EXPECT_EQ(AnalyticUAEvents::EventName(Keys::SESSIONS_IN_MILLISECONDS, 3, 86400000), "3SessionsIn86400000Milliseconds");
    EXPECT_EQ(AnalyticUAEvents::EventName(Keys::TIME_SPENT_IN_MILLISECONDS, 600000, 86400000),
              "600000TimeSpentIn86400000Milliseconds");
}

TEST_F(AnalyticUAEventsTest, ThreeSessionsInADayAreSentOncePerInstallAndRule)
{
    Rules(R"("YSessionsInXMilliseconds": {"Y": 3, "X": 86400000})");
    // The stamps fall at 0, 6 and 12 hours, all inside the 24-hour window, so the third call sends
    // the milestone.
    for (int i = 0; i < 3; ++i)
    {
        AnalyticUAEvents::TryToSendEventYSessionsInXHours();
        Later(6 * HOUR);
    }
    EXPECT_EQ(Sent(), std::vector<std::string>{"3SessionsIn86400000Milliseconds"});
    // The sent mark is keyed by both numbers of the rule, Y_X. That is why a rule with another Y
    // is eligible again later.
    EXPECT_TRUE(SaveDataManager::GetBool(Keys::SESSIONS_IN_MILLISECONDS, "3_86400000", false));
    AnalyticUAEvents::TryToSendEventYSessionsInXHours();
    Restart();
    // Three more sessions would meet the rule afresh. Only the stored mark holds the milestone
    // back, since the restart has forgotten what was sent in memory.
    for (int i = 0; i < 3; ++i)
    {
        AnalyticUAEvents::TryToSendEventYSessionsInXHours();
    }
    EXPECT_EQ(Sent().size(), 1u) << "not again, also after a restart";

    // Another rule from the server: eligible again from the next run on.
    m_rules = R"("YSessionsInXMilliseconds": {"Y": 4, "X": 86400000})";
    Restart();
    for (int i = 0; i < 4; ++i)
    {
        AnalyticUAEvents::TryToSendEventYSessionsInXHours();
        Later(HOUR);
    }
    // The dispatcher's list of sent events is not cleared by the restarts, so the first milestone
    // is still in it.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"3SessionsIn86400000Milliseconds", "4SessionsIn86400000Milliseconds"}));
}

// With a window of 1000 ms, clicks at 0 and 5000 are too far apart and the older one is dropped.
// The click at 5500 is 500 ms after the remaining one, which makes two, so the milestone goes out
// and the list is emptied.
TEST_F(AnalyticUAEventsTest, StampsOutsideEveryWindowAreDroppedAndOneIsEnoughForY1)
{
    Rules(R"("YAdsClickedInXMilliseconds": {"Y": 2, "X": 1000}, "YAdsWatchedInXMilliseconds": {"Y": 1, "X": 1000})");
    AnalyticUAEvents::TryToSendEventYAdsClickedInXHours();
    Later(5000);
    AnalyticUAEvents::TryToSendEventYAdsClickedInXHours();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Stored(Keys::ADS_CLICKED_IN_MILLISECONDS), "[" + std::to_string(START + 5000) + "]")
        << "the first stamp left every window";
    Later(500);
    AnalyticUAEvents::TryToSendEventYAdsClickedInXHours();
    EXPECT_EQ(Sent(), std::vector<std::string>{"2AdsClickedIn1000Milliseconds"});
    EXPECT_EQ(Stored(Keys::ADS_CLICKED_IN_MILLISECONDS), "[]") << "the window's stamps are used up";

    AnalyticUAEvents::TryToSendEventYAdsWatchedInXHours();
    EXPECT_EQ(Sent().back(), "1AdsWatchedIn1000Milliseconds");
}

// Two sessions of 40 s add up to 80 s, above the 60 s asked for. The second starts 20 min 40 s
// after the first, well inside the hour, and the restart between them shows that the first period
// came from save data.
TEST_F(AnalyticUAEventsTest, PlayTimeAddsUpOverSessionsStartedWithinTheWindow)
{
    Rules(R"("YTimeSpentInXMilliseconds": {"Y": 60000, "X": 3600000})");
    AnalyticUAEvents::BeginYTimeSpentInXHours();
    Later(40000);
    AnalyticUAEvents::EndYTimeSpentInXHours();
    EXPECT_TRUE(Sent().empty());
    Later(20 * 60000);
    Restart();
    AnalyticUAEvents::BeginYTimeSpentInXHours();
    Later(40000);
    AnalyticUAEvents::EndYTimeSpentInXHours();
    EXPECT_EQ(Sent(), std::vector<std::string>{"60000TimeSpentIn3600000Milliseconds"});

    // A pause without its start empties both lists: only the open periods are lost.
    Later(DAY);
    // A day later the old periods are outside the window. Y is 60001 because the rule with 60000
    // has already been sent and would not be tried again.
    Rules(R"("YTimeSpentInXMilliseconds": {"Y": 60001, "X": 3600000})");
    Restart();
    AnalyticUAEvents::BeginYTimeSpentInXHours();
    Later(1000);
    AnalyticUAEvents::EndYTimeSpentInXHours();
    // Makes sure a finished period is stored, so that the empty list below is the work of the
    // unmatched end and was not empty before.
    ASSERT_NE(Stored(std::string(Keys::TIME_SPENT_IN_MILLISECONDS) + AnalyticUAEvents::SUFFIX_END), "[]");
    Restart();
    // The restart has left no start for this end. With starts and ends no longer pairing up, both
    // lists are cleared instead of being added up wrongly.
    AnalyticUAEvents::EndYTimeSpentInXHours();
    EXPECT_EQ(Stored(std::string(Keys::TIME_SPENT_IN_MILLISECONDS) + AnalyticUAEvents::SUFFIX_END), "[]");
    EXPECT_EQ(Stored(std::string(Keys::TIME_SPENT_IN_MILLISECONDS) + AnalyticUAEvents::SUFFIX_BEGIN), "[]");
}

TEST_F(AnalyticUAEventsTest, AStoredListThatDoesNotDecodeReadsAsEmptyAndIsWrittenAnew)
{
    // One unusable entry rejects the whole list: text, a fraction or a nested list among the
    // numbers gives an empty result, as do broken JSON and a top-level object.
    for (const char* bad : {"not json", "{\"a\": 1}", "[1, \"two\", 3]", "[1.5]", "[[1]]"})
    {
        EXPECT_TRUE(AnalyticUAEvents::LoadJson(bad).empty()) << bad;
    }
    // The second number does not fit in 32 bits, as is the case for present-day millisecond
    // stamps.
    EXPECT_EQ(AnalyticUAEvents::LoadJson("[1, 1800000000000]"), (std::vector<int64_t>{1, 1800000000000}));

    SaveDataManager::SetString(Keys::ANALYTICS_UA_EVENTS_TIME_STAMPS, Keys::SESSIONS_IN_MILLISECONDS, "[1, \"two\"");
    Rules(R"("YSessionsInXMilliseconds": {"Y": 2, "X": 1000})");
    AnalyticUAEvents::TryToSendEventYSessionsInXHours();
    EXPECT_TRUE(Sent().empty()) << "the bad list counts nothing";
    EXPECT_EQ(Stored(Keys::SESSIONS_IN_MILLISECONDS), "[" + std::to_string(START) + "]");
}

// Covers three ways to have no rule: a Y of 0, a negative X, and no entry at all for reward ads
// and play time. The lists must stay unwritten, not merely empty.
TEST_F(AnalyticUAEventsTest, WithoutARuleNothingIsRecorded)
{
    Rules(R"("YSessionsInXMilliseconds": {"Y": 0, "X": 1000}, "YAdsClickedInXMilliseconds": {"Y": 2, "X": -1})");
    AnalyticUAEvents::TryToSendEventYSessionsInXHours();
    AnalyticUAEvents::TryToSendEventYAdsClickedInXHours();
    AnalyticUAEvents::TryToSendEventYRewardAdsWatchedInXHours();
    AnalyticUAEvents::BeginYTimeSpentInXHours();
    AnalyticUAEvents::EndYTimeSpentInXHours();
    EXPECT_EQ(Stored(Keys::SESSIONS_IN_MILLISECONDS), "<none>");
    EXPECT_EQ(Stored(Keys::ADS_CLICKED_IN_MILLISECONDS), "<none>");
    EXPECT_EQ(Stored(Keys::REWARD_ADS_WATCHED_IN_MILLISECONDS), "<none>");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AnalyticUAEventsTest, TheAdsManagerStampsWhatTheNetworkShows)
{
    // With Y at 1 a single stamp sends its milestone, so the sent names show directly which
    // actions AdsManager stamped.
    Rules(R"("YAdsWatchedInXMilliseconds": {"Y": 1, "X": 1000}, "YInterAdsWatchedInXMilliseconds": {"Y": 1, "X": 1000},
             "YRewardAdsWatchedInXMilliseconds": {"Y": 1, "X": 1000}, "YAdsClickedInXMilliseconds": {"Y": 1, "X": 1000})");
    Core::Ads::AdsManager* ads = Ads();
    ads->SetCanShowIntersitialAtLocationDelegate([](const std::string&) { return true; });
    ads->LoadInterstitial();
    Seconds(1.1);

    // A cross-promotion interstitial in the network's place stamps nothing.
    std::function<void()> close;
    // The promotion's close callback is kept, so that the test can end the promotion itself and
    // then check that showing and closing it sent nothing.
    ads->SetCrossPromotionInterstialDelegates([&](std::function<void()> c, const std::string&) { close = std::move(c); },
                                              [] { return true; }, nullptr, [] { return false; });
    ASSERT_TRUE(ads->TryToShowInterstitial("interstitial_gameover", nullptr));
    close();
    EXPECT_TRUE(Sent().empty());

    // The promotion now declines its turn, so the same location falls through to the interstitial
    // loaded earlier.
    ads->SetCrossPromotionInterstialDelegates(nullptr, [] { return false; }, nullptr, [] { return false; });
    ASSERT_TRUE(ads->TryToShowInterstitial("interstitial_gameover", nullptr));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"1AdsWatchedIn1000Milliseconds", "1InterAdsWatchedIn1000Milliseconds"}))
        << "ads watched first, then the kind";
    Seconds(1.0);
    m_sdk->ClickAd();
    Seconds(3.0);
    EXPECT_EQ(Sent().back(), "1AdsClickedIn1000Milliseconds");
    ads->ShowUserRequestedAd(nullptr, "double_xp");
    EXPECT_EQ(Sent().back(), "1RewardAdsWatchedIn1000Milliseconds");
}
