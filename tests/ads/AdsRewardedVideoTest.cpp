/*
 * Plays rewarded videos through AdsManager against a scripted network and checks which answer the
 * caller gets, when, and with what analytics and sound state. A test lists the SDK's steps with
 * their delays, Start builds a manager over them, a request hands in a callback, and Seconds runs
 * the loop so that steps and waits can happen. A reward gives Finished whether it comes before the
 * close or within two seconds after it; a close without one becomes Skipped once those two seconds
 * are over. The later tests cover what could leak between requests: late rewards, replaced
 * requests, and callbacks that throw or ask again.
 */
#include "AdsFixture.h"

#include "services/AudioManager.h"

#include "platform/App.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using Core::Ads::AdsManager;
using Result = Core::Ads::AdsManager::VideoResult;
using Step = Platform::MediationAdStep;

namespace
{

// There is no default branch, so a compiler that warns about unhandled enumerators points here
// when a result is added.
const char* Name(Result result)
{
    switch (result)
    {
    case Result::Failed:
        return "Failed";
    case Result::FailedNoInternet:
        return "FailedNoInternet";
    case Result::Skipped:
        return "Skipped";
    case Result::Finished:
        return "Finished";
    }
    return "?";
}

// Rewarded videos of the manager over the simulated network: each answer with the loop's time.
class AdsRewardedVideoTest : public AdsFixture
{
protected:
    struct Answer
    {
        std::string result;
        // Loop time since the start, not since the request, so a test subtracts the time at which
        // it asked.
        double at = 0.0;
    };

    // A network playing this rewarded script, the manager, and (when available) a video loaded.
    AdsManager* Start(std::vector<Platform::MediationScriptStep> script, bool available = true)
    {
        // A test may call Start several times; going back to a fresh engine first keeps one case's
        // videos and requests out of the next.
        Platform::Engine::Get().Reset();
        Platform::MediationProfile profile = Platform::DefaultMediationProfile();
        profile.rewardedScript = std::move(script);
        UseNetwork(profile);
        m_answers.clear();
        m_ads.clear();
        m_audio = Core::Audio::AudioManager::Instance();
        AdsManager* ads = Ads();
        // When this wait is left out nothing has loaded yet, which is how the cases with nothing
        // to show are made.
        if (available)
        {
            Seconds(1.1);
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function
            // returns a pointer.
            EXPECT_TRUE(ads->CanShowUserRequestedAd("one_last_chance"));
        }
        // Comes last, so that events sent while starting and loading do not mix with those of the
        // request.
        ClearAnalytics();
        return ads;
    }

    AdsManager::VideoCallback Record()
    {
        // The time is taken when the answer arrives, which lets a test check the delay long
        // afterwards.
        return [this](Result result) { m_answers.push_back({Name(result), Platform::Time::TimeSinceStart()}); };
    }
    std::vector<std::string> Results() const
    {
        std::vector<std::string> results;
        for (const Answer& answer : m_answers)
        {
            results.push_back(answer.result);
        }
        return results;
    }

    std::vector<Answer> m_answers;
    Core::Audio::AudioManager* m_audio = nullptr;
};

} // namespace

