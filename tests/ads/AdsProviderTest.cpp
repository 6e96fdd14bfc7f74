/*
 * Checks that ad providers report what happens through the static events of AdsProviderBase, first
 * for the plain provider, which fails the shows it is asked for, then for the IronSource adapter
 * over a simulated mediation SDK. A recorder turns each event into text, so a test acts on a
 * provider or raises an SDK callback and compares what was heard. The events belong to the class
 * and not to one provider, so a recorder must be emptied or replaced between cases. Roles are
 * dealt before Init, which hands the matching ad units to the SDK, and OnEnable then starts the
 * listening. Calls in the other direction are checked through the SDK's call counters.
 */
#include "AdsFixture.h"

#include "ads/AdsProviderBase.h"
#include "ads/AdsProviderIronSource.h"
#include "core/BuildConfig.h"
#include "core/VendorId.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core::Ads;
using Platform::MediationAdUnit;
using Platform::MediationError;
using Platform::MediationPlacement;

namespace
{

// Every provider event as "Event" or "Event(arguments)", in order.
class ProviderEvents
{
public:
    // The handlers keep a pointer to this recorder, so it must stay where it was built: a copy
    // would leave them writing into the first object, and both destructors would remove the same
    // subscriptions.
    ProviderEvents()
    {
        using P = AdsProviderBase;
        // The helper follows from the event's arguments: none, a text, a code with a text, or a
        // placement. Each helper takes an exact HubEvent type, so an event passed to the wrong one
        // does not compile.
        Plain(P::OnInterstitialAdReadyEvent, "InterstitialAdReady");
        Text(P::OnInterstitialAdLoadFailedEvent, "InterstitialAdLoadFailed");
        Plain(P::OnInterstitialAdShowSucceededEvent, "InterstitialAdShowSucceeded");
        Text(P::OnInterstitialAdShowFailedEvent, "InterstitialAdShowFailed");
        Plain(P::OnInterstitialAdClickedEvent, "InterstitialAdClicked");
        Plain(P::OnInterstitialAdOpenedEvent, "InterstitialAdOpened");
        // A close carries a text too, so an empty one is recorded as InterstitialAdClosed() with
        // its brackets.
        Text(P::OnInterstitialAdClosedEvent, "InterstitialAdClosed");
        Plain(P::OnBannerAdLoadedEvent, "BannerAdLoaded");
        Text(P::OnBannerAdLoadFailedEvent, "BannerAdLoadFailed");
        Plain(P::OnBannerAdClickedEvent, "BannerAdClicked");
        Plain(P::OnBannerAdScreenPresentedEvent, "BannerAdScreenPresented");
        Plain(P::OnBannerAdScreenDismissedEvent, "BannerAdScreenDismissed");
        Plain(P::OnBannerAdLeftApplicationEvent, "BannerAdLeftApplication");
        Plain(P::OnRewardedVideoAdOpenedEvent, "RewardedVideoAdOpened");
        Placement(P::OnRewardedVideoAdRewardedEvent, "RewardedVideoAdRewarded");
        // The one event here with a bool argument, so it has no helper; its id goes to m_ids and
        // not into m_remove.
        m_ids.push_back(P::OnRewardedVideoAvailabilityChangedEvent.Subscribe(
            [this](bool a) { names.push_back(std::string("RewardedVideoAvailabilityChanged(") + (a ? "true" : "false") + ")"); }));
        Plain(P::OnRewardedVideoAdClosedEvent, "RewardedVideoAdClosed");
        Plain(P::OnRewardedVideoAdStartedEvent, "RewardedVideoAdStarted");
        Plain(P::OnRewardedVideoAdEndedEvent, "RewardedVideoAdEnded");
        Failure(P::OnRewardedVideoAdShowFailedEvent, "RewardedVideoAdShowFailed");
        Placement(P::OnRewardedVideoAdClickedEvent, "RewardedVideoAdClicked");
        Plain(P::OnPlayableVideoAdStartedEvent, "PlayableVideoAdStarted");
        Plain(P::OnPlayableVideoAdClosedEvent, "PlayableVideoAdClosed");
        Placement(P::OnPlayableVideoAdRewardedEvent, "PlayableVideoAdRewarded");
        Placement(P::OnPlayableVideoAdClickedEvent, "PlayableVideoAdClicked");
        Failure(P::OnPlayableVideoAdShowFailedEvent, "PlayableVideoAdShowFailed");
    }
    // The static events outlive the recorder, so a handler left behind would write through a
    // dangling pointer the next time its event is raised.
    ~ProviderEvents()
    {
        for (const auto& remove : m_remove)
        {
            remove();
        }
        // m_ids holds just the availability subscription, so front() is that id. Another id pushed
        // there would need a removal of its own.
        AdsProviderBase::OnRewardedVideoAvailabilityChangedEvent.Unsubscribe(m_ids.front());
    }

