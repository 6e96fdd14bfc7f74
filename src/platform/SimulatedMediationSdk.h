#pragma once

#include "platform/Component.h"
#include "platform/MediationAdPanel.h"
#include "platform/MediationSdk.h"
#include "platform/Random.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Platform
{

class MediationReceiver;

// What happens while a full-screen ad is on screen, one step after another.
enum class MediationAdStep
{
    Opened,        // the ad covers the screen
    ShowSucceeded, // interstitials only
    Started,       // rewarded videos only: playback started
    Ended,         // rewarded videos only: playback ended
    Rewarded,      // rewarded videos only: the reward is earned
    Clicked,       // the viewer tapped the ad
    Closed,        // the ad is gone
};

struct MediationScriptStep
{
    MediationAdStep step = MediationAdStep::Opened;
    // Seconds after the step before it (after the show call for the first).
    float delay = 0.0f;
};

// At most maxShows shows of a placement within periodSeconds (0: within the whole run).
struct MediationPlacementCap
{
    int32_t maxShows = 0;
    float periodSeconds = 0.0f;
};

// How the simulated network behaves. Times are seconds of the loop's unscaled clock while the
// network is not paused; chances are drawn from a generator seeded with `seed`, so a profile
// plays the same way every run.
struct MediationProfile
{
    std::string name = "default";
    float interstitialLoadSeconds = 1.0f;
    float rewardedLoadSeconds = 1.0f;
    float bannerLoadSeconds = 1.0f;
    // Chance that a load finds an ad: 1 always, 0 never.
    float fillRate = 1.0f;
    // Chance that the show of a loaded ad fails (the ad is used up).
    float showFailureRate = 0.0f;
    // After a rewarded load found nothing the network tries again this much later.
    float rewardedRetrySeconds = 10.0f;
    // A script without a Closed step gets one at its end.
    std::vector<MediationScriptStep> interstitialScript;
    std::vector<MediationScriptStep> rewardedScript;
    // What a rewarded video pays, as the network's dashboard says.
    std::string rewardName = "Reward";
    int32_t rewardAmount = 1;
    // By placement name.
    std::map<std::string, MediationPlacementCap> caps;
    // How long the full-screen view a banner click opens stays.
    float bannerLandingSeconds = 1.5f;
    int32_t seed = 1;
};

// Fills after about a second; interstitials of three seconds; rewarded videos of eight seconds
// that pay (opened, started, ended, rewarded, closed).
MediationProfile DefaultMediationProfile();
// "default", "nofill" (no load ever fills), "slow" (eight seconds to fill, long ads), "flaky"
// (half the loads fill, a quarter of the shows fail, rewards come after the close); nothing for
// another name.
std::optional<MediationProfile> NamedMediationProfile(const std::string& name);
std::vector<std::string> MediationProfileNames();

// An ad network without a network: loads complete or fail after the profile's latency, a show
// plays the profile's script, and what is on screen is drawn with the UI toolkit (a full-screen
// card, a banner strip), headless or in the window alike. It behaves as a real network does:
//   - nothing happens before Init with a valid app key (8 lower-case hexadecimal digits) and the
//     unit in question; loads and shows then fail with ERROR_NOT_INITIALISED;
//   - callbacks go through the receiver attached with AttachReceiver, which delivers them
//     from its per-frame hook, never inside the call that caused them; a callback queued while
//     the receiver delivers waits for the next frame; without a receiver nothing is delivered
//     and the network's clock stands still;
//   - an interstitial is ready after a load that filled and stops being ready when shown;
//     rewarded videos load by themselves after Init and again after each show, and report
//     each change of availability;
//   - a show of nothing ready fails with ERROR_NO_INTERNET while the platform reports no
//     internet, ERROR_NO_FILL otherwise; a capped placement fails with ERROR_CAPPED, a show
//     while an ad is on screen with ERROR_AD_ON_SCREEN; loads finishing without internet fail
//     with ERROR_NO_INTERNET;
//   - one banner at a time: a load while one is up or loading replaces it;
//   - while paused (OnApplicationPause(true)) its clock stops.
// The viewer closes a full-screen ad early with the back key or the card's close button: the
// steps still to come are dropped (a rewarded video closed early pays nothing). The action
// button and the banner strip are clicks.
//
// Every call of the SDK interface is counted by name ("LoadInterstitial", ...) for tests.
// The app key is kept for the check and for tests; it is never logged.
class SimulatedMediationSdk : public MediationSdk
{
public:
    static constexpr const char* DEFAULT_INTERSTITIAL_PLACEMENT = "DefaultInterstitial";
    static constexpr const char* DEFAULT_REWARDED_PLACEMENT = "DefaultRewardedVideo";

    explicit SimulatedMediationSdk(MediationProfile profile = DefaultMediationProfile(), MediationAdStyle style = {});
    ~SimulatedMediationSdk() override;
    SimulatedMediationSdk(const SimulatedMediationSdk&) = delete;
    SimulatedMediationSdk& operator=(const SimulatedMediationSdk&) = delete;

    // The SDK interface.
    void SetUserId(const std::string& userId) override;
    void AttachReceiver(SceneObject& parent) override;
    void Init(const std::string& appKey, const std::vector<MediationAdUnit>& adUnits) override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override;
    void ShowInterstitial(const std::string& placementName) override;
    bool IsInterstitialPlacementCapped(const std::string& placementName) override;
    bool IsRewardedVideoAvailable() override;
    bool IsRewardedVideoPlacementCapped(const std::string& placementName) override;
    void ShowRewardedVideo(const std::string& placementName) override;
    void LoadBanner(MediationBannerSize size, MediationBannerPosition position) override;
    void DestroyBanner() override;
    void OnApplicationPause(bool paused) override;
    void SetConsent(bool consented) override;

    // Advances the network's clock and delivers what is due; the receiver calls it every frame
    // with the frame's unscaled time.
    void Update(double seconds);

    // What a viewer does: tap the ad on screen, close it early, tap the banner. Nothing happens
    // when there is nothing to tap.
    void ClickAd();
    void CloseAd();
    void ClickBanner();

    // What a script cannot say: the next show fails with this error; rewarded videos become
    // (un)available now, reported as a change when they change.
    void FailNextShow(MediationError error);
    void SetRewardedVideoAvailable(bool available);

    // The state, for tests and the app's log.
    const MediationProfile& Profile() const { return m_profile; }
    bool IsInitialised() const { return m_initialised; }
    const std::vector<MediationAdUnit>& AdUnits() const { return m_adUnits; }
    const std::string& AppKey() const { return m_appKey; }
    const std::string& UserId() const { return m_userId; }
    std::optional<bool> Consent() const { return m_consent; }
    bool IsPaused() const { return m_paused; }
    bool HasReceiver() const;
    double Clock() const { return m_clock; }
    bool IsAdOnScreen() const { return m_show.has_value(); }
    // Placement of the ad on screen (empty without one) and the seconds until it ends.
    std::string AdOnScreenPlacement() const;
    double SecondsLeft() const;
    MediationAdPanel* Panel() const { return m_panel.Get(); }
    bool IsBannerShowing() const { return m_banner.Get() != nullptr; }
    bool IsBannerLoading() const { return m_bannerLoad != 0; }
    MediationBannerStrip* Banner() const { return m_banner.Get(); }
    // How often each call of the SDK interface was made, by name.
    int CallCount(const std::string& call) const;
    const std::map<std::string, int>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }

    // An app key the network accepts: 8 lower-case hexadecimal digits.
    static bool IsValidAppKey(const std::string& appKey);

private:
    enum class Kind
    {
        Interstitial,
        Rewarded,
    };
    struct Pending
    {
        double due = 0.0;
        uint64_t order = 0;
        // The show a step belongs to, or the banner load; 0 for anything else.
        uint64_t tag = 0;
        std::function<void()> fire;
    };
    struct Show
    {
        Kind kind = Kind::Interstitial;
        uint64_t id = 0;
        MediationPlacement placement;
        double endsAt = 0.0;
        // When the reward is earned (rewarded videos whose script pays).
        std::optional<double> rewardAt;
        bool opened = false;
        bool closing = false;
    };

    void Count(const char* call);
    uint64_t Schedule(double delay, std::function<void()> fire, uint64_t tag = 0);
    void Cancel(uint64_t tag);
    bool Online() const;
    bool Fills();
    bool HasUnit(MediationAdUnit unit) const;
    std::string PlacementOf(Kind kind, const std::string& name) const;
    bool Capped(const std::string& placement) const;
    // A show that cannot start: answers the error, or nothing when it can.
    std::optional<MediationError> ShowRefusal(Kind kind, const std::string& placement, bool ready);
    void BeginShow(Kind kind, const std::string& placementName);
    void StartShow(Kind kind, const std::string& placement);
    void RunStep(Kind kind, MediationAdStep step, const MediationPlacement& placement);
    void OpenPanel();
    void ClosePanel();
    void RefreshCountdown();
    void StartRewardedLoad(double delay);
    void RemoveBanner();

    MediationProfile m_profile;
    MediationAdStyle m_style;
    Random m_random;
    Ref<MediationReceiver> m_receiver;
    bool m_initialised = false;
    std::vector<MediationAdUnit> m_adUnits;
    std::string m_appKey;
    std::string m_userId;
    std::optional<bool> m_consent;
    bool m_paused = false;
    double m_clock = 0.0;
    std::vector<Pending> m_pending;
    uint64_t m_nextOrder = 1;
    uint64_t m_nextTag = 1;

    bool m_interstitialLoading = false;
    bool m_interstitialReady = false;
    bool m_rewardedLoading = false;
    bool m_rewardedAvailable = false;
    std::optional<MediationError> m_nextShowFailure;
    std::optional<Show> m_show;
    std::map<std::string, std::vector<double>> m_shows;
    Ref<MediationAdPanel> m_panel;

    uint64_t m_bannerLoad = 0;
    Ref<MediationBannerStrip> m_banner;
    std::map<std::string, int> m_calls;
};

} // namespace Platform
