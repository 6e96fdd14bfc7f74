#pragma once

#include "game/settings/GameSettings.h"

#include <cstdint>

// How many levels a player who keeps failing an early level may skip, by the settings'
// "onboardingLevelSkipSettings".
class OnboardingLevelSkipExtensions
{
public:
    OnboardingLevelSkipExtensions() = delete;

    // 0 outside [startLevelNumber, finishLevelNumber), without a block or without an entry
    // whose failCount is at least `fails`; otherwise that entry's levelsToSkip, cut so that the
    // player lands at most on finishLevelNumber - 1.
    static int32_t GetLevelsToSkip(const GrovikObjects::GameSettings* settings, int32_t levelNumber, int32_t fails);
};