    // Tests compare the whole list, which catches an extra or reordered event as well as a missing
    // one.
    std::vector<std::string> names;

private:
    // Hides the event's type inside a closure, so that events with different signatures can share
    // one list of removals. The closure refers to the event itself, which works because the events
    // are static members.
    template <class Event, class Handler>
    void Add(Event& event, Handler handler)
    {
        const auto id = event.Subscribe(std::move(handler));
        m_remove.push_back([&event, id] { event.Unsubscribe(id); });
    }
    void Plain(Core::Events::HubEvent<>& event, const char* name)
    {
        Add(event, [this, name] { names.push_back(name); });
    }
    void Text(Core::Events::HubEvent<const std::string&>& event, const char* name)
    {
        Add(event, [this, name](const std::string& text) { names.push_back(std::string(name) + "(" + text + ")"); });
    }
    void Failure(Core::Events::HubEvent<int32_t, const std::string&>& event, const char* name)
    {
        // Code and text arrive as separate arguments and are joined with a comma, so 520 and
        // "offline" read as RewardedVideoAdShowFailed(520, offline).
        Add(event, [this, name](int32_t code, const std::string& text) {
            names.push_back(std::string(name) + "(" + std::to_string(code) + ", " + text + ")");
        });
    }
    void Placement(Core::Events::HubEvent<const AdPlacement&>& event, const char* name)
    {
        // Depends on AdPlacement::ToString, whose format the first test fixes, as in
        // RewardedVideoAdRewarded(double_xp : XP : 50).
        Add(event, [this, name](const AdPlacement& p) { names.push_back(std::string(name) + "(" + p.ToString() + ")"); });
    }

    std::vector<std::function<void()>> m_remove;
    std::vector<Core::Events::SubscriptionId> m_ids;
};

class AdsProviderTest : public AdsFixture
{
protected:
    // An adapter set up for those roles on an object of its own, listening.
    std::unique_ptr<AdsProviderIronSource> Adapter(bool interstitials, bool rewards, bool banners)
    {
        // The roles come first because Init chooses the SDK's ad units from them; a role dealt
        // afterwards would miss that call. OnEnable also goes by the roles when it subscribes.
        auto adapter = std::make_unique<AdsProviderIronSource>();
        adapter->DealInterstial(interstitials);
        adapter->DealRewards(rewards);
        adapter->DealBanners(banners);
        adapter->Init(Platform::SceneObject::Create("AdsManager"));
        adapter->OnEnable();
        return adapter;
    }
};

} // namespace

TEST_F(AdsProviderTest, APlacementReadsAsPlacementRewardAndAmount)
{
    const AdPlacement placement("swap_mission", "Coins", 25);
    EXPECT_EQ(placement.ToString(), "swap_mission : Coins : 25");
    EXPECT_EQ(placement.getPlacementName(), "swap_mission");
    EXPECT_EQ(placement.getRewardName(), "Coins");
    EXPECT_EQ(placement.getRewardAmount(), 25);
}

