#pragma once

#include "platform/ui/Button.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{

class SceneObject;

// Why a load or a show failed, as the ad network reports it.
struct MediationError
{
    int32_t code = 0;
    std::string description;
};

// The placement an ad was shown at and the reward the network's dashboard gives for it.
struct MediationPlacement
{
    std::string placementName;
    std::string rewardName;
    int32_t rewardAmount = 0;
};

// The ad units an app initialises the network with.
enum class MediationAdUnit
{
    Interstitial,
    RewardedVideo,
    Banner,
};

// The standard banner sizes (the 320 x 50 strip, the 320 x 90 strip, the 300 x 250 rectangle).
enum class MediationBannerSize
{
    Banner,
    Large,
    Rectangle,
};

// Numbered as the game numbers its banner positions.
enum class MediationBannerPosition : int32_t
{
    Top = 1,
    Bottom = 2,
};

// Everything the ad network reports. Each list is called in the order listeners were added; a
// listener may add or remove listeners while it runs (the change counts from the next call).
// Listeners are called on the main thread, from the callback receiver the app attached, and
// never from inside the call that caused them.
struct MediationCallbacks
{
    // Interstitials (7).
    UIEvent<> interstitialReady;
    UIEvent<const MediationError&> interstitialLoadFailed;
    UIEvent<> interstitialShowSucceeded;
    UIEvent<const MediationError&> interstitialShowFailed;
    UIEvent<> interstitialClicked;
    UIEvent<> interstitialOpened;
    UIEvent<> interstitialClosed;
    // Banners (6).
    UIEvent<> bannerLoaded;
    UIEvent<const MediationError&> bannerLoadFailed;
    UIEvent<> bannerClicked;
    UIEvent<> bannerScreenPresented;
    UIEvent<> bannerScreenDismissed;
    UIEvent<> bannerLeftApplication;
    // Rewarded videos (8).
    UIEvent<> rewardedVideoOpened;
    UIEvent<> rewardedVideoClosed;
    UIEvent<bool> rewardedVideoAvailabilityChanged;
    UIEvent<> rewardedVideoStarted;
    UIEvent<> rewardedVideoEnded;
    UIEvent<const MediationPlacement&> rewardedVideoRewarded;
    UIEvent<const MediationError&> rewardedVideoShowFailed;
    UIEvent<const MediationPlacement&> rewardedVideoClicked;
};

// The ad-mediation SDK as the game's ad adapter calls it: interstitials, rewarded videos and one
// banner, with readiness, placement capping, consent and pause. Errors are never thrown: they
// arrive as the failure callbacks.
//
// Order of use: SetUserId, AttachReceiver, Init with the app key and the ad units; then loads
// and shows. The app key is configuration of the build; implementations never write it to the
// log. One implementation is current for the process (Current); the build's is the simulated
// network (SimulatedMediationSdk), tests install their own.
class MediationSdk
{
public:
    // Error codes of the failure callbacks.
    static constexpr int32_t ERROR_NOT_INITIALISED = 508;
    static constexpr int32_t ERROR_NO_FILL = 509;
    static constexpr int32_t ERROR_SHOW_FAILED = 510;
    static constexpr int32_t ERROR_NO_INTERNET = 520;
    static constexpr int32_t ERROR_CAPPED = 524;
    static constexpr int32_t ERROR_AD_ON_SCREEN = 526;

    virtual ~MediationSdk() = default;

    // The install's user id, reported with every ad (set before Init).
    virtual void SetUserId(const std::string& userId) = 0;
    // Callbacks are delivered from a component the SDK adds to this object, so they arrive on
    // the main thread as long as the object lives.
    virtual void AttachReceiver(SceneObject& parent) = 0;
    // Starts the network for those units; a second call changes nothing.
    virtual void Init(const std::string& appKey, const std::vector<MediationAdUnit>& adUnits) = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    // Placement names come from the network's dashboard; an unknown or empty one is the default
    // placement of its kind.
    virtual void ShowInterstitial(const std::string& placementName) = 0;
    virtual bool IsInterstitialPlacementCapped(const std::string& placementName) = 0;

    // Rewarded videos load by themselves once the network has started.
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual bool IsRewardedVideoPlacementCapped(const std::string& placementName) = 0;
    virtual void ShowRewardedVideo(const std::string& placementName) = 0;

    // Loads a banner and shows it once loaded; a banner already up (or loading) is replaced.
    virtual void LoadBanner(MediationBannerSize size, MediationBannerPosition position) = 0;
    virtual void DestroyBanner() = 0;

    virtual void OnApplicationPause(bool paused) = 0;
    // Whether the user consented to personalised ads.
    virtual void SetConsent(bool consented) = 0;

    MediationCallbacks& Callbacks() { return m_callbacks; }

    // The SDK of the process: a simulated network with the default profile until one is set.
    static MediationSdk& Current();
    static void SetCurrent(std::unique_ptr<MediationSdk> sdk);

private:
    MediationCallbacks m_callbacks;
};

} // namespace Platform
