#include "ads/AdsManager.h"

#include "core/SlowDeviceCheck.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/PrimitiveUtils.h"

#include <utility>

namespace Core::Ads
{

void AdsManager::Init()
{
    // Until the cross-promotion placements install their hooks, the network ads keep every turn.
    m_canShowCrossPromotionIntersitial = &AdsManager::DefaultCrossPromotionCall;
    m_isCrossPromotionInterstittialCoolingDown = &AdsManager::DefaultCrossPromotionCall;
    m_canShowCrossPromotionBanner = &AdsManager::DefaultCrossPromotionCall;
}

void AdsManager::LoadInterstitial()
{
    // Asks the interstitial provider to load; no ad network is connected yet.
}

void AdsManager::SetCanShowIntersitialAtLocationDelegate(CanShowIntersitialAtLocation rule)
{
    m_canShowIntersitialAtLocation = std::move(rule);
}

void AdsManager::SetCrossPromotionInterstialDelegates(ShowCrossPromotionInterisital show,
                                                      CanShowCrossPromotionInterisital canShow,
                                                      CrossPromotionInterstitialOtherAdsShown otherAdShown,
                                                      IsCrossPromoInterstitialCoolingDown isCoolingDown)
{
    m_showCrossPromotionIntersitial = std::move(show);
    m_canShowCrossPromotionIntersitial = std::move(canShow);
    m_crossPromotionIntersitialOtherAddShown = std::move(otherAdShown);
    m_isCrossPromotionInterstittialCoolingDown = std::move(isCoolingDown);
}

void AdsManager::EnableBannerAds(bool enabled)
{
    bool enable = enabled && !SlowDeviceCheck::IsSlowDevice();
    if (enable == m_bannerAdsEnabled)
    {
        return;
    }
    m_bannerAdsEnabled = enable;
    LoadBanner();
}

void AdsManager::SetBannerPosition(BannerPosition position)
{
    m_bannerPosition = position;
}

void AdsManager::LoadBanner()
{
    if (!m_adsEnabled || !m_bannerAdsEnabled || DoesUserHaveFreeAdTime())
    {
        DestroyBanner();
        return;
    }
    if (m_bannerLoadingOrShowing)
    {
        return;
    }
    // The banner provider is asked to load and show at m_bannerPosition once an ad network is
    // connected.
    m_bannerLoadingOrShowing = true;
}

void AdsManager::DestroyBanner()
{
    if (m_destroyCrossPromotionBanner)
    {
        m_destroyCrossPromotionBanner();
    }
    m_bannerLoadingOrShowing = false;
}

void AdsManager::SetCrossPromotionBannerDelegates(ShowCrossPromotionBanner show, CanShowCrossPromotionBanner canShow,
                                                  DestroyCrossPromotionBanner destroy)
{
    m_showCrossPromotionBanner = std::move(show);
    m_canShowCrossPromotionBanner = std::move(canShow);
    m_destroyCrossPromotionBanner = std::move(destroy);
}

bool AdsManager::DoesUserHaveFreeAdTime() const
{
    // Nothing grants ad-free time yet.
    return false;
}

void AdsManager::OnAdStarted()
{
    m_adStarted = true;
}

void AdsManager::OnAdFinished()
{
    m_adStarted = false;
}

void AdsManager::InterstitialAdClosedEvent(const std::string& adUnit)
{
    (void)adUnit;
    OnAdFinished();
    Utils::SaveDataManager::SetInt(INTERSTITIALS_WATCHED,
                                   PrimitiveUtils::SaturatingAdd(Utils::SaveDataManager::GetInt(INTERSTITIALS_WATCHED, 0), 1));
}

} // namespace Core::Ads
