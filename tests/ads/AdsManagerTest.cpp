/*
 * Exercises the ads manager over the simulated network: which provider serves each role, when an
 * interstitial is shown or refused, and what the caller, the analytics, the sound and the banner
 * see of it. Many tests walk a table of cases, and some rebuild the scene and the network through
 * Restart for a case so that nothing carries over. Manager then installs a rule over m_allowed
 * and, unless told not to, loads an interstitial first. From there a test asks for a show, runs
 * the loop for some seconds, and reads the SDK's call counts, the sent analytics and the recorded
 * ad events. Call counts are cleared just before the step under test, so the order of clearing,
 * acting and reading matters.
 */
#include "AdsFixture.h"

#include "ads/AdsProviderIronSource.h"
#include "core/savedata/SaveDataManager.h"
#include "services/AudioManager.h"

#include "platform/App.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using Core::Ads::AdsManager;
using Core::Ads::AdsProviderBase;
using Core::Ads::AdsProviderIronSource;
using Platform::MediationAdUnit;

namespace
{

constexpr const char* GAMEOVER = "interstitial_gameover";

// Adds to the fixture a show rule whose answer a test can change at will. Restart makes earlier
// manager pointers stale, so a test fetches the manager again after it.
class AdsManagerTest : public AdsFixture
{
protected:
    // The manager with a rule that allows the placements in m_allowed, and an interstitial
    // loaded (when ready).
    AdsManager* Manager(bool ready = true)
    {
        AdsManager* ads = Ads();
        // The rule looks m_allowed up when it is asked, not when it is installed, so a test may
        // clear or extend the set after Manager has returned.
        ads->SetCanShowIntersitialAtLocationDelegate([this](const std::string& location) {
            ++m_ruleAsked;
            return m_allowed.count(location) != 0;
        });
        if (ready)
        {
            // The simulated load takes about 1 s, so 1.1 s of frames is just enough for it to
            // arrive.
            ads->LoadInterstitial();
            Seconds(1.1);
            EXPECT_TRUE(ads->IsInterstitialReady());
        }
        return ads;
    }

    // Starts over: an empty scene, a fresh network of that profile.
    void Restart(Platform::MediationProfile profile = Platform::DefaultMediationProfile())
    {
        // The scene goes first and the network is replaced after it, so the next manager is made
        // with the new network already in place. UseNetwork also moves m_sdk to the new network,
        // whose call counts start afresh.
        Platform::Engine::Get().Reset();
        UseNetwork(std::move(profile));
        // A case may have emptied the set or added to it, so the starting placements are put back.
        m_allowed = {GAMEOVER, "capped"};
        m_ads.clear();
        ClearAnalytics();
    }

    std::set<std::string> m_allowed{GAMEOVER, "capped"};
    int m_ruleAsked = 0;
};

// A network whose consent call fails.
class BrokenConsentSdk : public Platform::SimulatedMediationSdk
{
public:
    // Nothing but the consent call is overridden, so the rest behaves as the simulated network
    // does.
    void SetConsent(bool) override { throw std::runtime_error("consent store broken"); }
};

} // namespace

