/*
 * Drives a simulated ad network frame by frame and checks which callbacks arrive, in what order
 * and at what time on the network's own clock. A test starts the network with a profile, makes
 * requests, lets time pass in steps of 0.1 s and compares the recorded callback names with a list.
 * Requests do not answer inside the call; answers come from later frames, and these need a
 * receiver attached to a scene object. The recorder subscribes before the network is initialised
 * so that early callbacks are caught, and it refers to the network, so it is released first on
 * teardown.
 */
#include "platform/SimulatedMediationSdk.h"

#include "platform/ui/UIFixture.h"

#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// Eight lowercase hexadecimal digits, the form that the key test below finds accepted.
constexpr const char* KEY = "0123abcd";
using Step = MediationAdStep;

// Every callback of the SDK as "name" or "name(argument)", with the network's clock when it came.
class Recorder
{
public:
    struct Entry
    {
        std::string what;
        double at = 0.0;
    };

    // The listeners capture this and are not removed, so the recorder has to stay at one address
    // and the SDK must not fire once the recorder is gone.
    explicit Recorder(SimulatedMediationSdk& sdk) : m_sdk(sdk)
    {
        MediationCallbacks& c = sdk.Callbacks();
        Plain(c.interstitialReady, "interstitialReady");
        Error(c.interstitialLoadFailed, "interstitialLoadFailed");
        Plain(c.interstitialShowSucceeded, "interstitialShowSucceeded");
        Error(c.interstitialShowFailed, "interstitialShowFailed");
        Plain(c.interstitialClicked, "interstitialClicked");
        Plain(c.interstitialOpened, "interstitialOpened");
        Plain(c.interstitialClosed, "interstitialClosed");
        Plain(c.bannerLoaded, "bannerLoaded");
        Error(c.bannerLoadFailed, "bannerLoadFailed");
        Plain(c.bannerClicked, "bannerClicked");
        Plain(c.bannerScreenPresented, "bannerScreenPresented");
        Plain(c.bannerScreenDismissed, "bannerScreenDismissed");
        Plain(c.bannerLeftApplication, "bannerLeftApplication");
        Plain(c.rewardedVideoOpened, "rewardedVideoOpened");
        Plain(c.rewardedVideoClosed, "rewardedVideoClosed");
        // The one callback with a bool argument, so it formats its own entry: "availability(true)"
        // or "availability(false)".
        c.rewardedVideoAvailabilityChanged.AddListener(
            [this](bool available) { Add(std::string("availability(") + (available ? "true" : "false") + ")"); });
        Plain(c.rewardedVideoStarted, "rewardedVideoStarted");
        Plain(c.rewardedVideoEnded, "rewardedVideoEnded");
        Placement(c.rewardedVideoRewarded, "rewardedVideoRewarded");
        Error(c.rewardedVideoShowFailed, "rewardedVideoShowFailed");
        Placement(c.rewardedVideoClicked, "rewardedVideoClicked");
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Entry& entry : m_entries)
        {
            names.push_back(entry.what);
        }
        return names;
    }
    // The clock of the first callback of that name, or -1.
    double At(const std::string& what) const
    {
        // Returns the first match, so a test that times a later show calls Clear beforehand. The
        // name includes any argument, as in "interstitialLoadFailed(509)". The clock starts at 0,
        // so -1 cannot be mistaken for a real time.
        for (const Entry& entry : m_entries)
        {
            if (entry.what == what)
            {
                return entry.at;
            }
        }
        return -1.0;
    }
    size_t Count() const { return m_entries.size(); }
    void Clear() { m_entries.clear(); }

