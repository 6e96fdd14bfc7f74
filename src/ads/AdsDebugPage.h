#pragma once

#include "ui/ZembraDebugPage.h"

namespace Core::Ads
{

// The "Ads" page: four buttons that drive the role providers directly, past the ads manager's
// rules: load and destroy a banner (switching banners on and off around it), show an
// interstitial and a rewarded video at the placement "Debug". Both shows go to the
// interstitial-role provider; a show it cannot serve fails through that ad kind's events.
class AdsDebugPage : public ZembraDebugPage
{
public:
    static constexpr const char* PLACEMENT = "Debug";

    void AddFunctionButtonsToList() override;
    void AddTextStringsToList() override {}

    static void LoadBanner();
    static void DestroyBanner();
    static void ShowInterstitial();
    static void ShowReward();
};

} // namespace Core::Ads
