#pragma once

#include "core/events/HubEvent.h"

#include <cstdint>
#include <string>

namespace Platform
{
class SceneObject;
}

namespace Core::Ads
{

// Which banner edge; numbered as the ad network numbers it.
enum class AdsBannerPosition : int32_t
{
    TOP = 1,
    BOTTOM = 2,
};

// The placement and reward that travel with a reward or click notice.
class AdPlacement
{
public:
    AdPlacement(std::string placementName, std::string rewardName, int32_t rewardAmount);

    const std::string& getRewardName() const { return m_rewardName; }
    int32_t getRewardAmount() const { return m_rewardAmount; }
    const std::string& getPlacementName() const { return m_placementName; }
    // "placement : reward : amount".
    std::string ToString() const;

private:
    std::string m_rewardName;
    int32_t m_rewardAmount = 0;
    std::string m_placementName;
};

// What the ads manager asks of an ad network, and the notices a network raises back.
//
// The manager only calls the virtual operations and only listens to the static events, which
// are shared by every provider (a subscriber hears them all); a concrete provider raises them
// from its network's callbacks, on the main thread. Each event has the hub's subscribe and
// unsubscribe operations (lock-free) and a raise operation of the same name without "Event";
// raising an event nobody listens to does nothing.
//
// The base class is the provider of a role that names no known network: it shows nothing and
// says so. It answers not ready, not available and not capped; asked to show anyway, it raises
// the show-failed event of the role it serves (a rewarded or playable failure carries a code
// other than the no-internet one and the text "no provider"), so whoever waits is answered.
// Its loads, banners, pause and consent do nothing.
class AdsProviderBase
{
public:
    // The error code and text of a show the plain provider cannot make.
    static constexpr int32_t NO_PROVIDER_ERROR_CODE = 0;
    static constexpr const char* NO_PROVIDER_ERROR = "no provider";

    virtual ~AdsProviderBase() = default;

    // The roles this provider serves, set by the manager before Init.
    void DealInterstial(bool deal) { m_dealInterstitials = deal; }
    void DealRewards(bool deal) { m_dealRewards = deal; }
    void DealBanners(bool deal) { m_dealBanners = deal; }
    void DealPlayable(bool deal) { m_dealPlayable = deal; }
    bool DealsInterstitials() const { return m_dealInterstitials; }
    bool DealsRewards() const { return m_dealRewards; }
    bool DealsBanners() const { return m_dealBanners; }
    bool DealsPlayable() const { return m_dealPlayable; }

    // Set-up with the ads manager's object (a network attaches its callback receiver to it).
    virtual void Init(Platform::SceneObject* parent);
    // The manager was enabled (listen to the network) or disabled (stop listening).
    virtual void OnEnable();
    virtual void OnDisable();
    virtual void LoadInterstitial();
    virtual bool IsInterstitialReady();
    virtual void ShowInterstitial(const std::string& location);
    virtual bool IsInterstitialPlacementCapped(const std::string& location);
    virtual bool IsRewardedVideoAvailable(const std::string& location);
    virtual void ShowRewardedVideo(const std::string& location);
    virtual bool IsPlayableVideoAvailable(const std::string& location);
    virtual void ShowPlayableVideo(const std::string& location);
    virtual void OnApplicationPause(bool paused);
    // Loads and shows a banner.
    virtual void LoadBanner();
    // Where later banners go.
    virtual void SetBannerPosition(AdsBannerPosition position);
    virtual void DestroyBanner();
    virtual void SetConsent(bool consented);