TEST_F(AdsRewardedVideoTest, EachRequestGetsOneAnswer)
{
    struct Case
    {
        const char* what;
        std::vector<Platform::MediationScriptStep> script;
        bool available;
        bool offline;
        std::string result;
        double answeredAfter; // seconds after the request
        std::vector<std::string> analytics;
        std::string message;
    };
    // Each delay counts from the step before. The first script closes at 0.2 + 0.1 + 3.0 + 0.1 +
    // 0.3 = 3.7 s; the second pays at 0.2 + 2.0 + 1.0 = 3.2 s, inside the wait. Without a reward
    // the answer is due at 2.2 + 2.0 = 4.2 s, so the fourth script's reward at 5.2 s changes no
    // answer but still reaches analytics.
    const Case cases[] = {
        {"reward, then close: Finished at the close",
         {{Step::Opened, 0.2f}, {Step::Started, 0.1f}, {Step::Ended, 3.0f}, {Step::Rewarded, 0.1f}, {Step::Closed, 0.3f}},
         true, false, "Finished", 3.7,
         {"ad_reward_displayed", "ad_reward_rewarded", "ad_reward_closed"}, ""},
        {"close, then the reward a second later: Finished at the reward",
         {{Step::Opened, 0.2f}, {Step::Closed, 2.0f}, {Step::Rewarded, 1.0f}},
         true, false, "Finished", 3.2,
         {"ad_reward_displayed", "ad_reward_closed", "ad_reward_rewarded"}, ""},
        {"close and no reward: Skipped 2 s later",
         {{Step::Opened, 0.2f}, {Step::Closed, 2.0f}},
         true, false, "Skipped", 4.2,
         {"ad_reward_displayed", "ad_reward_closed", "ad_reward_skipped"}, ""},
        {"a reward after the Skipped answer changes no answer",
         {{Step::Opened, 0.2f}, {Step::Closed, 2.0f}, {Step::Rewarded, 3.0f}},
         true, false, "Skipped", 4.2,
         {"ad_reward_displayed", "ad_reward_closed", "ad_reward_skipped", "ad_reward_rewarded"}, ""},
        {"nothing to show, no internet: FailedNoInternet at once",
         Platform::DefaultMediationProfile().rewardedScript, false, true, "FailedNoInternet", 0.1,
         {"ad_reward_displayed", "ad_reward_failed"}, "520No_internet_connection"},
        {"nothing to show: Failed at once",
         Platform::DefaultMediationProfile().rewardedScript, false, false, "Failed", 0.1,
         {"ad_reward_displayed", "ad_reward_failed"}, "509No_ads_to_show"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AdsManager* ads = Start(c.script, c.available);
        if (c.offline)
        {
            // Has to be in place before the request, since it alone turns the same lack of a video
            // from Failed into FailedNoInternet.
            Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
        }
        const bool soundBefore = m_audio->AudioEnabled();
        const double requested = Platform::Time::TimeSinceStart();
        ads->ShowUserRequestedAd(Record(), "one_last_chance");
        // Checked before the loop runs again, also for the cases with nothing to show, so even
        // their failure is answered on a later pass and not inside the call.
        EXPECT_TRUE(ads->AdStarted()) << "muted from the request on";
        EXPECT_FALSE(m_audio->AudioEnabled());
        // Runs far past the late reward at 5.2 s, so a wrong second answer would be in the list
        // too.
        Seconds(12.0);
        // Fatal, because m_answers[0] is read next.
        ASSERT_EQ(Results(), std::vector<std::string>{c.result});
        // The tolerance is well below the 0.5 s that separates the nearest expected times, 3.2,
        // 3.7 and 4.2.
        EXPECT_NEAR(m_answers[0].at - requested, c.answeredAfter, 0.15);
        EXPECT_EQ(AdAnalytics(), c.analytics);
        EXPECT_EQ(LastParam("ad_reward_displayed", "location"), "one_last_chance");
        if (!c.message.empty())
        {
            EXPECT_EQ(LastParam("ad_reward_failed", "message"), c.message) << "the code, then the text";
        }
        EXPECT_FALSE(ads->AdStarted());
        EXPECT_EQ(m_audio->AudioEnabled(), soundBefore) << "the sound comes back";
        Platform::App::ClearReachabilityOverride();
    }
}

TEST_F(AdsRewardedVideoTest, AVideoClosedEarlyByTheViewerIsSkipped)
{
    AdsManager* ads = Start(Platform::DefaultMediationProfile().rewardedScript);
    ads->ShowUserRequestedAd(Record(), "REWARD_FOR_UNLOCK");
    // At this point the default script has not paid its reward. The skip wait then ends about 4 s
    // after the request, inside the 5 s that are run.
    Seconds(2.0);
    m_sdk->CloseAd();
    Seconds(3.0);
    EXPECT_EQ(Results(), std::vector<std::string>{"Skipped"});
    EXPECT_EQ(m_ads, (std::vector<std::string>{"AdStartedShow", "AdShown(REWARD_FOR_UNLOCK)"})) << "no reward shown";
}

TEST_F(AdsRewardedVideoTest, ALateRewardOfAnEarlierVideoDoesNotPayTheNextOne)
{
    // The first video's reward comes after its Skipped answer; the second video is closed
    // without a reward and must be Skipped too.
    AdsManager* ads = Start({{Step::Opened, 0.2f}, {Step::Closed, 2.0f}, {Step::Rewarded, 3.0f}});
    ads->ShowUserRequestedAd(Record(), "swap_mission");
    // Closed at 2.2 s, Skipped at 4.2 s, rewarded at 5.2 s: the first video is completely over by
    // now.
    Seconds(6.0);
    ASSERT_EQ(Results(), std::vector<std::string>{"Skipped"});
    EXPECT_EQ(m_ads.back(), "RewardAdShown(swap_mission)") << "the late reward still starts the reward cool-down";
    Seconds(1.5);
    ASSERT_TRUE(ads->CanShowUserRequestedAd("swap_mission"));
    ads->ShowUserRequestedAd(Record(), "swap_mission");
    Seconds(1.0);
    // Closed by hand at 1 s, ahead of the script's own close at 2.2 s, so Skipped is due at about
    // 3 s of the 4 s run.
    m_sdk->CloseAd();
    Seconds(3.0);
    // A reward remembered beyond its own request would make the second entry Finished.
    EXPECT_EQ(Results(), (std::vector<std::string>{"Skipped", "Skipped"}));
}

TEST_F(AdsRewardedVideoTest, ANewRequestReplacesTheWaitingOneWithoutAnsweringIt)
{
    AdsManager* ads = Start({{Step::Opened, 0.2f}, {Step::Closed, 1.0f}});
    std::vector<std::string> first;
    ads->ShowUserRequestedAd([&](Result r) { first.push_back(Name(r)); }, "double_xp");
    Seconds(2.0); // closed at 1.2: in its skip wait
    Seconds(0.5); // the next video loaded meanwhile
    ASSERT_TRUE(ads->CanShowUserRequestedAd("fill_xp"));
    // Asked at 2.5 s, before the first wait would end at 3.2 s. The new video closes 1.2 s later,
    // at 3.7 s, and is Skipped at 5.7 s, within the 8.5 s run.
    ads->ShowUserRequestedAd(Record(), "fill_xp");
    Seconds(6.0);
    EXPECT_TRUE(first.empty()) << "the earlier caller is never answered";
    EXPECT_EQ(Results(), std::vector<std::string>{"Skipped"});
    EXPECT_EQ(LastParam("ad_reward_skipped", "location"), "fill_xp");
    const std::vector<std::string> analytics = AdAnalytics();
    // A wait left running from the first request would send a second skipped event.
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "ad_reward_skipped"), 1);
}