private:
    // The time is read while the callback runs, so it is the moment of delivery and not of the
    // request.
    void Add(std::string what) { m_entries.push_back({std::move(what), m_sdk.Clock()}); }
    void Plain(UIEvent<>& event, const char* name)
    {
        // The lambda keeps the pointer, not a copy of the text. That works because the constructor
        // passes string literals, which live as long as the program.
        event.AddListener([this, name] { Add(name); });
    }
    void Error(UIEvent<const MediationError&>& event, const char* name)
    {
        // Records the code and drops the message: code 509 becomes "interstitialLoadFailed(509)".
        event.AddListener([this, name](const MediationError& e) { Add(std::string(name) + "(" + std::to_string(e.code) + ")"); });
    }
    void Placement(UIEvent<const MediationPlacement&>& event, const char* name)
    {
        // Joins placement, reward name and amount with spaces, for example
        // "rewardedVideoRewarded(swap_mission Reward 1)".
        event.AddListener([this, name](const MediationPlacement& p) {
            Add(std::string(name) + "(" + p.placementName + " " + p.rewardName + " " + std::to_string(p.rewardAmount) + ")");
        });
    }

    SimulatedMediationSdk& m_sdk;
    std::vector<Entry> m_entries;
};

// A network with a receiver on a scene object, driven by the loop, on the fixture's screen.
class SimulatedMediationSdkTest : public UIFixture
{
protected:
    // The order matters: the recorder subscribes first, the receiver lets the loop drive the
    // network, and Init comes last because it sets the rewarded video loading by itself. Tests
    // that start more than once reset the engine in between, which keeps the earlier receiver out
    // of the new run.
    void Start(MediationProfile profile = DefaultMediationProfile(),
               std::vector<MediationAdUnit> units = {MediationAdUnit::Interstitial, MediationAdUnit::RewardedVideo,
                                                     MediationAdUnit::Banner})
    {
        m_sdk = std::make_unique<SimulatedMediationSdk>(std::move(profile));
        m_recorder = std::make_unique<Recorder>(*m_sdk);
        m_sdk->AttachReceiver(*SceneObject::Create("Ads"));
        m_sdk->Init(KEY, units);
    }
    // The recorder holds a reference to the SDK and therefore goes first. Both are gone before the
    // base fixture tears down the scene.
    void TearDown() override
    {
        m_recorder.reset();
        m_sdk.reset();
        UIFixture::TearDown();
    }

    // Frames of 0.1 s (the network's clock follows the loop's unscaled time).
    void Seconds(double seconds) { Frames(static_cast<int>(std::lround(seconds * 10.0)), 0.1); }

    // The screen point at the centre of an element.
    static glm::vec2 Centre(const RectTransform& rect)
    {
        // Corners 0 and 2 are diagonally opposite, so their midpoint is the centre.
        const auto corners = rect.WorldCorners();
        return (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
    }
    void TapOn(const Component* component)
    {
        // A fatal assertion leaves this helper but not the calling test, which carries on without
        // the tap.
        ASSERT_NE(component, nullptr);
        const RectTransform* rect = component->GetComponent<RectTransform>();
        ASSERT_NE(rect, nullptr);
        // Layout has to be brought up to date first, or the corners of a freshly created panel
        // could be stale and the tap would miss.
        Canvas::UpdateAll();
        const glm::vec2 at = Centre(*rect);
        // Confirms that nothing covers the target; otherwise the tap would land on something else
        // and the missing callback would be hard to explain.
        EXPECT_EQ(EventSystem::RaycastObject(at), component->Object()) << "the front-most target there";
        Tap(at.x, at.y);
    }

    std::unique_ptr<SimulatedMediationSdk> m_sdk;
    std::unique_ptr<Recorder> m_recorder;
};

// The default profile with its rewarded script replaced, so a test varies the steps of the video
// and nothing else.
MediationProfile Scripted(std::vector<MediationScriptStep> rewarded)
{
    MediationProfile profile = DefaultMediationProfile();
    profile.rewardedScript = std::move(rewarded);
    return profile;
}

} // namespace