TEST_F(AdsProviderTest, ThePlainProviderHasNothingAndSaysSoToTheRoleItServes)
{
    // One recorder serves all the cases, which is why its names are cleared at the end of each
    // round.
    ProviderEvents events;
    struct Case
    {
        const char* role;
        // Pointers to members let one loop body try each pairing of a role with a show operation.
        void (AdsProviderBase::*deal)(bool);
        void (AdsProviderBase::*show)(const std::string&);
        std::string heard;
    };
    // The role decides which failure is raised, not the operation called: ShowRewardedVideo on a
    // provider with the playable role raises PlayableVideoAdShowFailed. The interstitial failure
    // packs code and text into one string, "0 : no provider", while the video failures pass them
    // apart.
    const Case cases[] = {
        {"interstitial", &AdsProviderBase::DealInterstial, &AdsProviderBase::ShowInterstitial,
         "InterstitialAdShowFailed(0 : no provider)"},
        {"rewarded", &AdsProviderBase::DealRewards, &AdsProviderBase::ShowRewardedVideo,
         "RewardedVideoAdShowFailed(0, no provider)"},
        {"playable, shown through the rewarded operation", &AdsProviderBase::DealPlayable,
         &AdsProviderBase::ShowRewardedVideo, "PlayableVideoAdShowFailed(0, no provider)"},
        {"playable", &AdsProviderBase::DealPlayable, &AdsProviderBase::ShowPlayableVideo,
         "PlayableVideoAdShowFailed(0, no provider)"},
    };
    for (const Case& c : cases)
    {
        AdsProviderBase provider;
        (provider.*c.deal)(true);
        // The plain provider has to start without a scene object, unlike the adapter, which is
        // given one.
        provider.Init(nullptr);
        provider.OnEnable();
        provider.LoadInterstitial();
        provider.LoadBanner();
        provider.SetConsent(true);
        provider.OnApplicationPause(true);
        EXPECT_TRUE(events.names.empty()) << c.role << ": loads, banners, consent and pause do nothing";
        EXPECT_FALSE(provider.IsInterstitialReady()) << c.role;
        EXPECT_FALSE(provider.IsInterstitialPlacementCapped("interstitial_gameover")) << c.role;
        EXPECT_FALSE(provider.IsRewardedVideoAvailable("one_last_chance")) << c.role;
        EXPECT_FALSE(provider.IsPlayableVideoAvailable("")) << c.role;
        (provider.*c.show)("p");
        EXPECT_EQ(events.names, std::vector<std::string>{c.heard}) << c.role;
        // The two codes must differ, or a role without a provider could not be told from a lost
        // connection by its code.
        EXPECT_NE(AdsProviderBase::NO_PROVIDER_ERROR_CODE, AdsManager::ERROR_CODE_NO_INTERNET);
        events.names.clear();
    }
}

TEST_F(AdsProviderTest, TheAdapterStartsTheSdkWithTheUnitsOfItsRolesAndTheBuildsKey)
{
    std::vector<std::string> lines;
    // Log lines gather over all the cases and are searched once, after the last Init.
    const uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel, const std::string& line) { lines.push_back(line); });
    struct Case
    {
        bool interstitials, rewards, banners;
        std::vector<MediationAdUnit> units;
    };
    // Units are compared as an ordered list: interstitial, rewarded video, banner. With no role
    // dealt the list is empty, yet the SDK is still started.
    const Case cases[] = {
        {true, true, true, {MediationAdUnit::Interstitial, MediationAdUnit::RewardedVideo, MediationAdUnit::Banner}},
        {false, true, true, {MediationAdUnit::RewardedVideo, MediationAdUnit::Banner}},
        {true, false, false, {MediationAdUnit::Interstitial}},
        {false, false, false, {}},
    };
    for (const Case& c : cases)
    {
        // A new network for each case starts the call counters afresh, so one Init is expected
        // each time and not a running total.
        UseNetwork(Platform::DefaultMediationProfile());
        Platform::SceneObject* parent = Platform::SceneObject::Create("AdsManager");
        AdsProviderIronSource adapter;
        adapter.DealInterstial(c.interstitials);
        adapter.DealRewards(c.rewards);
        adapter.DealBanners(c.banners);
        adapter.Init(parent);
        EXPECT_EQ(m_sdk->AdUnits(), c.units);
        EXPECT_EQ(m_sdk->CallCount("Init"), 1);
        EXPECT_EQ(m_sdk->AppKey(), Core::BuildConfig::MEDIATION_APP_KEY);
        EXPECT_TRUE(m_sdk->IsInitialised()) << "the build's key is a valid one";
        EXPECT_EQ(m_sdk->UserId(), Core::VendorId::get());
        EXPECT_TRUE(m_sdk->HasReceiver());
        // Consent() is an optional, so this asserts that no choice was passed on at all, which is
        // not the same as a refusal.
        EXPECT_FALSE(m_sdk->Consent()) << "consent follows later, through SetConsent";
    }
    // Removed before the loop, because a line logged during it would grow the vector being walked,
    // and before lines goes out of scope, because the lambda refers to it.
    Platform::Log::RemoveListener(listener);
    for (const std::string& line : lines)
    {
        EXPECT_EQ(line.find(Core::BuildConfig::MEDIATION_APP_KEY), std::string::npos) << "the app key in the log: " << line;
    }
}