TEST_F(AdsRewardedVideoTest, CallbacksThatThrowOrAskAgainAreHandled)
{
    // An answer that asks for the next video at once keeps the new request's callback.
    AdsManager* ads = Start({{Step::Opened, 0.2f}, {Step::Closed, 1.0f}});
    int asked = 0;
    // The first answer is due at 1.2 + 2.0 = 3.2 s and the request made inside it is answered 3.2
    // s after that, at about 6.4 s of the 10 s run. The manager must let go of the old callback
    // before calling it, or clearing it afterwards would wipe the one just stored.
    ads->ShowUserRequestedAd(
        [&](Result) {
            ++asked;
            ads->ShowUserRequestedAd(Record(), "RewardReroll");
        },
        "RewardReroll");
    Seconds(4.0);
    ASSERT_EQ(asked, 1);
    Seconds(6.0);
    EXPECT_EQ(Results(), std::vector<std::string>{"Skipped"}) << "the request made inside the answer is answered";

    // A callback that throws is logged; the next request is answered normally.
    ads = Start(Platform::DefaultMediationProfile().rewardedScript);
    ads->ShowUserRequestedAd([](Result) { throw std::runtime_error("screen gone"); }, "customise_screen_equip");
    Seconds(10.0);
    // The request has to end in spite of the exception, or the manager would stay in its started
    // state.
    EXPECT_FALSE(ads->AdStarted());
    ASSERT_TRUE(ads->CanShowUserRequestedAd("customise_screen_equip"));
    ads->ShowUserRequestedAd(Record(), "customise_screen_equip");
    Seconds(10.0);
    EXPECT_EQ(Results(), std::vector<std::string>{"Finished"});

    // Without a callback the notices still report.
    Start(Platform::DefaultMediationProfile().rewardedScript)->ShowUserRequestedAd(nullptr, "reward_facecapture");
    Seconds(10.0);
    EXPECT_EQ(AdAnalytics(), (std::vector<std::string>{"ad_reward_displayed", "ad_reward_rewarded", "ad_reward_closed"}));
    // RewardAdShown precedes AdShown because this script pays before it closes, the same order as
    // in the analytics.
    EXPECT_EQ(m_ads, (std::vector<std::string>{"AdStartedShow", "RewardAdShown(reward_facecapture)",
                                               "AdShown(reward_facecapture)"}));
}

TEST_F(AdsRewardedVideoTest, APlainRewardedProviderAnswersFailedAtOnce)
{
    Platform::Engine::Get().Reset();
    // Set before Ads() is called, since these settings decide which provider the manager uses for
    // rewards.
    ApplySettings(R"({"adsPlacementProviders": {"interstitial": "IronSource", "banner": "IronSource", "reward": "none"}})");
    m_audio = Core::Audio::AudioManager::Instance();
    AdsManager* ads = Ads();
    // Longer than the 1.1 s that a load is given elsewhere, so the lack of a video comes from the
    // provider and not from a load still under way.
    Seconds(2.0);
    EXPECT_FALSE(ads->CanShowUserRequestedAd("one_last_chance"));
    ads->ShowUserRequestedAd(Record(), "one_last_chance");
    EXPECT_EQ(Results(), std::vector<std::string>{"Failed"}) << "answered inside the request, nothing waits";
    EXPECT_FALSE(ads->AdStarted());
    EXPECT_TRUE(m_audio->AudioEnabled());
    // Code 0 and the text "no provider" run together, with the space turned into an underscore.
    EXPECT_EQ(LastParam("ad_reward_failed", "message"), "0no_provider");
}