    // The 26 class-wide events.
    static inline Events::HubEvent<> OnInterstitialAdReadyEvent;
    static inline Events::HubEvent<const std::string&> OnInterstitialAdLoadFailedEvent;
    static inline Events::HubEvent<> OnInterstitialAdShowSucceededEvent;
    static inline Events::HubEvent<const std::string&> OnInterstitialAdShowFailedEvent;
    static inline Events::HubEvent<> OnInterstitialAdClickedEvent;
    static inline Events::HubEvent<> OnInterstitialAdOpenedEvent;
    static inline Events::HubEvent<const std::string&> OnInterstitialAdClosedEvent;
    static inline Events::HubEvent<> OnBannerAdLoadedEvent;
    static inline Events::HubEvent<const std::string&> OnBannerAdLoadFailedEvent;
    static inline Events::HubEvent<> OnBannerAdClickedEvent;
    static inline Events::HubEvent<> OnBannerAdScreenPresentedEvent;
    static inline Events::HubEvent<> OnBannerAdScreenDismissedEvent;
    static inline Events::HubEvent<> OnBannerAdLeftApplicationEvent;
    static inline Events::HubEvent<> OnRewardedVideoAdOpenedEvent;
    static inline Events::HubEvent<const AdPlacement&> OnRewardedVideoAdRewardedEvent;
    static inline Events::HubEvent<bool> OnRewardedVideoAvailabilityChangedEvent;
    static inline Events::HubEvent<> OnRewardedVideoAdClosedEvent;
    static inline Events::HubEvent<> OnRewardedVideoAdStartedEvent;
    static inline Events::HubEvent<> OnRewardedVideoAdEndedEvent;
    static inline Events::HubEvent<int32_t, const std::string&> OnRewardedVideoAdShowFailedEvent;
    static inline Events::HubEvent<const AdPlacement&> OnRewardedVideoAdClickedEvent;
    static inline Events::HubEvent<> OnPlayableVideoAdStartedEvent;
    static inline Events::HubEvent<> OnPlayableVideoAdClosedEvent;
    static inline Events::HubEvent<const AdPlacement&> OnPlayableVideoAdRewardedEvent;
    static inline Events::HubEvent<const AdPlacement&> OnPlayableVideoAdClickedEvent;
    static inline Events::HubEvent<int32_t, const std::string&> OnPlayableVideoAdShowFailedEvent;

    // Their raise operations.
    void OnInterstitialAdReady() { OnInterstitialAdReadyEvent.Send(); }
    void OnInterstitialAdLoadFailed(const std::string& error) { OnInterstitialAdLoadFailedEvent.Send(error); }
    void OnInterstitialAdShowSucceeded() { OnInterstitialAdShowSucceededEvent.Send(); }
    void OnInterstitialAdShowFailed(const std::string& error) { OnInterstitialAdShowFailedEvent.Send(error); }
    void OnInterstitialAdClicked() { OnInterstitialAdClickedEvent.Send(); }
    void OnInterstitialAdOpened() { OnInterstitialAdOpenedEvent.Send(); }
    void OnInterstitialAdClosed(const std::string& adUnit) { OnInterstitialAdClosedEvent.Send(adUnit); }
    void OnBannerAdLoaded() { OnBannerAdLoadedEvent.Send(); }
    void OnBannerAdLoadFailed(const std::string& error) { OnBannerAdLoadFailedEvent.Send(error); }
    void OnBannerAdClicked() { OnBannerAdClickedEvent.Send(); }
    void OnBannerAdScreenPresented() { OnBannerAdScreenPresentedEvent.Send(); }
    void OnBannerAdScreenDismissed() { OnBannerAdScreenDismissedEvent.Send(); }
    void OnBannerAdLeftApplication() { OnBannerAdLeftApplicationEvent.Send(); }
    void OnRewardedVideoAdOpened() { OnRewardedVideoAdOpenedEvent.Send(); }
    void OnRewardedVideoAdRewarded(const AdPlacement& placement) { OnRewardedVideoAdRewardedEvent.Send(placement); }
    void OnRewardedVideoAvailabilityChanged(bool available) { OnRewardedVideoAvailabilityChangedEvent.Send(available); }
    void OnRewardedVideoAdClosed() { OnRewardedVideoAdClosedEvent.Send(); }
    void OnRewardedVideoAdStarted() { OnRewardedVideoAdStartedEvent.Send(); }
    void OnRewardedVideoAdEnded() { OnRewardedVideoAdEndedEvent.Send(); }
    void OnRewardedVideoAdShowFailed(int32_t errorCode, const std::string& error)
    {
        OnRewardedVideoAdShowFailedEvent.Send(errorCode, error);
    }
    void OnRewardedVideoAdClicked(const AdPlacement& placement) { OnRewardedVideoAdClickedEvent.Send(placement); }
    void OnPlayableVideoAdStarted() { OnPlayableVideoAdStartedEvent.Send(); }
    void OnPlayableVideoAdClosed() { OnPlayableVideoAdClosedEvent.Send(); }
    void OnPlayableVideoAdRewarded(const AdPlacement& placement) { OnPlayableVideoAdRewardedEvent.Send(placement); }
    void OnPlayableVideoAdClicked(const AdPlacement& placement) { OnPlayableVideoAdClickedEvent.Send(placement); }
    void OnPlayableVideoAdShowFailed(int32_t errorCode, const std::string& error)
    {
        OnPlayableVideoAdShowFailedEvent.Send(errorCode, error);
    }

protected:
    bool m_dealInterstitials = false;
    bool m_dealRewards = false;
    bool m_dealBanners = false;
    bool m_dealPlayable = false;
};

} // namespace Core::Ads