// Checks the provider of each role against the settings, then that start-up, consent and the first
// banner follow from that choice.
TEST_F(AdsManagerTest, EachRoleGetsTheProviderTheSettingsName)
{
    struct Case
    {
        const char* what;
        const char* block; // the settings keys, or "" for none
        bool adapter[4];   // interstitial, rewarded, banner, playable
        // Distinct providers: the adapter counts once however many roles it serves, and each role
        // without it has a plain provider of its own. With the adapter on two roles, as in the
        // third case, that makes 1 + 2 = 3.
        size_t providers;
        // The units the SDK is started with, compared in order. The playable role adds none: the
        // second case has the adapter in all four roles and still expects three units.
        std::vector<MediationAdUnit> units;
    };
    const std::vector<MediationAdUnit> all = {MediationAdUnit::Interstitial, MediationAdUnit::RewardedVideo,
                                              MediationAdUnit::Banner};
    // A missing block and a block of nulls are different things: without a block three roles fall
    // back to the adapter, while an explicit null gives the role a plain provider.
    const Case cases[] = {
        {"no block: the adapter for three roles, nothing for the playable one", "", {true, true, true, false}, 2, all},
        {"the name in any letter case",
         R"("adsPlacementProviders": {"interstitial": "ironsource", "banner": "IRONSOURCE", "reward": "IrOnSoUrCe",
            "playable": "IronSource"})",
         {true, true, true, true}, 1, all},
        {"another network for the banner, no playable name",
         R"("adsPlacementProviders": {"interstitial": "IronSource", "banner": "OtherNetwork", "reward": "IronSource"})",
         {true, true, false, false}, 3, {MediationAdUnit::Interstitial, MediationAdUnit::RewardedVideo}},
        {"a block of nulls", R"("adsPlacementProviders": {"interstitial": null, "banner": null, "reward": null})",
         {false, false, false, false}, 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        // The settings must be in place before Ads() makes the manager, which picks its providers
        // during set-up.
        ApplySettings(std::string("{") + c.block + "}");
        AdsManager* ads = Ads();
        // Same order as Case::adapter, since the loop below compares the two by index.
        AdsProviderBase* roles[4] = {ads->GetInterstitialAdsProvider(), ads->GetRewardsAdsProvider(),
                                     ads->GetBannerAdsProvider(), ads->GetPlayableAdsProvider()};
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_NE(roles[i], nullptr) << "never null after set-up";
            EXPECT_EQ(dynamic_cast<AdsProviderIronSource*>(roles[i]) != nullptr, c.adapter[i]) << "role " << i;
        }
        EXPECT_EQ(ads->GetAllProviders().size(), c.providers);
        EXPECT_EQ(m_sdk->CallCount("Init"), c.units.empty() ? 0 : 1) << "the adapter starts the SDK once";
        EXPECT_EQ(m_sdk->AdUnits(), c.units);
        EXPECT_TRUE(roles[0]->DealsInterstitials() && roles[1]->DealsRewards() && roles[2]->DealsBanners() &&
                    roles[3]->DealsPlayable());

        ads->SetConsent(true);
        EXPECT_EQ(m_sdk->CallCount("SetConsent"), c.units.empty() ? 0 : 1) << "each distinct provider once";

        // The first banner: from a plain provider nothing ever shows, and no retry wait runs.
        Core::Events::InventoryEvents::SendInventoryFetchedEvent(true);
        // The first load comes after 5 s and takes 1 s, so an adapter's banner is up well within
        // 12 s. Had a plain provider's banner counted as a failed load, the 10 s retry wait would
        // still be running now.
        Seconds(12.0);
        EXPECT_EQ(m_sdk->IsBannerShowing(), c.adapter[2]);
        EXPECT_FALSE(ads->IsBannerWaitRunning());
    }
}

// An exception from a provider's consent call has to end up in the error log and not in the code
// that called SetConsent.
TEST_F(AdsManagerTest, AProviderWhoseConsentFailsDoesNotReachTheCaller)
{
    // Installed directly and not through UseNetwork, so m_sdk does not point at this network and
    // the test makes no use of it.
    Platform::MediationSdk::SetCurrent(std::make_unique<BrokenConsentSdk>());
    std::vector<std::string> errors;
    const uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel level, const std::string& line) {
        if (level == Platform::LogLevel::Error)
        {
            errors.push_back(line);
        }
    });
    AdsManager* ads = Ads();
    EXPECT_NO_THROW(ads->SetConsent(false));
    // The listener writes into a local vector, so it is removed as soon as the call under test is
    // over.
    Platform::Log::RemoveListener(listener);
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("consent store broken"), std::string::npos) << errors.back();
}

