/*
 * Checks when an interstitial ad may be shown, from a settings document and a snapshot of times,
 * boots and consent. Settings() parses JSON into the document and State() builds the snapshot, and
 * each test hands both to the static functions of InterstitialRules. The CanShow functions look at
 * delays, global cool-downs and the placement list, while the Framework variants also apply the
 * consent multiplier and each placement's own cool-down. The clock is a field of the snapshot, so
 * no test waits or depends on real time.
 */
#include "game/ContentDocuments.h"
#include "game/settings/InterstitialRules.h"

#include "backend/objects/ServerObjectBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using GrovikObjects::GameSettings;

namespace
{

// A fixed instant in epoch milliseconds. Only distances from it matter, but it must be far larger
// than the cool-downs in RULES, because a time of 0 stands for an ad that was never shown.
constexpr int64_t NOW = 1700000000000;

// Parses through the same ParseResponse path as other server objects. The rules take a raw
// pointer, so a test must hold the returned shared_ptr for as long as it calls them.
std::shared_ptr<GameSettings> Settings(const std::string& json)
{
    auto settings = Grovik::MakeServerObject<GameSettings>();
    settings->ParseResponse(DecodeOrFail(json), true);
    return settings;
}

// Start delay 60 s, first-boot delay 180 s, rewarded cool-down 10 s, global cool-down 30 s;
// "interstitial_gameover" listed twice (only the first counts), "interstitial_boot" not shown.
constexpr const char* RULES = R"({
  "adSettingsAndroid": {
    "interstitialGlobalCoolDown": 30000, "rewardAdInterstitialCooldown": 10000,
    "firstTimeInterstitialStartDelay": 180000, "interstitialStartDelay": 60000,
    "interstitialLocationSettings": [
      {"location": "interstitial_gameover", "canShow": true, "cooldown": 5000},
      {"location": "interstitial_gameover", "canShow": false, "cooldown": 0},
      {"location": "interstitial_boot", "canShow": false, "cooldown": 0}
    ]
  },
  "gdpr": {"interstitialGlobalCoolDownNoConsentMultiplier": 2.0}
})";

// Turns ages into timestamps: 10000 becomes NOW - 10000, and an age of 0 becomes NOW itself. The
// consent fields and the per-placement times keep their defaults, and tests that need them set
// them afterwards.
InterstitialState State(int64_t sinceStart, int32_t boots, int64_t rewardAgo, int64_t interstitialAgo)
{
    InterstitialState state;
    state.now = NOW;
    state.sinceStart = sinceStart;
    state.boots = boots;
    // A negative age gives the timestamp 0, so the elapsed time is the whole of NOW, about 1.7e12
    // ms, which is beyond the 10 s and 30 s cool-downs.
    state.lastRewardAd = rewardAgo < 0 ? 0 : NOW - rewardAgo;
    state.lastInterstitial = interstitialAgo < 0 ? 0 : NOW - interstitialAgo;
    return state;
}

} // namespace

TEST(InterstitialRules, GameRuleTable)
{
    auto settings = Settings(RULES);
    // One row is a snapshot and its two expected answers. They differ where the timing allows an
    // ad but the placement refuses it, as in the last three rows.
    struct Case
    {
        const char* what;
        int64_t sinceStart;
        int32_t boots;
        int64_t rewardAgo;       // -1: never
        int64_t interstitialAgo; // -1: never
        const char* location;
        bool any;
        bool atLocation;
    };
    // The limits are exclusive: 60000 ms after the start is still blocked and 60001 is allowed.
    // The row with 0 boots sits at 180000 ms, well past the 60 s delay, so its refusal shows that
    // an uncounted boot takes the 180 s first-boot delay.
    const Case cases[] = {
        {"before the start delay", 60000, 2, -1, -1, "interstitial_gameover", false, false},
        {"second boot, start delay passed", 60001, 2, -1, -1, "interstitial_gameover", true, true},
        {"first boot, only the start delay passed", 179999, 1, -1, -1, "interstitial_gameover", false, false},
        {"first boot, first-boot delay passed", 180001, 1, -1, -1, "interstitial_gameover", true, true},
        {"boots not yet counted", 180000, 0, -1, -1, "interstitial_gameover", false, false},
        {"rewarded ad exactly at its cool-down", 200000, 2, 10000, -1, "interstitial_gameover", false, false},
        {"rewarded ad past its cool-down", 200000, 2, 10001, -1, "interstitial_gameover", true, true},
        {"interstitial exactly at the global cool-down", 200000, 2, -1, 30000, "interstitial_gameover", false, false},
        {"interstitial past the global cool-down", 200000, 2, -1, 30001, "interstitial_gameover", true, true},
        {"placement not shown", 200000, 2, -1, -1, "interstitial_boot", true, false},
        {"placement not listed", 200000, 2, -1, -1, "interstitial_pause", true, false},
        {"placement names are exact", 200000, 2, -1, -1, "Interstitial_GameOver", true, false},
    };
    for (const Case& c : cases)
    {
        InterstitialState state = State(c.sinceStart, c.boots, c.rewardAgo, c.interstitialAgo);
        EXPECT_EQ(InterstitialRules::CanShowAnyInterstitial(settings.get(), state), c.any) << c.what;
        EXPECT_EQ(InterstitialRules::CanShowInterstitialAtLocation(settings.get(), state, c.location), c.atLocation)
            << c.what;
    }

    // The game rule ignores the consent multiplier and per-placement cool-downs.
    InterstitialState refused = State(200000, 2, -1, 30001);
    // With the multiplier the cool-down would be 30000 * 2 = 60000 and an age of 30001 would be
    // refused. The placement's time of NOW would likewise fail its 5000 ms cool-down.
    refused.consentAnswered = true;
    refused.lastInterstitialAtLocation["interstitial_gameover"] = NOW;
    EXPECT_TRUE(InterstitialRules::CanShowInterstitialAtLocation(settings.get(), refused, "interstitial_gameover"));
}

