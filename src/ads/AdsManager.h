#pragma once

#include "core/MonoSingleton.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Core::Ads
{

// The one entry of the game for advertising: interstitials, rewarded videos and banners by
// placement name, the interstitial rule installed by the game and the hooks through which the
// cross-promotion placements take an ad's turn.
//
// No ad network is connected yet: loads and shows reach no provider, so no ad ever starts on
// its own.
class AdsManager : public MonoSingleton<AdsManager>
{
public:
    static constexpr float AD_RELOAD_WAIT_TIME = 5.0f;
    // Save-data count of network interstitials closed over the life of the install.
    static constexpr const char* INTERSTITIALS_WATCHED = "interstitials_watched";

    enum class VideoResult : int32_t
    {
        Failed = 0,
        FailedNoInternet = 1,
        Skipped = 2,
        Finished = 3,
    };

    enum class BannerPosition : int32_t
    {
        TOP = 1,
        BOTTOM = 2,
    };

    using CanShowIntersitialAtLocation = std::function<bool(const std::string& location)>;
    using ShowCrossPromotionInterisital = std::function<void(std::function<void()> closeCallback, const std::string& location)>;
    using CanShowCrossPromotionInterisital = std::function<bool()>;
    using CrossPromotionInterstitialOtherAdsShown = std::function<void()>;
    using IsCrossPromoInterstitialCoolingDown = std::function<bool()>;
    using ShowCrossPromotionBanner = std::function<void(std::function<void()> finishCallback, std::function<void()> failCallback)>;
    using CanShowCrossPromotionBanner = std::function<bool()>;
    using DestroyCrossPromotionBanner = std::function<void()>;

    // Interstitials.
    void LoadInterstitial();
    // Installs the rule asked before every interstitial (replaces an earlier one).
    void SetCanShowIntersitialAtLocationDelegate(CanShowIntersitialAtLocation rule);
    bool HasCanShowIntersitialAtLocationDelegate() const { return static_cast<bool>(m_canShowIntersitialAtLocation); }
    void SetCrossPromotionInterstialDelegates(ShowCrossPromotionInterisital show, CanShowCrossPromotionInterisital canShow,
                                              CrossPromotionInterstitialOtherAdsShown otherAdShown,
                                              IsCrossPromoInterstitialCoolingDown isCoolingDown);

    // Banners. True turns them on unless the device counts as slow; false turns them off. When
    // the switch really changes the banner is brought up to date (loaded or removed).
    void EnableBannerAds(bool enabled);
    bool AreBannerAdsEnabled() const { return m_bannerAdsEnabled; }
    // Where later banner loads put the banner.
    void SetBannerPosition(BannerPosition position);
    BannerPosition GetBannerPosition() const { return m_bannerPosition; }
    void LoadBanner();
    void DestroyBanner();
    // A banner (network or cross-promotion) has been asked for or is up.
    bool IsBannerLoadingOrShowing() const { return m_bannerLoadingOrShowing; }
    void SetCrossPromotionBannerDelegates(ShowCrossPromotionBanner show, CanShowCrossPromotionBanner canShow,
                                          DestroyCrossPromotionBanner destroy);

    // The general ads switch and the granted ad-free time.
    bool GetAdsEnabled() const { return m_adsEnabled; }
    bool DoesUserHaveFreeAdTime() const;

    // True from the moment a full-screen ad starts showing until it has finished.
    bool AdStarted() const { return m_adStarted; }
    // A full-screen ad starts / has finished (reported by the ad network's adapter).
    void OnAdStarted();
    void OnAdFinished();
    // The network reports its interstitial closed: counted in "interstitials_watched".
    void InterstitialAdClosedEvent(const std::string& adUnit);

protected:
    void Init() override;

private:
    static bool DefaultCrossPromotionCall() { return false; }

    CanShowIntersitialAtLocation m_canShowIntersitialAtLocation;
    ShowCrossPromotionInterisital m_showCrossPromotionIntersitial;
    CanShowCrossPromotionInterisital m_canShowCrossPromotionIntersitial;
    CrossPromotionInterstitialOtherAdsShown m_crossPromotionIntersitialOtherAddShown;
    IsCrossPromoInterstitialCoolingDown m_isCrossPromotionInterstittialCoolingDown;
    ShowCrossPromotionBanner m_showCrossPromotionBanner;
    CanShowCrossPromotionBanner m_canShowCrossPromotionBanner;
    DestroyCrossPromotionBanner m_destroyCrossPromotionBanner;

    BannerPosition m_bannerPosition = BannerPosition::BOTTOM;
    bool m_adStarted = false;
    bool m_adsEnabled = true;
    bool m_bannerAdsEnabled = true;
    bool m_bannerLoadingOrShowing = false;
};

} // namespace Core::Ads