// Takes one show request down each way it can end. A refusal must answer the caller inside the
// call, and a shown ad must answer once, after it closes.
TEST_F(AdsManagerTest, InterstitialRoads)
{
    struct Case
    {
        const char* road;
        // Whether Manager installs the rule at all; allow then says whether the rule accepts
        // anything.
        bool rule;
        bool allow;
        bool adsOn;
        bool freeTime;
        // Whether an interstitial is loaded beforehand. The rows for ads switched off and for free
        // time leave it false and still expect no not-loaded event, which pins those two refusals
        // ahead of the readiness check.
        bool ready;
        const char* placement;
        bool shows;
        std::vector<std::string> analytics;
    };
    const Case cases[] = {
        {"no rule installed", false, true, true, false, true, GAMEOVER, false, {}},
        {"the rule refuses", true, false, true, false, true, GAMEOVER, false, {}},
        {"ads switched off", true, true, false, false, false, GAMEOVER, false, {}},
        {"free no-ads time", true, true, true, true, false, GAMEOVER, false, {}},
        {"nothing loaded", true, true, true, false, false, GAMEOVER, false, {"ad_interstitial_not_loaded"}},
        {"placement capped", true, true, true, false, true, "capped", false, {}},
        {"shown", true, true, true, false, true, GAMEOVER, true,
         {"ad_interstitial_displayed", "ad_interstitial_closed"}},
    };
    Platform::MediationProfile profile = Platform::DefaultMediationProfile();
    // The rule allows this placement too, so the refusal in its row can come only from the
    // network's cap.
    profile.caps["capped"] = Platform::MediationPlacementCap{0, 0.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.road);
        Restart(profile);
        AdsManager* ads = c.rule ? Manager(c.ready) : Ads();
        // Without a rule Manager is bypassed, so its load is repeated here. Otherwise that row
        // could be refused for having nothing loaded.
        if (!c.rule && c.ready)
        {
            ads->LoadInterstitial();
            Seconds(1.1);
        }
        if (!c.allow)
        {
            m_allowed.clear();
        }
        if (!c.adsOn)
        {
            ads->SetAdsEnabled(false);
        }
        if (c.freeTime)
        {
            // One minute, well beyond the 4 s this case runs, so the free time cannot end midway.
            ads->GiveFreeNoAdsTime(60000);
        }
        // Set-up has already made loads and sent events. Everything is zeroed here so that the
        // checks below see only what the show request causes.
        Core::Utils::SaveDataManager::SetInt(AdsManager::INTERSTITIALS_WATCHED, 0);
        ClearAnalytics();
        m_ads.clear();
        m_sdk->ClearCalls();

        int finished = 0;
        const bool shown = ads->TryToShowInterstitial(c.placement, [&] { ++finished; });
        // Has to be read before ReportSdkCalls, which clears the counts. For the same reason the
        // count checked after a shown ad holds just the load made at its close.
        const int loadsAsked = m_sdk->CallCount("LoadInterstitial");
        ReportSdkCalls(std::string("interstitial, ") + c.road);
        EXPECT_EQ(shown, c.shows);
        EXPECT_EQ(finished, c.shows ? 0 : 1) << "refused: the caller is answered at once";
        EXPECT_EQ(m_sdk->IsAdOnScreen(), c.shows);
        // Long enough for the simulated interstitial to play and close, which is when a shown
        // request is answered.
        Seconds(4.0);
        EXPECT_EQ(finished, 1) << "answered once";
        EXPECT_EQ(AdAnalytics(), c.analytics);
        EXPECT_EQ(Core::Utils::SaveDataManager::GetInt(AdsManager::INTERSTITIALS_WATCHED, 0), c.shows ? 1 : 0);
        if (c.shows)
        {
            EXPECT_EQ(LastParam("ad_interstitial_closed", "location"), GAMEOVER);
            EXPECT_EQ(m_ads, (std::vector<std::string>{"AdStartedShow", "InterstitialAdShown(interstitial_gameover)",
                                                       "AdShown(interstitial_gameover)"}));
            EXPECT_EQ(ads->GetCurrentInterstitialLocation(), GAMEOVER);
            EXPECT_EQ(m_sdk->CallCount("LoadInterstitial"), 1) << "the next one is loaded at the close";
            EXPECT_FALSE(ads->AdStarted());
        }
        if (c.analytics == std::vector<std::string>{"ad_interstitial_not_loaded"})
        {
            EXPECT_EQ(LastParam("ad_interstitial_not_loaded", "location"), GAMEOVER);
            EXPECT_EQ(loadsAsked, 1) << "a load is asked for";
        }
    }
}