TEST_F(SimulatedMediationSdkTest, StartsOnlyWithAValidKeyAndNeverLogsIt)
{
    std::vector<std::string> lines;
    // Registered before any SDK exists so that lines written during Init are caught too. It
    // captures a local vector by reference and has to be removed before the test returns.
    const uint64_t listener = Log::AddListener([&](LogLevel, const std::string& line) { lines.push_back(line); });
    struct Case
    {
        const char* key;
        bool valid;
    };
    // The refused keys each break one part of the accepted form, among them upper case, seven
    // characters, nine characters and the non-hexadecimal letter g.
    const Case cases[] = {{"0123abcd", true}, {"0123ABCD", false}, {"0123abc", false},
                          {"0123abcde", false}, {"0123abcg", false}, {"", false}};
    for (const Case& c : cases)
    {
        SimulatedMediationSdk sdk;
        Recorder recorder(sdk);
        sdk.AttachReceiver(*SceneObject::Create("Ads"));
        sdk.Init(c.key, {MediationAdUnit::Interstitial});
        EXPECT_EQ(sdk.IsInitialised(), c.valid) << c.key;
        // Loading is tried after a refused start as well: it must answer with failure 508 through
        // the callback rather than stay silent.
        sdk.LoadInterstitial();
        EXPECT_EQ(recorder.Count(), 0u) << "nothing is delivered inside the call";
        Frames(70);
        EXPECT_EQ(recorder.Names(), std::vector<std::string>{c.valid ? "interstitialReady" : "interstitialLoadFailed(508)"})
            << c.key;
    }
    Log::RemoveListener(listener);
    for (const std::string& line : lines)
    {
        // The accepted key is also the beginning of the nine-character one, so this search covers
        // logging of that refused key too.
        EXPECT_EQ(line.find("0123abcd"), std::string::npos) << line;
    }
}

TEST_F(SimulatedMediationSdkTest, NothingIsDeliveredWithoutAReceiverAndTheClockStandsStill)
{
    SimulatedMediationSdk sdk;
    Recorder recorder(sdk);
    sdk.Init(KEY, {MediationAdUnit::Interstitial, MediationAdUnit::RewardedVideo});
    sdk.LoadInterstitial();
    // The receiver is what advances the network, so without one even 300 frames leave its clock at
    // 0.
    Frames(300);
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(sdk.Clock(), 0.0);

    sdk.AttachReceiver(*SceneObject::Create("Ads"));
    Frames(70);
    // Requests made before the receiver existed were kept, not dropped. Both answers arrive now,
    // including that of the rewarded video, which the test never asked to load.
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"availability(true)", "interstitialReady"}));
    sdk.Init(KEY, {});
    EXPECT_EQ(sdk.AdUnits().size(), 2u) << "a second start changes nothing";
}

TEST_F(SimulatedMediationSdkTest, InterstitialPlaysItsScriptAndIsReadyOnlyUntilShown)
{
    Start();
    EXPECT_FALSE(m_sdk->IsInterstitialReady());
    m_sdk->LoadInterstitial();
    // The second call is ignored while the first is loading, so one ready callback is expected,
    // though CallCount below still counts both.
    m_sdk->LoadInterstitial(); // one load at a time
    Seconds(0.9);
    EXPECT_FALSE(m_sdk->IsInterstitialReady()) << "a load takes about a second";
    Seconds(0.2);
    ASSERT_TRUE(m_sdk->IsInterstitialReady());
    // Callbacks land on frame boundaries, so the tolerance is one 0.1 s frame plus a little for
    // rounding.
    EXPECT_NEAR(m_recorder->At("interstitialReady"), 1.0, 0.11);

    m_recorder->Clear();
    // The clock keeps running from the load, so the script's times are measured relative to this
    // moment.
    const double shownAt = m_sdk->Clock();
    m_sdk->ShowInterstitial("interstitial_gameover");
    EXPECT_FALSE(m_sdk->IsInterstitialReady()) << "readiness goes with the show";
    EXPECT_TRUE(m_sdk->IsAdOnScreen());
    EXPECT_EQ(m_recorder->Count(), 0u);
    Seconds(1.0);
    ASSERT_NE(m_sdk->Panel(), nullptr) << "the card is up once the ad opened";
    // The ad closes 3.2 s after the show, so 2.2 s remain at this point and the text rounds up to
    // 3.
    EXPECT_EQ(m_sdk->Panel()->Countdown(), "Closes in 3 s");
    Seconds(3.0);
    EXPECT_EQ(m_recorder->Names(),
              (std::vector<std::string>{"interstitialOpened", "interstitialShowSucceeded", "interstitialClosed"}));
    EXPECT_NEAR(m_recorder->At("interstitialOpened") - shownAt, 0.2, 0.11);
    // Opened at 0.2 s and closed at 3.2 s: the card stays up for 3 s.
    EXPECT_NEAR(m_recorder->At("interstitialClosed") - shownAt, 3.2, 0.11);
    EXPECT_FALSE(m_sdk->IsAdOnScreen());
    EXPECT_EQ(m_sdk->Panel(), nullptr);
    EXPECT_FALSE(m_sdk->IsInterstitialReady()) << "true again only after the next load";
    EXPECT_EQ(m_sdk->CallCount("ShowInterstitial"), 1);
    EXPECT_EQ(m_sdk->CallCount("LoadInterstitial"), 2);
}