TEST_F(AdsProviderTest, TheAdapterTurnsEachSdkCallbackIntoItsProviderEvent)
{
    std::unique_ptr<AdsProviderIronSource> listening = Adapter(true, true, true);
    AdsProviderIronSource& adapter = *listening;
    // Adapter() has already called OnEnable. If this second call subscribed again, each callback
    // would be heard twice and the one-element comparisons below would fail.
    adapter.OnEnable(); // listening once

    Platform::MediationCallbacks& sdk = m_sdk->Callbacks();
    // Shared by the failure cases to show what is passed on: a load failure keeps the text alone,
    // while an interstitial show failure becomes "524 : capped".
    const MediationError error{524, "capped"};
    const MediationPlacement placement{"double_xp", "XP", 50};
    struct Case
    {
        std::function<void()> raise;
        std::string heard;
    };
    // The lambdas refer to the locals above and can be called repeatedly, so the same table runs
    // once while listening and once disabled.
    const Case cases[] = {
        {[&] { sdk.interstitialReady.Invoke(); }, "InterstitialAdReady"},
        {[&] { sdk.interstitialLoadFailed.Invoke(error); }, "InterstitialAdLoadFailed(capped)"},
        {[&] { sdk.interstitialShowSucceeded.Invoke(); }, "InterstitialAdShowSucceeded"},
        {[&] { sdk.interstitialShowFailed.Invoke(error); }, "InterstitialAdShowFailed(524 : capped)"},
        {[&] { sdk.interstitialClicked.Invoke(); }, "InterstitialAdClicked"},
        {[&] { sdk.interstitialOpened.Invoke(); }, "InterstitialAdOpened"},
        {[&] { sdk.interstitialClosed.Invoke(); }, "InterstitialAdClosed()"},
        {[&] { sdk.bannerLoaded.Invoke(); }, "BannerAdLoaded"},
        {[&] { sdk.bannerLoadFailed.Invoke(error); }, "BannerAdLoadFailed(capped)"},
        {[&] { sdk.bannerClicked.Invoke(); }, "BannerAdClicked"},
        {[&] { sdk.bannerScreenPresented.Invoke(); }, "BannerAdScreenPresented"},
        {[&] { sdk.bannerScreenDismissed.Invoke(); }, "BannerAdScreenDismissed"},
        {[&] { sdk.bannerLeftApplication.Invoke(); }, "BannerAdLeftApplication"},
        {[&] { sdk.rewardedVideoOpened.Invoke(); }, "RewardedVideoAdOpened"},
        {[&] { sdk.rewardedVideoClosed.Invoke(); }, "RewardedVideoAdClosed"},
        {[&] { sdk.rewardedVideoAvailabilityChanged.Invoke(false); }, "RewardedVideoAvailabilityChanged(false)"},
        {[&] { sdk.rewardedVideoStarted.Invoke(); }, "RewardedVideoAdStarted"},
        {[&] { sdk.rewardedVideoEnded.Invoke(); }, "RewardedVideoAdEnded"},
        {[&] { sdk.rewardedVideoRewarded.Invoke(placement); }, "RewardedVideoAdRewarded(double_xp : XP : 50)"},
        {[&] { sdk.rewardedVideoShowFailed.Invoke(MediationError{520, "offline"}); }, "RewardedVideoAdShowFailed(520, offline)"},
        {[&] { sdk.rewardedVideoClicked.Invoke(placement); }, "RewardedVideoAdClicked(double_xp : XP : 50)"},
    };
    for (const Case& c : cases)
    {
        // A recorder for each case starts empty. Comparing with a one-element list also proves
        // that the callback raised no second event.
        ProviderEvents events;
        c.raise();
        EXPECT_EQ(events.names, std::vector<std::string>{c.heard});
    }

    // Disabled, it hears nothing.
    adapter.OnDisable();
    EXPECT_FALSE(adapter.IsListening());
    for (const Case& c : cases)
    {
        // The recorder is still subscribed here, so the silence comes from the adapter and not
        // from a lack of listeners.
        ProviderEvents events;
        c.raise();
        EXPECT_TRUE(events.names.empty()) << c.heard;
    }
}

TEST_F(AdsProviderTest, TheAdapterListensOnlyToTheRolesItServes)
{
    std::unique_ptr<AdsProviderIronSource> listening = Adapter(false, false, true);
    AdsProviderIronSource& adapter = *listening;
    Platform::MediationCallbacks& sdk = m_sdk->Callbacks();
    // Counting listeners shows that a role not served is never subscribed, as opposed to being
    // subscribed and filtered when its callback arrives.
    EXPECT_EQ(sdk.bannerLoaded.ListenerCount(), 1u);
    EXPECT_EQ(sdk.bannerLeftApplication.ListenerCount(), 1u);
    EXPECT_EQ(sdk.interstitialReady.ListenerCount(), 0u);
    EXPECT_EQ(sdk.rewardedVideoClosed.ListenerCount(), 0u);
    adapter.OnDisable();
    EXPECT_EQ(sdk.bannerLoaded.ListenerCount(), 0u);
}