TEST(InterstitialRules, FrameworkRuleAddsConsentAndPlacementCoolDowns)
{
    auto settings = Settings(RULES);
    // An age of 45000 lies between the plain cool-down of 30000 and the doubled 60000, so the
    // consent state alone decides the answers below.
    InterstitialState state = State(200000, 2, -1, 45000);
    EXPECT_EQ(InterstitialRules::GetInterstitialGlobalCoolDown(settings.get(), state), 30000);
    EXPECT_TRUE(InterstitialRules::FrameworkCanShowAnyInterstitial(settings.get(), state));

    // Consent refused doubles the cool-down; consent given or not yet answered does not.
    state.consentAnswered = true;
    EXPECT_EQ(InterstitialRules::GetInterstitialGlobalCoolDown(settings.get(), state), 60000);
    EXPECT_FALSE(InterstitialRules::FrameworkCanShowAnyInterstitial(settings.get(), state));
    state.consentGiven = true;
    EXPECT_TRUE(InterstitialRules::FrameworkCanShowAnyInterstitial(settings.get(), state));

    // The placement's own cool-down, measured from its last interstitial.
    EXPECT_TRUE(InterstitialRules::FrameworkCanShowInterstitialAtLocation(settings.get(), state, "interstitial_gameover"));
    // Exactly 5000 ms is still inside the cool-down, and 5001 is the first age that passes, the
    // same exclusive limit as the global rules.
    state.lastInterstitialAtLocation["interstitial_gameover"] = NOW - 5000;
    EXPECT_FALSE(InterstitialRules::FrameworkCanShowInterstitialAtLocation(settings.get(), state, "interstitial_gameover"));
    state.lastInterstitialAtLocation["interstitial_gameover"] = NOW - 5001;
    EXPECT_TRUE(InterstitialRules::FrameworkCanShowInterstitialAtLocation(settings.get(), state, "interstitial_gameover"));
    EXPECT_FALSE(InterstitialRules::FrameworkCanShowInterstitialAtLocation(settings.get(), state, "interstitial_boot"));

    // A multiplier beyond every cool-down the clock can reach blocks, without overflowing.
    auto huge = Settings(R"({"adSettings": {"interstitialGlobalCoolDown": 30000},
                             "gdpr": {"interstitialGlobalCoolDownNoConsentMultiplier": 1000000000000000000000000000000.0}})");
    // The product is 30000 * 1e30 = 3e34, far above the int64_t range, so the result must be
    // capped at INT64_MAX before it is converted. No ad was ever shown here, yet the elapsed time
    // of about 1.7e12 ms is still below that cap.
    InterstitialState refused = State(200000, 2, -1, -1);
    refused.consentAnswered = true;
    EXPECT_EQ(InterstitialRules::GetInterstitialGlobalCoolDown(huge.get(), refused), INT64_MAX);
    EXPECT_FALSE(InterstitialRules::FrameworkCanShowAnyInterstitial(huge.get(), refused));
}

TEST(InterstitialRules, WithoutAdRulesNothingShowsAtAnyPlacement)
{
    auto bare = Settings("{}");
    // The harshest timing: no time since the start, a first boot and both ads shown at this very
    // instant. That any ad is still allowed shows that absent settings mean no delays, while a
    // placement needs a listed entry to be allowed.
    InterstitialState state = State(0, 1, 0, 0);
    // Both casts are needed so that the braced list has one element type; a bare nullptr and a
    // GameSettings pointer would not deduce to a common one.
    for (const GameSettings* settings : {static_cast<const GameSettings*>(nullptr),
                                         static_cast<const GameSettings*>(bare.get())})
    {
        EXPECT_TRUE(InterstitialRules::CanShowAnyInterstitial(settings, state));
        EXPECT_FALSE(InterstitialRules::CanShowInterstitialAtLocation(settings, state, "interstitial_gameover"));
        EXPECT_TRUE(InterstitialRules::FrameworkCanShowAnyInterstitial(settings, state));
        EXPECT_FALSE(InterstitialRules::FrameworkCanShowInterstitialAtLocation(settings, state, "interstitial_gameover"));
    }
}