// Without a placement name there is nothing to ask the network about capping, yet the rule is
// still asked about the empty name.
TEST_F(AdsManagerTest, EmptyPlacementsSkipTheCappingTestButNotTheRule)
{
    AdsManager* ads = Manager();
    m_sdk->ClearCalls();
    int finished = 0;
    EXPECT_FALSE(ads->TryToShowInterstitial("", [&] { ++finished; }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(m_sdk->CallCount("IsInterstitialPlacementCapped"), 0);
    // The first request was refused because the set lacks the empty name. Adding it lets the
    // second through to the show, and the capping call is still never made.
    m_allowed.insert("");
    EXPECT_TRUE(ads->TryToShowInterstitial("", nullptr));
    EXPECT_EQ(m_sdk->CallCount("IsInterstitialPlacementCapped"), 0);
    EXPECT_EQ(m_sdk->AdOnScreenPlacement(), Platform::SimulatedMediationSdk::DEFAULT_INTERSTITIAL_PLACEMENT);
}

// What counts as pending is a caller's callback that has not been answered yet, not the ad itself.
TEST_F(AdsManagerTest, APendingInterstitialRefusesTheNextCallWithoutAnsweringIt)
{
    AdsManager* ads = Manager();
    int first = 0;
    int second = 0;
    ASSERT_TRUE(ads->TryToShowInterstitial(GAMEOVER, [&] { ++first; }));
    EXPECT_FALSE(ads->TryToShowInterstitial(GAMEOVER, [&] { ++second; }));
    // Covers the ad, its close and the 1 s load that follows, so another interstitial is ready for
    // the second half of the test.
    Seconds(10.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "refused while another is pending: neither run nor kept";

    // A caller without a callback leaves nothing pending: the next call is weighed anew.
    ASSERT_TRUE(ads->IsInterstitialReady());
    ASSERT_TRUE(ads->TryToShowInterstitial(GAMEOVER, nullptr));
    int third = 0;
    EXPECT_FALSE(ads->TryToShowInterstitial(GAMEOVER, [&] { ++third; }));
    EXPECT_EQ(third, 1) << "nothing ready (the one on screen): answered at once";
}

// A cross-promotion may take the place of a network interstitial. The caller's callback then waits
// for the promotion's own close, and the ad is not counted as watched.
TEST_F(AdsManagerTest, TheCrossPromotionInterstitialTakesItsTurn)
{
    struct Case
    {
        const char* what;
        bool ready;
        bool coolingDown;
        // The expected outcome: true when the promotion is shown, false when the network's
        // interstitial is.
        bool crossPromotion;
    };
    const Case cases[] = {
        {"ready network, promotion's turn", true, false, true},
        {"nothing loaded, promotion's turn: a load is still asked for", false, false, true},
        {"promotion cooling down: the network keeps the turn", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        AdsManager* ads = Manager(c.ready);
        std::function<void()> close;
        int otherAdShown = 0;
        ads->SetCrossPromotionInterstialDelegates(
            [&](std::function<void()> onClose, const std::string& location) {
                EXPECT_EQ(location, GAMEOVER);
                // The close callback is kept instead of run, so the promotion stays open until the
                // test ends it.
                close = std::move(onClose);
            },
            [] { return true; }, [&] { ++otherAdShown; }, [&] { return c.coolingDown; });
        Core::Utils::SaveDataManager::SetInt(AdsManager::INTERSTITIALS_WATCHED, 0);
        m_sdk->ClearCalls();
        m_ads.clear();
        std::vector<std::string> order;
        // True even with nothing loaded, because the promotion fills the turn. The network is
        // asked for a load all the same, so that it is ready for a later one.
        EXPECT_TRUE(ads->TryToShowInterstitial(GAMEOVER, [&] { order.push_back("finished"); }));
        EXPECT_EQ(ads->IsCrossPromotionInterstitialActive(), c.crossPromotion);
        EXPECT_EQ(m_sdk->CallCount("ShowInterstitial"), c.crossPromotion ? 0 : 1);
        EXPECT_EQ(m_sdk->CallCount("LoadInterstitial"), c.ready ? 0 : 1);
        EXPECT_EQ(otherAdShown, c.crossPromotion ? 0 : 1);
        Seconds(4.0);
        if (c.crossPromotion)
        {
            ASSERT_TRUE(close);
            // Subscribed just around the close, to record in one list that the event goes out
            // before the caller's callback runs.
            Core::Events::SubscriptionId id = Core::Events::AdEvents::CrossPromotionAdShown.Subscribe(
                [&](const std::string&) { order.push_back("CrossPromotionAdShown"); });
            close();
            Core::Events::AdEvents::CrossPromotionAdShown.Unsubscribe(id);
            EXPECT_EQ(order, (std::vector<std::string>{"CrossPromotionAdShown", "finished"}));
            EXPECT_FALSE(ads->IsCrossPromotionInterstitialActive());
            EXPECT_EQ(Core::Utils::SaveDataManager::GetInt(AdsManager::INTERSTITIALS_WATCHED, 0), 0);
        }
        else
        {
            EXPECT_EQ(order, std::vector<std::string>{"finished"});
            EXPECT_EQ(Core::Utils::SaveDataManager::GetInt(AdsManager::INTERSTITIALS_WATCHED, 0), 1);
        }
        EXPECT_EQ(m_ads.front(), "AdStartedShow");
    }
}

TEST_F(AdsManagerTest, FailuresReleaseTheCallerAndReload)
{
    // The show fails: the caller is answered, a load asked for at once, the sound restored.
    AdsManager* ads = Manager();
    m_sdk->FailNextShow({510, "broken"});
    int finished = 0;
    // The request is accepted, and the failure arrives with the next frame. Clearing the calls in
    // between leaves the reload as the one load counted.
    ASSERT_TRUE(ads->TryToShowInterstitial(GAMEOVER, [&] { ++finished; }));
    m_sdk->ClearCalls();
    Frames(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(m_sdk->CallCount("LoadInterstitial"), 1);
    EXPECT_FALSE(ads->AdStarted());
    EXPECT_EQ(LastParam("ad_interstitial_show_failed", "ads_provider_error"), "510_:_broken") << "the provider's text, filtered as every text parameter";
    EXPECT_EQ(LastParam("ad_interstitial_show_failed", "location"), GAMEOVER);

    // Loads that fail: asked again 5 s (game time) after each failure, without end; a caller
    // waiting meanwhile is released by the failure.
    Restart(*Platform::NamedMediationProfile("nofill"));
    // Nothing ever loads on this network, so Manager must not wait for a ready interstitial.
    ads = Manager(false);
    ads->LoadInterstitial();
    std::vector<double> loads;
    // 200 frames of 0.1 s make 20 s, room for retries at about 6, 12 and 18 s. The load asked for
    // above lies before the loop and is not recorded, so loads[0] is the first retry.
    for (int frame = 0; frame < 200; ++frame)
    {
        const int before = m_sdk->CallCount("LoadInterstitial");
        Frames(1, 0.1);
        if (m_sdk->CallCount("LoadInterstitial") > before)
        {
            loads.push_back(Platform::Time::TimeSinceStart());
        }
    }
    ASSERT_GE(loads.size(), 3u);
    // Compared with the loop's clock directly, with no start time subtracted, which relies on
    // Restart having set that clock back.
    EXPECT_NEAR(loads[0], 6.1, 0.15) << "1 s to fail, then 5 s";
    EXPECT_NEAR(loads[1] - loads[0], 6.0, 0.15);
    EXPECT_NEAR(loads[2] - loads[1], 6.0, 0.15);

    finished = 0;
    Restart();
    ads = Manager();
    ASSERT_TRUE(ads->TryToShowInterstitial(GAMEOVER, [&] { ++finished; }));
    // Reported by hand before any frame has run, so the accepted interstitial is not yet on screen
    // and its caller is still waiting.
    ads->GetInterstitialAdsProvider()->OnInterstitialAdLoadFailed("no fill");
    EXPECT_EQ(finished, 1) << "a load failure releases a caller whose interstitial never appeared";
}

TEST_F(AdsManagerTest, TheGameIsMutedWhileAnAdIsOnScreen)
{
    for (bool soundOn : {true, false})
    {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        Restart();
        Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance();
        Frames(1);
        audio->SetAudioEnable(soundOn, false, false);
        AdsManager* ads = Manager();
        ASSERT_TRUE(ads->TryToShowInterstitial(GAMEOVER, nullptr));
        Seconds(1.0);
        EXPECT_TRUE(ads->AdStarted());
        EXPECT_FALSE(audio->AudioEnabled());
        // The game is already muted here. If this call saved the sound state again it would save
        // "off", and the sound-on case would stay silent after the ad.
        ads->OnAdStarted(); // a second start keeps the first one's sound state
        Seconds(3.0);
        EXPECT_FALSE(ads->AdStarted());
        EXPECT_EQ(audio->AudioEnabled(), soundOn);
        ads->OnAdFinished(); // without a started ad: nothing changes
        EXPECT_EQ(audio->AudioEnabled(), soundOn);
    }
}

// The throwing callback must still count as answered, or each later request would be refused as if
// one were pending.
TEST_F(AdsManagerTest, ACallbackThatThrowsIsLoggedAndChangesNothingElse)
{
    AdsManager* ads = Manager();
    ASSERT_TRUE(ads->TryToShowInterstitial(GAMEOVER, [] { throw std::runtime_error("screen gone"); }));
    Seconds(4.0);
    EXPECT_FALSE(ads->AdStarted());
    // Time for the load asked for at the close, which takes 1 s.
    Seconds(1.2);
    int finished = 0;
    EXPECT_TRUE(ads->TryToShowInterstitial(GAMEOVER, [&] { ++finished; })) << "nothing left pending";
    Seconds(4.0);
    EXPECT_EQ(finished, 1);
}

TEST_F(AdsManagerTest, FreeNoAdsTimeCountsFromNowWhenNoneRuns)
{
    AdsManager* ads = Manager();
    // Read once for the whole table: the test clock follows the loop, and no frame runs below, so
    // exact comparison holds.
    const int64_t now = Core::Utils::Date::GetEpochTimeMills();
    struct Case
    {
        const char* what;
        int64_t endTime;
        int64_t expected;
    };
    // The new end is the given time added to the later of now and the old end. Added to -5000 it
    // would give 55000, an end long past, while a run with 10000 ms left becomes 70000.
    const Case cases[] = {
        {"none", 0, now + 60000},
        {"a negative end", -5000, now + 60000},
        {"over, not yet noticed", now - 1000, now + 60000},
        {"running: extended", now + 10000, now + 70000},
    };
    for (const Case& c : cases)
    {
        ads->SetFreeNoAdsTime(c.endTime);
        ads->GiveFreeNoAdsTime(60000);
        EXPECT_EQ(ads->GetFreeNoAdsTime(), c.expected) << c.what;
    }
}

TEST_F(AdsManagerTest, AMinuteWithoutAdsRemovesTheBannerAndBringsItBack)
{
    AdsManager* ads = Manager();
    ads->SetBannerPosition(AdsManager::BannerPosition::BOTTOM);
    Core::Events::MarketEvents::SendProductsFetchedEvent();
    // A 5 s wait and a 1 s load, with half a second to spare.
    Seconds(6.5);
    ASSERT_TRUE(m_sdk->IsBannerShowing());

    ads->GiveFreeNoAdsTime(60000);
    // No frame has run since the time was given, so the banner is removed inside that call.
    EXPECT_FALSE(m_sdk->IsBannerShowing()) << "removed while the time runs";
    EXPECT_TRUE(ads->DoesUserHaveFreeAdTime());
    int finished = 0;
    EXPECT_FALSE(ads->TryToShowInterstitial(GAMEOVER, [&] { ++finished; }));
    EXPECT_EQ(finished, 1);
    Seconds(59.0);
    EXPECT_TRUE(ads->DoesUserHaveFreeAdTime());
    // 60.2 s in all, just past the minute.
    Seconds(1.2);
    m_sdk->ClearCalls();
    // This check does more than answer: on finding the time over it resets the stored end to 0 and
    // asks for the banner. That is why the counts are cleared right before it and the two checks
    // come after it.
    EXPECT_FALSE(ads->DoesUserHaveFreeAdTime()) << "the first check after the end";
    EXPECT_EQ(ads->GetFreeNoAdsTime(), 0);
    EXPECT_EQ(m_sdk->CallCount("LoadBanner"), 1) << "the banner comes back";
    // Just the 1 s load, as the 5 s wait of the first banner is not repeated.
    Seconds(1.1);
    EXPECT_TRUE(m_sdk->IsBannerShowing());
    EXPECT_TRUE(ads->TryToShowInterstitial(GAMEOVER, nullptr));
}
