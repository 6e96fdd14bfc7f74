#pragma once

#include "game/settings/GameSettings.h"

#include <cstdint>
#include <map>
#include <string>

// What the interstitial rules weigh besides the settings: the clocks and the ad history kept by
// the settings manager.
struct InterstitialState
{
    // Epoch milliseconds.
    int64_t now = 0;
    // Real time since the app started, in milliseconds (see InterstitialRules::ElapsedSinceStart).
    int64_t sinceStart = 0;
    // Boots of the app, this one included.
    int32_t boots = 0;
    // Epoch milliseconds of the last rewarded ad and of the last interstitial shown (0: never).
    int64_t lastRewardAd = 0;
    int64_t lastInterstitial = 0;
    // Epoch milliseconds of the last interstitial per placement (the framework rule only).
    std::map<std::string, int64_t> lastInterstitialAtLocation;
    // The privacy-consent answer (the framework rule only).
    bool consentAnswered = false;
    bool consentGiven = false;
};

// Whether an interstitial may show now, from the document's ad block (the Android one when
// present). Without any ad block an interstitial may show in general but at no placement,
// since no placement is listed. Every comparison is strict.
class InterstitialRules
{
public:
    InterstitialRules() = delete;

    // The game's rule, the one the ads manager asks: start delays (the first-boot delay on the
    // first boot only), the rewarded-ad cool-down and the raw global cool-down.
    static bool CanShowAnyInterstitial(const GrovikObjects::GameSettings* settings, const InterstitialState& state);
    // The game's rule, then the "canShow" of the first entry listing the placement.
    static bool CanShowInterstitialAtLocation(const GrovikObjects::GameSettings* settings,
                                              const InterstitialState& state, const std::string& location);

    // The framework's rule: as the game's, but the global cool-down grows by the consent
    // multiplier when consent was refused, and each placement has its own cool-down.
    static bool FrameworkCanShowAnyInterstitial(const GrovikObjects::GameSettings* settings,
                                                const InterstitialState& state);
    static int64_t GetInterstitialGlobalCoolDown(const GrovikObjects::GameSettings* settings,
                                                 const InterstitialState& state);
    static bool FrameworkCanShowInterstitialAtLocation(const GrovikObjects::GameSettings* settings,
                                                       const InterstitialState& state, const std::string& location);

    // The engine's real time since start as the rules measure it: seconds as a float, times
    // 1000, truncated.
    static int64_t ElapsedSinceStart();

private:
    static const GrovikObjects::GameSettings::InterstitialLocation* FindLocation(
        const GrovikObjects::GameSettings::AdSettings& ads, const std::string& location);
    static bool StartDelaysPassed(const GrovikObjects::GameSettings::AdSettings& ads, const InterstitialState& state);
};
