#pragma once

#include "ads/AdsProviderBase.h"
#include "core/MonoSingleton.h"

#include "platform/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core::Ads
{

class AdsProviderIronSource;

// The one entry of the game for advertising: interstitials, rewarded videos and banners by
// placement name. It owns one provider per role (interstitial, rewarded video, banner,
// playable), chosen once from the settings document's "adsPlacementProviders" block (the
// mediation adapter for "IronSource" in any letter case and for the roles of a document without
// the block; a plain provider that shows nothing otherwise), and turns the providers'
// notices into the game's behaviour:
//
// Interstitials. TryToShowInterstitial asks the rule the game installed, the free no-ads time
// and the placement's capping; the network's interstitial shows when one is ready, or the
// cross-promotion interstitial when its hooks claim the turn. A load failure reloads after
// AD_RELOAD_WAIT_TIME; the finish callback runs when the interstitial is gone (closed, or its
// show or load failed).
//
// Rewarded videos. ShowUserRequestedAd answers each request exactly once: Finished when the
// reward and the close both came (in either order, the reward up to REWARD_FAILED_WAIT after
// the close), Skipped when no reward came by then, Failed or FailedNoInternet (error code
// ERROR_CODE_NO_INTERNET) when the video could not show. A new request replaces a callback
// still waiting, without answering it.
//
// Banners. The first banner of a run comes AD_RELOAD_WAIT_TIME after the first LoadBanner; a
// failed load retries after a wait that doubles (5 s, 10 s, 20 s...) until one loads; only one
// such wait runs at a time. While a network banner is up, every "bannerCountUpTime" ms the
// cross-promotion banner may take its place.
//
// While a full-screen ad is on screen (AdStarted) the master audio is off (not saved) and the
// banner waits hold; the earlier audio switch comes back afterwards. Callbacks that throw are
// logged and change nothing else. Everything runs on the main thread; the waits are routines on
// game time.
class AdsManager : public MonoSingleton<AdsManager>
{
public:
    static constexpr const char* IRONSOURCE_NAME = "IronSource";
    static constexpr float REWARD_FAILED_WAIT = 2.0f;
    static constexpr float AD_RELOAD_WAIT_TIME = 5.0f;
    static constexpr int32_t ERROR_CODE_NO_INTERNET = 520;
    // Save-data count of network interstitials closed over the life of the install.
    static constexpr const char* INTERSTITIALS_WATCHED = "interstitials_watched";

    enum class VideoResult : int32_t
    {
        Failed = 0,
        FailedNoInternet = 1,
        Skipped = 2,
        Finished = 3,
    };

    using BannerPosition = AdsBannerPosition;

    // A provider role.
    enum class ProviderSlot
    {
        Interstitial,
        Rewarded,
        Banner,
        Playable,
    };

    using VideoCallback = std::function<void(VideoResult)>;
    using CanShowIntersitialAtLocation = std::function<bool(const std::string& location)>;
    using ShowCrossPromotionInterisital = std::function<void(std::function<void()> closeCallback, const std::string& location)>;
    using CanShowCrossPromotionInterisital = std::function<bool()>;
    using CrossPromotionInterstitialOtherAdsShown = std::function<void()>;
    using IsCrossPromoInterstitialCoolingDown = std::function<bool()>;
    using ShowCrossPromotionBanner = std::function<void(std::function<void()> finishCallback, std::function<void()> failCallback)>;
    using CanShowCrossPromotionBanner = std::function<bool()>;
    using DestroyCrossPromotionBanner = std::function<void()>;

    ~AdsManager() override;

    // Interstitials. True when an ad (network or cross-promotion) now shows; onFinish (may be
    // null) then runs once it is gone. False when nothing shows; onFinish has then run already,
    // except when another network interstitial is still pending, where it is neither run nor kept.
    bool TryToShowInterstitial(const std::string& location, std::function<void()> onFinish);
    bool CanShowIntersitial(const std::string& location);
    void LoadInterstitial();
    bool IsInterstitialReady();
    // Installs the rule asked before every interstitial (replaces an earlier one); until one is
    // installed no interstitial shows.
    void SetCanShowIntersitialAtLocationDelegate(CanShowIntersitialAtLocation rule);
    bool HasCanShowIntersitialAtLocationDelegate() const { return static_cast<bool>(m_canShowIntersitialAtLocation); }
    void SetCrossPromotionInterstialDelegates(ShowCrossPromotionInterisital show, CanShowCrossPromotionInterisital canShow,
                                              CrossPromotionInterstitialOtherAdsShown otherAdShown,
                                              IsCrossPromoInterstitialCoolingDown isCoolingDown);
    bool IsCrossPromotionInterstitialActive() const { return m_crossPromotionInterstitialActive; }
    // The placement of the last interstitial that passed the rule.
    const std::string& GetCurrentInterstitialLocation() const { return m_currentInterstitialLocation; }

    // Rewarded videos and playable ads.
    bool CanShowUserRequestedAd(const std::string& location);
    void ShowUserRequestedAd(VideoCallback onFinish, const std::string& location);
    bool CanShowPlayableAd(const std::string& location);
    void ShowPlayableAd(VideoCallback onFinish, const std::string& location);

    // The general switch of interstitials and banners; raises AdsAvailability, and switching
    // off removes the banner.
    void SetAdsEnabled(bool enabled);
    bool GetAdsEnabled() const { return m_adsEnabled; }

    // Banners. True turns them on unless the device counts as slow; false turns them off. When
    // the switch really changes the banner is brought up to date.
    void EnableBannerAds(bool enabled);
    bool AreBannerAdsEnabled() const { return m_bannerAdsEnabled; }
    // Where later banners go (told to the banner provider).
    void SetBannerPosition(BannerPosition position);
    BannerPosition GetBannerPosition() const { return m_bannerPosition; }
    // Brings the banner to what the switches and the cross-promotion turn call for.
    void LoadBanner();
    // Removes the network and the cross-promotion banner; a running wait goes on.
    void DestroyBanner();
    // A banner (network or cross-promotion) has been asked for or is up.
    bool IsBannerLoadingOrShowing() const { return m_bannerLoadingOrShowing; }
    bool IsBannerLoaded() const { return m_bannerLoaded; }
    // Seconds the next banner wait lasts, and whether one runs.
    float GetAdReloadTime() const { return m_adReloadTime; }
    bool IsBannerWaitRunning() const;
    bool IsBannerCountDownRunning() const;
    void SetCrossPromotionBannerDelegates(ShowCrossPromotionBanner show, CanShowCrossPromotionBanner canShow,
                                          DestroyCrossPromotionBanner destroy);
    // The cross-promotion banner's finish callback; also the end of a count-down and the network
    // banner's dismissed full-screen view.
    void BannerDisplayedSuccess();
    // The cross-promotion banner's fail callback.
    void FailedLoadCrossPromoBanner();
    void StartBannerCountDownTimer();
    void StopBannerCountDownTimer();

    // Providers, consent and free no-ads time.
    AdsProviderBase* GetInterstitialAdsProvider() const { return m_interstitialAdsProvider; }
    AdsProviderBase* GetRewardsAdsProvider() const { return m_rewardAdsProvider; }
    AdsProviderBase* GetBannerAdsProvider() const { return m_bannerAdsProvider; }
    AdsProviderBase* GetPlayableAdsProvider() const { return m_playableAdsProvider; }
    // Each distinct provider once: interstitial, rewarded, banner, playable.
    const std::vector<AdsProviderBase*>& GetAllProviders() const { return m_allProviders; }
    // Tells every provider; one that throws is logged and the others are still told.
    void SetConsent(bool consented);
    // Adds ms to a running free period, or starts one of ms from now; then the banner follows.
    void GiveFreeNoAdsTime(int64_t ms);
    void SetFreeNoAdsTime(int64_t endTime) { m_freeNoAdsEndTime = endTime; }
    int64_t GetFreeNoAdsTime() const { return m_freeNoAdsEndTime; }
    // True while a free period runs; the first check after its end ends it and reloads the banner.
    bool DoesUserHaveFreeAdTime();

    // True from the moment a full-screen ad starts until it has finished; audio is off meanwhile.
    bool AdStarted() const { return m_adStarted; }
    void OnAdStarted();
    void OnAdFinished();

    // The providers' notices (subscribed to the provider base's events at set-up).
    void InterstitialReadyEvent();
    void InterstitialLoadFailedEvent(const std::string& error);
    void InterstitialShowSuccessEvent();
    void InterstitialShowFailEvent(const std::string& error);
    void InterstitialAdClickedEvent();
    void InterstitialAdOpenedEvent();
    void InterstitialAdClosedEvent(const std::string& adUnit);
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const std::string& error);
    void BannerAdClickedEvent();
    void BannerAdScreenPresentedEvent();
    void BannerAdScreenDismissedEvent();
    void BannerAdLeftApplicationEvent();
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdRewardedEvent(const AdPlacement& placement);
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdClosedEvent();
    void RewardedVideoStartEvent();
    void RewardedVideoEndEvent();
    void RewardedVideoAdShowFailedEvent(int32_t errorCode, const std::string& error);
    void RewardedVideoClickedEvent(const AdPlacement& placement);
    void PlayableVideoAdStartedEvent();
    void PlayableVideoAdClosedEvent();
    void PlayableVideoAdRewardedEvent(const AdPlacement& placement);
    void PlayableVideoClickedEvent(const AdPlacement& placement);
    void PlayableVideoAdShowFailedEvent(int32_t errorCode, const std::string& error);

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnAppPause(bool paused) override;

protected:
    void Init() override;

private:
    static bool DefaultCrossPromotionCall() { return false; }

    void InitProviders();
    void ClasifyPlacementProvider(ProviderSlot slot, const std::string& providerName);
    AdsProviderBase*& Slot(ProviderSlot slot);
    void SubscribeProviderEvents();
    void ShowCrossPromotionInterstitial(std::function<void()> onFinish, const std::string& location);
    void CrossPromotionFinished(const std::function<void()>& onFinish);
    void CallInterstitialCallback();
    // Answers the waiting callback once (cleared before it runs, guarded).
    void Answer(VideoCallback& waiting, VideoResult result);
    // A show that failed: its analytics event, the answer (FailedNoInternet for the no-internet
    // code), the sound back.
    void AnswerShowFailure(VideoCallback& waiting, const char* event, const std::string& location, int32_t errorCode,
                           const std::string& error);
    void CallRewardCallback(VideoResult result);
    void CallPlayableCallback(VideoResult result);
    void FailedLoadBanner();
    void StartBannerWait();
    Platform::Routine WaitLoadInterstitial();
    Platform::Routine WaitRewardAdSkipped();
    Platform::Routine WaitLoadBanner();
    Platform::Routine BannerCountDownTimer();

    AdsProviderBase* m_interstitialAdsProvider = nullptr;
    AdsProviderBase* m_rewardAdsProvider = nullptr;
    AdsProviderBase* m_bannerAdsProvider = nullptr;
    AdsProviderBase* m_playableAdsProvider = nullptr;
    std::vector<AdsProviderBase*> m_allProviders;
    AdsProviderIronSource* m_ironsourceProvider = nullptr;
    // Owns every provider the slots point at.
    std::vector<std::unique_ptr<AdsProviderBase>> m_ownedProviders;

    VideoCallback m_userRequestedVideoCallback;
    VideoCallback m_playableAdVideoCallback;
    std::function<void()> m_interstitialCallback;
    bool m_wasAudioEnabled = true;
    bool m_adStarted = false;
    std::string m_currentInterstitialLocation;
    bool m_adsEnabled = true;
    bool m_bannerAdsEnabled = true;
    bool m_rewardAdRewarded = false;
    bool m_playableAdRewarded = false;
    bool m_rewardAdClosed = false;
    bool m_crossPromotionInterstitialActive = false;
    std::string m_currentAdRewardLocation;
    std::string m_currentPlayableAdLocation;
    int64_t m_freeNoAdsEndTime = 0;
    bool m_bannerLoadingOrShowing = false;
    bool m_bannerLoaded = false;
    bool m_firstTimeBannerInit = true;
    bool m_forceCheckForCrossPromoCounter = false;
    float m_adReloadTime = AD_RELOAD_WAIT_TIME;
    BannerPosition m_bannerPosition = BannerPosition::TOP;
    Platform::RoutineId m_skippedWaitCoroutine = 0;
    Platform::RoutineId m_bannerCountDownTimerCoroutine = 0;
    Platform::RoutineId m_bannerWaitCoroutine = 0;

    CanShowIntersitialAtLocation m_canShowIntersitialAtLocation;
    ShowCrossPromotionInterisital m_showCrossPromotionIntersitial;
    CanShowCrossPromotionInterisital m_canShowCrossPromotionIntersitial;
    CrossPromotionInterstitialOtherAdsShown m_crossPromotionIntersitialOtherAddShown;
    IsCrossPromoInterstitialCoolingDown m_isCrossPromotionInterstittialCoolingDown;
    ShowCrossPromotionBanner m_showCrossPromotionBanner;
    CanShowCrossPromotionBanner m_canShowCrossPromotionBanner;
    DestroyCrossPromotionBanner m_destroyCrossPromotionBanner;
};

} // namespace Core::Ads
