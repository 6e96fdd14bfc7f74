#include "ads/CrossPromotionBanner.h"

#include "ads/AdsManager.h"
#include "ads/CrossPromotionManager.h"
#include "platform/App.h"

void CrossPromotionBanner::ConfigureCrossPromotionBannerAds(const std::string& bannerLocation)
{
    s_bannerLocation = bannerLocation;
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (ads == nullptr)
    {
        return;
    }
    ads->SetCrossPromotionBannerDelegates(&CrossPromotionBanner::ShowCrossPromotionBanner,
                                          &CrossPromotionBanner::CanShowCrossPromotionBanner,
                                          &CrossPromotionBanner::BannerDestroy);
}

bool CrossPromotionBanner::CanShowCrossPromotionBanner()
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (Platform::App::Reachability() == Platform::NetworkReachability::NotReachable || ads == nullptr ||
        ads->DoesUserHaveFreeAdTime())
    {
        return false;
    }
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    if (manager == nullptr || manager->GetLocationSettings(s_bannerLocation) == nullptr)
    {
        return false;
    }
    // The location's show and ads-count rules decide here once locations are fetched.
    return false;
}

void CrossPromotionBanner::ShowCrossPromotionBanner(std::function<void()> finishCallback,
                                                    std::function<void()> failCallback)
{
    (void)finishCallback;
    BannerDestroy();
    // A banner whose location cannot show fails at once; no location can show yet.
    if (failCallback)
    {
        failCallback();
    }
}

void CrossPromotionBanner::BannerDestroy()
{
    // No banner object is ever made while no location can show.
}