TEST_F(AdsProviderTest, TheAdapterAsksTheSdkAndLoadsWhenNothingIsReady)
{
    Platform::MediationProfile profile = Platform::DefaultMediationProfile();
    // Must be in the profile before UseNetwork takes it. With this entry the SDK reports the
    // placement as capped for rewarded videos and interstitials alike.
    profile.caps["capped"] = Platform::MediationPlacementCap{0, 0.0f};
    UseNetwork(profile);
    std::unique_ptr<AdsProviderIronSource> listening = Adapter(true, true, true);
    AdsProviderIronSource& adapter = *listening;
    ProviderEvents events;
    // Drops the calls made while the adapter was set up, so the counts below start at zero.
    m_sdk->ClearCalls();

    // Nothing ready: the show becomes a load, and nothing is raised.
    adapter.ShowInterstitial("interstitial_gameover");
    EXPECT_EQ(m_sdk->CallCount("ShowInterstitial"), 0);
    EXPECT_EQ(m_sdk->CallCount("LoadInterstitial"), 1);
    // Time for the loads to finish. The rewarded availability is in the expected list although
    // nothing in this test asks for it.
    Seconds(1.1);
    EXPECT_EQ(events.names, (std::vector<std::string>{"RewardedVideoAvailabilityChanged(true)", "InterstitialAdReady"}));
    // The same readiness test seen from the other side: with an interstitial ready, the load is
    // not passed on and the count stays at 1.
    adapter.LoadInterstitial();
    EXPECT_EQ(m_sdk->CallCount("LoadInterstitial"), 1) << "one is ready: no load";
    adapter.ShowInterstitial("interstitial_gameover");
    EXPECT_EQ(m_sdk->CallCount("ShowInterstitial"), 1);
    EXPECT_EQ(m_sdk->AdOnScreenPlacement(), "interstitial_gameover");
    Seconds(4.0);

    // Rewarded availability: a named placement the SDK caps is not available; an empty one
    // skips the capping test.
    m_sdk->ClearCalls();
    EXPECT_FALSE(adapter.IsRewardedVideoAvailable("capped"));
    EXPECT_TRUE(adapter.IsRewardedVideoAvailable("swap_mission"));
    // One capping call for each named placement. The count staying at 2 after the empty name shows
    // that the SDK was not asked, and not merely that it said no.
    EXPECT_EQ(m_sdk->CallCount("IsRewardedVideoPlacementCapped"), 2);
    EXPECT_TRUE(adapter.IsRewardedVideoAvailable(""));
    EXPECT_EQ(m_sdk->CallCount("IsRewardedVideoPlacementCapped"), 2);
    EXPECT_TRUE(adapter.IsInterstitialPlacementCapped("capped"));

    // The position is kept for later loads; the banner up stays where it is.
    EXPECT_EQ(adapter.GetBannerPosition(), Platform::MediationBannerPosition::Top);
    adapter.SetBannerPosition(AdsBannerPosition::BOTTOM);
    adapter.LoadBanner();
    Seconds(1.1);
    // The next check dereferences Banner(), so the test stops here when no banner is up.
    ASSERT_TRUE(m_sdk->IsBannerShowing());
    EXPECT_EQ(m_sdk->Banner()->Position(), Platform::MediationBannerPosition::Bottom);
    adapter.SetBannerPosition(AdsBannerPosition::TOP);
    EXPECT_EQ(m_sdk->Banner()->Position(), Platform::MediationBannerPosition::Bottom);
    adapter.DestroyBanner();
    EXPECT_FALSE(m_sdk->IsBannerShowing());

    adapter.SetConsent(false);
    // Compared as an optional, so that a refusal passed on is told from a choice never passed on.
    EXPECT_EQ(m_sdk->Consent(), std::optional<bool>(false));
    adapter.OnApplicationPause(true);
    EXPECT_TRUE(m_sdk->IsPaused());
    adapter.OnApplicationPause(false);
    EXPECT_FALSE(m_sdk->IsPaused());
}
