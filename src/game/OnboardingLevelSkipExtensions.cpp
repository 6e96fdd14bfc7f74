/*
 * Looks up the skip rule for a level number and fail count, and limits the result to the rule's
 * level range.
 */
#include "game/OnboardingLevelSkipExtensions.h"

#include <algorithm>

int32_t OnboardingLevelSkipExtensions::GetLevelsToSkip(const GrovikObjects::GameSettings* settings,
                                                        int32_t levelNumber, int32_t fails)
{
    if (settings == nullptr || !settings->onboardingLevelSkipSettings)
    {
        return 0;
    }
    const auto& rule = *settings->onboardingLevelSkipSettings;
    if (levelNumber < rule.startLevelNumber || levelNumber >= rule.finishLevelNumber || !rule.skipSettings)
    {
        return 0;
    }
    // The first match in list order wins, so the order of the entries matters.
    for (const auto& entry : *rule.skipSettings)
    {
        if (entry && entry->failCount >= fails)
        {
            // With finishLevelNumber 10 and levelNumber 7, room is 2, so an entry of 5 gives 2.
            const int64_t room = static_cast<int64_t>(rule.finishLevelNumber) - levelNumber - 1;
            return static_cast<int32_t>(std::min<int64_t>(entry->levelsToSkip, room));
        }
    }
    return 0;
}
