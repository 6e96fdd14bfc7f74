#pragma once

#include "core/BaseBehaviour.h"

#include <functional>
#include <string>

// The cross-promotion banner: shown by the ads manager in place of the network banner when the
// "Banner" location allows it; it shows one ad and hands the banner turn back.
class CrossPromotionBanner : public Core::BaseBehaviour
{
public:
    // Remembers the location name and installs the banner's three hooks into the ads manager.
    static void ConfigureCrossPromotionBannerAds(const std::string& bannerLocation);

    // The hooks asked by the ads manager.
    static bool CanShowCrossPromotionBanner();
    static void ShowCrossPromotionBanner(std::function<void()> finishCallback, std::function<void()> failCallback);
    static void BannerDestroy();

    static const std::string& GetBannerLocation() { return s_bannerLocation; }

    // Forgets the run's state (tests).
    static void ResetForTesting() { s_bannerLocation.clear(); }

private:
    static inline std::string s_bannerLocation;
};