TEST_F(SimulatedMediationSdkTest, ShowsThatCannotStartFailWithTheNetworksCodes)
{
    struct Case
    {
        const char* what;
        bool rewarded;
        bool load;
        bool offline;
        bool capped;
        bool adOnScreen;
        bool failNext;
        int code;
    };
    // The flags follow the field order: rewarded, load, offline, capped, adOnScreen, failNext.
    // Among the rows with nothing loaded, being offline changes the answer from 509 to 520, so the
    // missing connection takes precedence.
    const Case cases[] = {
        {"interstitial: nothing loaded", false, false, false, false, false, false, 509},
        {"interstitial: nothing loaded, no internet", false, false, true, false, false, false, 520},
        {"interstitial: capped placement", false, true, false, true, false, false, 524},
        {"interstitial: another ad on screen", false, true, false, false, true, false, 526},
        {"interstitial: the show itself fails", false, true, false, false, false, true, 510},
        {"rewarded: nothing available", true, false, false, false, false, false, 509},
        {"rewarded: nothing available, no internet", true, false, true, false, false, false, 520},
        {"rewarded: capped placement", true, true, false, true, false, false, 524},
        {"rewarded: another ad on screen", true, true, false, false, true, false, 526},
        {"rewarded: the show itself fails", true, true, false, false, false, true, 510},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row starts afresh, because the offline rows override reachability and the earlier
        // receiver lives in the scene; neither may carry over to the next row.
        Platform::Engine::Get().Reset();
        App::ResetForTesting();
        MediationProfile profile = DefaultMediationProfile();
        // A limit of zero shows makes the placement capped from the start, with no show needed to
        // use it up.
        profile.caps["capped"] = MediationPlacementCap{0, 0.0f};
        Start(profile, {MediationAdUnit::Interstitial, MediationAdUnit::RewardedVideo});
        if (c.load)
        {
            // Only the interstitial needs a load call. The rewarded video loads after Init, so
            // both are ready after 1.1 s.
            m_sdk->LoadInterstitial();
            Seconds(1.1);
            ASSERT_TRUE(m_sdk->IsInterstitialReady());
            ASSERT_TRUE(m_sdk->IsRewardedVideoAvailable());
        }
        if (c.adOnScreen)
        {
            // The blocking ad is of the other kind, so the one under test stays loaded and the ad
            // on screen is the sole reason for its failure.
            c.rewarded ? m_sdk->ShowInterstitial("other") : m_sdk->ShowRewardedVideo("other");
        }
        if (c.offline)
        {
            App::OverrideReachability(NetworkReachability::NotReachable);
        }
        if (c.failNext)
        {
            m_sdk->FailNextShow({510, "broken"});
        }
        // Drops the callbacks of the setup, so that what follows belongs to the failing show or to
        // the other ad.
        m_recorder->Clear();
        const std::string placement = c.capped ? "capped" : "p";
        c.rewarded ? m_sdk->ShowRewardedVideo(placement) : m_sdk->ShowInterstitial(placement);
        EXPECT_EQ(m_recorder->Count(), 0u) << "a failure is never reported inside the call";
        Frames(1);
        const std::string failed = std::string(c.rewarded ? "rewardedVideoShowFailed(" : "interstitialShowFailed(") +
                                   std::to_string(c.code) + ")";
        ASSERT_FALSE(m_recorder->Names().empty());
        // Compares the last entry instead of the whole list, since the other ad's own callbacks
        // may come before the failure.
        EXPECT_EQ(m_recorder->Names().back(), failed);
        // A failed show must not leave an ad up; rows that put another ad on screen are exempt.
        EXPECT_FALSE(m_sdk->IsAdOnScreen() && !c.adOnScreen);
    }
}

