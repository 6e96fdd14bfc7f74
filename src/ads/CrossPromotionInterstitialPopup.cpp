#include "ads/CrossPromotionInterstitialPopup.h"

#include "ads/AdsManager.h"
#include "ads/CrossPromotionManager.h"
#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/App.h"

namespace
{

bool IsOnline()
{
    return Platform::App::Reachability() != Platform::NetworkReachability::NotReachable;
}

} // namespace

void CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds(const std::string& interstitialLocation,
                                                                 const std::string& bootLocation)
{
    s_interstitialLocation = interstitialLocation;
    s_bootLocation = bootLocation;
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (ads == nullptr)
    {
        return;
    }
    ads->SetCrossPromotionInterstialDelegates(&CrossPromotionInterstitialPopup::ShowCrossPromotionInterstitial,
                                              &CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial,
                                              &CrossPromotionInterstitialPopup::OtherInsterstitialShown,
                                              &CrossPromotionInterstitialPopup::IsCrossPromotionCoolingDown);
}

bool CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial()
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (!IsOnline() || ads == nullptr || ads->DoesUserHaveFreeAdTime() || !ads->GetAdsEnabled())
    {
        return false;
    }
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    if (manager == nullptr || !manager->CanShowCrossPromotionAtLocation(s_interstitialLocation))
    {
        return false;
    }
    // The location's ads-count rule decides here once locations are fetched.
    s_currentLocation = s_interstitialLocation;
    return true;
}

bool CrossPromotionInterstitialPopup::IsCrossPromotionCoolingDown()
{
    // The cool-down is a rule of the "Interstitial" location; without one there is none.
    return false;
}

void CrossPromotionInterstitialPopup::OtherInsterstitialShown()
{
    // Counts toward the "Interstitial" location's ads-count rule once that location exists.
}

void CrossPromotionInterstitialPopup::ShowCrossPromotionInterstitial(std::function<void()> closedCallback,
                                                                     const std::string& analyticsLocation)
{
    (void)analyticsLocation;
    Core::Utils::SaveDataManager::SetLong(INTERSTITIAL_SHOWN_TIMESTAMP, Core::Utils::Date::GetEpochTimeSeconds());
    // A popup whose location cannot show closes at once, and its closed callback runs; no
    // location can show yet.
    if (closedCallback)
    {
        closedCallback();
    }
}

bool CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial(std::function<void()> onFinish)
{
    (void)onFinish;
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (!IsOnline() || s_bootCrossPromoInterstititalRequested || (ads != nullptr && ads->DoesUserHaveFreeAdTime()))
    {
        return false;
    }
    s_bootCrossPromoInterstititalRequested = true;
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    if (manager == nullptr || manager->GetLocationSettings(s_bootLocation) == nullptr)
    {
        return false;
    }
    // The location's start-count rule decides here once locations are fetched.
    return false;
}

void CrossPromotionInterstitialPopup::ResetForTesting()
{
    s_interstitialLocation.clear();
    s_bootLocation.clear();
    s_currentLocation.clear();
    s_bootCrossPromoInterstititalRequested = false;
}
