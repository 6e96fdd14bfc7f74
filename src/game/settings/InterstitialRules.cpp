/*
 * Decides whether an interstitial ad may appear now, from the settings' ad block and a snapshot of
 * clocks and ad history supplied by the caller. Two parallel rule sets share the start-delay test
 * and the placement lookup; they differ in the global cool-down they compare against, and only the
 * framework set also applies a cool-down per placement. In both, the placement check runs the
 * general check first and looks up the placement only when that passes. The rules store nothing,
 * so recording a shown ad is left to the caller.
 */
#include "game/settings/InterstitialRules.h"

#include "platform/Time.h"

#include <cmath>
#include <limits>

using GrovikObjects::GameSettings;
using GrovikObjects::GameSettingsExtensions;

// Scans in list order and skips null entries and entries without a name, so the first match wins
// and later duplicates have no effect. The returned pointer is borrowed from the ad block and must
// not outlive it.
const GameSettings::InterstitialLocation* InterstitialRules::FindLocation(const GameSettings::AdSettings& ads,
                                                                          const std::string& location)
{
    if (!ads.interstitialLocationSettings)
    {
        return nullptr;
    }
    for (const auto& entry : *ads.interstitialLocationSettings)
    {
        if (entry && entry->location && *entry->location == location)
        {
            return entry.get();
        }
    }
    return nullptr;
}

// The general delay applies on every boot, the first-time delay only while boots is 1 or less.
// With delays of 30000 and 60000, a time of 45000 passes on boot 2 but fails on boot 1.
bool InterstitialRules::StartDelaysPassed(const GameSettings::AdSettings& ads, const InterstitialState& state)
{
    return state.sinceStart > ads.interstitialStartDelay &&
           (state.boots > 1 || state.sinceStart > ads.firstTimeInterstitialStartDelay);
}

bool InterstitialRules::CanShowAnyInterstitial(const GameSettings* settings, const InterstitialState& state)
{
    const GameSettings::AdSettings* ads = GameSettingsExtensions::GetAdSettings(settings);
    if (ads == nullptr)
    {
        return true;
    }
    // A last-ad time of 0 makes the difference the whole epoch time, so an ad that was never shown
    // does not hold back ordinary cool-downs.
    return StartDelaysPassed(*ads, state) && state.now - state.lastRewardAd > ads->rewardAdInterstitialCooldown &&
           state.now - state.lastInterstitial > ads->interstitialGlobalCoolDown;
}

bool InterstitialRules::CanShowInterstitialAtLocation(const GameSettings* settings, const InterstitialState& state,
                                                      const std::string& location)
{
    if (!CanShowAnyInterstitial(settings, state))
    {
        return false;
    }
    const GameSettings::AdSettings* ads = GameSettingsExtensions::GetAdSettings(settings);
    // The general check answers true without an ad block, so this test is what turns that case
    // into a refusal and keeps the lookup from dereferencing null.
    if (ads == nullptr)
    {
        return false;
    }
    const GameSettings::InterstitialLocation* entry = FindLocation(*ads, location);
    return entry != nullptr && entry->canShow;
}

bool InterstitialRules::FrameworkCanShowAnyInterstitial(const GameSettings* settings, const InterstitialState& state)
{
    const GameSettings::AdSettings* ads = GameSettingsExtensions::GetAdSettings(settings);
    if (ads == nullptr)
    {
        return true;
    }
    return StartDelaysPassed(*ads, state) && state.now - state.lastRewardAd > ads->rewardAdInterstitialCooldown &&
           state.now - state.lastInterstitial > GetInterstitialGlobalCoolDown(settings, state);
}

int64_t InterstitialRules::GetInterstitialGlobalCoolDown(const GameSettings* settings, const InterstitialState& state)
{
    const GameSettings::AdSettings* ads = GameSettingsExtensions::GetAdSettings(settings);
    if (ads == nullptr)
    {
        return 0;
    }
    float coolDown = static_cast<float>(ads->interstitialGlobalCoolDown);
    // An unanswered consent question leaves the cool-down unscaled. After a refusal, 60000 with a
    // multiplier of 1.5 becomes 90000.
    if (state.consentAnswered && !state.consentGiven && settings->gdpr)
    {
        coolDown *= settings->gdpr->interstitialGlobalCoolDownNoConsentMultiplier;
    }
    // The multiplier comes from the server: a product beyond the 64-bit range is clamped
    // rather than converted (not-a-number counts as no cool-down).
    if (std::isnan(coolDown))
    {
        return 0;
    }
    // This is 2 to the power 63, one more than the highest int64_t, which a float cannot hold
    // exactly. The test must therefore include equality, because converting an out-of-range float
    // is undefined behaviour.
    constexpr float ABOVE_HIGHEST = 9.2233720368547758e18f;
    if (coolDown >= ABOVE_HIGHEST)
    {
        return std::numeric_limits<int64_t>::max();
    }
    if (coolDown <= -ABOVE_HIGHEST)
    {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(coolDown);
}

bool InterstitialRules::FrameworkCanShowInterstitialAtLocation(const GameSettings* settings,
                                                               const InterstitialState& state,
                                                               const std::string& location)
{
    if (!FrameworkCanShowAnyInterstitial(settings, state))
    {
        return false;
    }
    const GameSettings::AdSettings* ads = GameSettingsExtensions::GetAdSettings(settings);
    if (ads == nullptr)
    {
        return false;
    }
    const GameSettings::InterstitialLocation* entry = FindLocation(*ads, location);
    if (entry == nullptr || !entry->canShow)
    {
        return false;
    }
    // No record means the placement has not shown an ad yet, so its own cool-down cannot block it.
    // That cool-down is used raw, without the consent multiplier.
    auto shown = state.lastInterstitialAtLocation.find(location);
    if (shown == state.lastInterstitialAtLocation.end())
    {
        return true;
    }
    return state.now - shown->second > entry->cooldown;
}

int64_t InterstitialRules::ElapsedSinceStart()
{
    // The cast drops the fraction: 1.2345 seconds gives 1234.
    return static_cast<int64_t>(static_cast<float>(Platform::Time::RealtimeSinceStartup()) * 1000.0f);
}