TEST_F(SimulatedMediationSdkTest, RewardedVideosLoadByThemselvesAndPlayTheirScript)
{
    struct Case
    {
        const char* what;
        std::vector<MediationScriptStep> script;
        std::vector<std::string> callbacks;
    };
    const std::string rewarded = "rewardedVideoRewarded(swap_mission Reward 1)";
    // Each time in a script is a delay after the previous step. In the second row the reward's 0.5
    // is smaller than the close's 1.0, yet it comes later, at 0.1 + 1.0 + 0.5 = 1.6 s. The
    // expected lists end with availability(true) because the next video loads once the show is
    // over.
    const Case cases[] = {
        {"the default: opened, started, ended, rewarded, closed",
         DefaultMediationProfile().rewardedScript,
         {"availability(false)", "rewardedVideoOpened", "rewardedVideoStarted", "rewardedVideoEnded", rewarded,
          "rewardedVideoClosed", "availability(true)"}},
        {"a reward after the close",
         {{Step::Opened, 0.1f}, {Step::Closed, 1.0f}, {Step::Rewarded, 0.5f}},
         {"availability(false)", "rewardedVideoOpened", "rewardedVideoClosed", rewarded, "availability(true)"}},
        {"no reward, a click",
         {{Step::Opened, 0.1f}, {Step::Clicked, 0.5f}, {Step::Closed, 0.5f}},
         {"availability(false)", "rewardedVideoOpened", "rewardedVideoClicked(swap_mission Reward 1)",
          "rewardedVideoClosed", "availability(true)"}},
        {"a script without its close closes at its end",
         {{Step::Opened, 0.1f}, {Step::Rewarded, 1.0f}},
         {"availability(false)", "rewardedVideoOpened", rewarded, "rewardedVideoClosed", "availability(true)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Platform::Engine::Get().Reset();
        Start(Scripted(c.script), {MediationAdUnit::RewardedVideo});
        EXPECT_FALSE(m_sdk->IsRewardedVideoAvailable());
        Seconds(1.1);
        ASSERT_TRUE(m_sdk->IsRewardedVideoAvailable()) << "loaded by itself after the start";
        m_recorder->Clear();
        m_sdk->ShowRewardedVideo("swap_mission");
        EXPECT_FALSE(m_sdk->IsRewardedVideoAvailable());
        // Has to outlast the longest script, the default one, plus the load that follows it.
        Seconds(15.0);
        EXPECT_EQ(m_recorder->Names(), c.callbacks);
        EXPECT_TRUE(m_sdk->IsRewardedVideoAvailable()) << "loaded again after the show";
    }
}

TEST_F(SimulatedMediationSdkTest, TheViewerClosesEarlyWithoutTheRewardAndTapsTheCard)
{
    struct Case
    {
        const char* what;
        int how; // 0 the close button, 1 the back key, 2 CloseAd
    };
    // The three ways of closing share one expected list: the click was already reported and stays,
    // while the ended and rewarded steps still ahead must not come.
    for (const Case& c : {Case{"close button", 0}, Case{"back key", 1}, Case{"closed by the viewer", 2}})
    {
        SCOPED_TRACE(c.what);
        Platform::Engine::Get().Reset();
        // The taps go through the event system, so its state is reset along with the scene for
        // each way of closing.
        EventSystem::ResetForTesting();
        Start();
        Seconds(1.1);
        m_recorder->Clear();
        m_sdk->ShowRewardedVideo("one_last_chance");
        Seconds(1.0);
        MediationAdPanel* panel = m_sdk->Panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Countdown(), "Reward in 8 s");
        // Tapping the action reports a click but leaves the ad open, so it can still be closed
        // afterwards.
        TapOn(panel->ActionButton());
        if (c.how == 0)
        {
            TapOn(panel->CloseButton());
        }
        else if (c.how == 1)
        {
            Input::QueueKeyDown(Key::Escape);
            // A frame has to run between press and release so that the press is processed while
            // the ad is up.
            Frames(1);
            Input::QueueKeyUp(Key::Escape);
        }
        else
        {
            m_sdk->CloseAd();
        }
        // Longer than the rest of the script. Had closing failed to cancel the pending steps, the
        // reward would appear in this time.
        Seconds(12.0);
        EXPECT_EQ(m_recorder->Names(),
                  (std::vector<std::string>{"availability(false)", "rewardedVideoOpened", "rewardedVideoStarted",
                                            "rewardedVideoClicked(one_last_chance Reward 1)", "rewardedVideoClosed",
                                            "availability(true)"}));
        EXPECT_FALSE(m_sdk->IsAdOnScreen());
        EXPECT_EQ(m_sdk->Panel(), nullptr);
    }
}

TEST_F(SimulatedMediationSdkTest, PlacementsAreCappedWithinTheirPeriod)
{
    MediationProfile profile = DefaultMediationProfile();
    // Two shows within any 60 s.
    profile.caps["interstitial_gameover"] = MediationPlacementCap{2, 60.0f};
    // A period of 0 never expires, so one show uses the placement up for good.
    profile.caps[SimulatedMediationSdk::DEFAULT_REWARDED_PLACEMENT] = MediationPlacementCap{1, 0.0f};
    Start(profile);
    // One round takes 5.1 s: 1.1 to load and 4.0 for the show to finish. The first show thus
    // starts at 1.1 s and the second at 6.2 s.
    const auto showInterstitial = [this] {
        m_sdk->LoadInterstitial();
        Seconds(1.1);
        m_sdk->ShowInterstitial("interstitial_gameover");
        Seconds(4.0);
    };
    EXPECT_FALSE(m_sdk->IsInterstitialPlacementCapped("interstitial_gameover"));
    showInterstitial();
    EXPECT_FALSE(m_sdk->IsInterstitialPlacementCapped("interstitial_gameover"));
    showInterstitial();
    EXPECT_TRUE(m_sdk->IsInterstitialPlacementCapped("interstitial_gameover"));
    EXPECT_FALSE(m_sdk->IsInterstitialPlacementCapped("other")) << "capping is per placement";
    // Moves the clock from 10.2 to 62.2 s. The first show, started at 1.1 s, left the 60 s window
    // at about 61.1 s; the second is still inside, which leaves one of the two allowed shows.
    Seconds(52.0);
    EXPECT_FALSE(m_sdk->IsInterstitialPlacementCapped("interstitial_gameover")) << "the first show left the period";

    // An empty placement is the default one; its cap lasts the run.
    EXPECT_FALSE(m_sdk->IsRewardedVideoPlacementCapped(""));
    m_sdk->ShowRewardedVideo("");
    Seconds(12.0);
    EXPECT_TRUE(m_sdk->IsRewardedVideoPlacementCapped(""));
    EXPECT_TRUE(m_sdk->IsRewardedVideoPlacementCapped(SimulatedMediationSdk::DEFAULT_REWARDED_PLACEMENT));
    // Ten minutes without a change tell a lasting cap from one with a merely long period.
    Seconds(600.0);
    EXPECT_TRUE(m_sdk->IsRewardedVideoPlacementCapped(""));
}

TEST_F(SimulatedMediationSdkTest, OneBannerAtATimeAtItsPosition)
{
    Start(DefaultMediationProfile(), {MediationAdUnit::Banner});
    m_sdk->LoadBanner(MediationBannerSize::Banner, MediationBannerPosition::Top);
    Seconds(0.5);
    EXPECT_TRUE(m_sdk->IsBannerLoading());
    // A second load while the first still loads replaces it: one callback, one strip.
    m_sdk->LoadBanner(MediationBannerSize::Banner, MediationBannerPosition::Bottom);
    // The first load would have finished about 0.5 s into this wait, so the single bannerLoaded
    // shows that it was cancelled and not just overtaken.
    Seconds(1.2);
    EXPECT_EQ(m_recorder->Names(), std::vector<std::string>{"bannerLoaded"});
    ASSERT_TRUE(m_sdk->IsBannerShowing());
    EXPECT_EQ(m_sdk->Banner()->Position(), MediationBannerPosition::Bottom);
    Canvas::UpdateAll();
    const auto corners = m_sdk->Banner()->ClickArea()->GetComponent<RectTransform>()->WorldCorners();
    EXPECT_NEAR(corners[0].y, 0.0f, 0.5f) << "the strip sits on the bottom edge";
    EXPECT_NEAR(corners[0].x, 0.0f, 0.5f);
    EXPECT_NEAR(corners[2].x, static_cast<float>(WIDTH), 0.5f) << "across the whole width";

    // A load while one is up replaces it: never two.
    m_sdk->LoadBanner(MediationBannerSize::Banner, MediationBannerPosition::Top);
    // The old strip goes at the call itself, not when its replacement is ready, so there is a gap
    // of about a second without a banner.
    EXPECT_FALSE(m_sdk->IsBannerShowing());
    Seconds(1.1);
    // Searches the whole scene, because a leftover strip would not show through the SDK's own
    // Banner pointer.
    EXPECT_EQ(Engine::Get().FindComponentsOfType<MediationBannerStrip>().size(), 1u);
    EXPECT_EQ(m_sdk->Banner()->Position(), MediationBannerPosition::Top);

    // A tap on the strip: clicked, the landing view presented, then dismissed.
    m_recorder->Clear();
    TapOn(m_sdk->Banner()->ClickArea());
    // Covers both the presenting and the dismissal of the landing view, which follow the tap by
    // themselves.
    Seconds(1.6);
    EXPECT_EQ(m_recorder->Names(),
              (std::vector<std::string>{"bannerClicked", "bannerScreenPresented", "bannerScreenDismissed"}));

    // Destroying removes the strip and a load in flight.
    m_recorder->Clear();
    m_sdk->DestroyBanner();
    EXPECT_FALSE(m_sdk->IsBannerShowing());
    m_sdk->LoadBanner(MediationBannerSize::Banner, MediationBannerPosition::Top);
    // Destroying while the load is pending must cancel it; the 2 s that follow would be ample for
    // a one-second load to deliver.
    m_sdk->DestroyBanner();
    Seconds(2.0);
    EXPECT_EQ(m_recorder->Count(), 0u);
    EXPECT_TRUE(Engine::Get().FindComponentsOfType<MediationBannerStrip>().empty());
}

TEST_F(SimulatedMediationSdkTest, ProfilesWithoutFillOfflineLoadsAndPause)
{
    // An unknown name gives an empty result rather than falling back to the default profile.
    ASSERT_FALSE(NamedMediationProfile("everything"));
    for (const std::string& name : MediationProfileNames())
    {
        ASSERT_TRUE(NamedMediationProfile(name)) << name;
        EXPECT_EQ(NamedMediationProfile(name)->name, name);
    }

    Start(*NamedMediationProfile("nofill"));
    m_sdk->LoadInterstitial();
    m_sdk->LoadBanner(MediationBannerSize::Banner, MediationBannerPosition::Bottom);
    // One failure each in 30 s shows that interstitial and banner loads are not retried. The
    // rewarded video adds no entry, since its availability stays false and the callback reports
    // changes.
    Seconds(30.0);
    EXPECT_EQ(m_recorder->Names(), (std::vector<std::string>{"interstitialLoadFailed(509)", "bannerLoadFailed(509)"}));
    EXPECT_FALSE(m_sdk->IsRewardedVideoAvailable()) << "and no rewarded video, retried as it may be";

    // Removes the first network's receiver from the scene before a second network starts.
    Platform::Engine::Get().Reset();
    Start();
    App::OverrideReachability(NetworkReachability::NotReachable);
    m_sdk->LoadInterstitial();
    Seconds(1.1);
    EXPECT_EQ(m_recorder->Names(), std::vector<std::string>{"interstitialLoadFailed(520)"});
    // Lifted here so that the pause part below loads with a connection again.
    App::ClearReachabilityOverride();

    // Paused, the network's clock stops: the load completes a second after the resume.
    m_recorder->Clear();
    // The SDK is told directly, so the loop keeps running frames while the network alone stands
    // still.
    m_sdk->OnApplicationPause(true);
    m_sdk->LoadInterstitial();
    // Five times the usual load time: silence here shows that paused time does not count towards
    // the load.
    Seconds(5.0);
    EXPECT_EQ(m_recorder->Count(), 0u);
    m_sdk->OnApplicationPause(false);
    Seconds(1.1);
    EXPECT_EQ(m_recorder->Names(), std::vector<std::string>{"interstitialReady"});
}
