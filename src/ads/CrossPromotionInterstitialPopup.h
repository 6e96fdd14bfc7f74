#pragma once

#include "core/BaseBehaviour.h"

#include <functional>
#include <string>

// The full-screen cross-promotion popup: shown by the ads manager in place of a network
// interstitial when the "Interstitial" location allows it, and tried once per run at start-up
// for the "Boot" location.
class CrossPromotionInterstitialPopup : public Core::BaseBehaviour
{
public:
    // Save-data epoch seconds of the last popup opened, for either location.
    static constexpr const char* INTERSTITIAL_SHOWN_TIMESTAMP = "interstitial_shown_timestamp";

    // Remembers both location names and installs the popup's four hooks into the ads manager.
    static void ConfigureCrossPromotionAds(const std::string& interstitialLocation, const std::string& bootLocation);

    // The hooks asked by the ads manager.
    static bool CanShowCrossPromotionInterstitial();
    static bool IsCrossPromotionCoolingDown();
    static void OtherInsterstitialShown();
    static void ShowCrossPromotionInterstitial(std::function<void()> closedCallback, const std::string& analyticsLocation);

    // At most once per run, when the device is online and the "Boot" location allows, opens
    // the start-up popup and answers true (onFinish then runs when it closes); otherwise false,
    // and onFinish is not run. A try refused for being offline is decided by a later try.
    static bool TryShowBootPromotionInterstitial(std::function<void()> onFinish);

    static const std::string& GetInterstitialLocation() { return s_interstitialLocation; }
    static const std::string& GetBootLocation() { return s_bootLocation; }
    static bool IsBootPromotionDecided() { return s_bootCrossPromoInterstititalRequested; }

    // Forgets the run's state (tests).
    static void ResetForTesting();

private:
    static inline std::string s_interstitialLocation;
    static inline std::string s_bootLocation;
    static inline std::string s_currentLocation;
    static inline bool s_bootCrossPromoInterstititalRequested = false;
};
