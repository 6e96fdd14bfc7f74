#pragma once

#include "core/MonoSingleton.h"

class BallThemeAccessor;

// The game's ball-skin service: the equipped ball, the free trial of a ball for one level and
// the quest objectives about skins.
class ZorblitThemeUtils : public Core::MonoSingleton<ZorblitThemeUtils>
{
public:
    static constexpr const char* BALL_CATEGORY_ID = "balls";
    static constexpr const char* DEFAULT_BALL_THEME = "Character";
    static constexpr const char* FREE_TRIAL_SKIN = "FREE_TRIAL_SKIN";
    static constexpr const char* PREVIOUS_SKIN_BEFORE_TRIAL = "PREVIOUS_SKIN_BEFORE_TRIAL";

    // The ball skin equipped in the category "balls" (or the category's default, "Character",
    // whose ball is BallTemplates::DEFAULT_BALL), or null when nothing is equipped or the
    // skin's ball template is not registered.
    const BallThemeAccessor* GetCurrentlyEquippedBall() const;
    // Ends a running free trial: the skin worn before it is equipped again and the trial
    // record is cleared.
    void TryUnequipFreeTrialSkin();
    // Reports the quest objective "UnlockXSkins" with 1.
    void UnlockTheme();

protected:
    void Init() override {}
};
