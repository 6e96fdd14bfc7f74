#pragma once

#include "ui/Screen.h"

namespace Platform
{
class Text;
}

// The level-complete screen. When it opens it records the completion: the game-overs of the
// level are cleared, the run of levels completed without dying ("LEVELS_COMPLETED_WITHOUT_DYING")
// and the total ("CHALLENGES_COMPLETED") each grow by one and are reported to the quests and the
// menu observer, and the level-end report goes out. Its one button builds the next level and
// returns to the start screen, then tries the interstitial "interstitial_gameover".
//
// The screen hides itself before it asks for the start screen, so its half of that transition
// completes at once (a hidden screen plays no outro): its template needs no outro toward the
// start screen. The button works once.
class LevelCompleteUI : public Screen
{
public:
    static constexpr const char* BUTTON_SOUND = "BUTTON_POSITIVE";

    // Template content: the texts showing the completed level's number and the score; either
    // may be missing.
    void SetTexts(Platform::Text* level, Platform::Text* score);

    void OnNextLevelPressed();
    void SetChallengeComplete();
    static void TryShowInterstitial();

    bool WasPressed() const { return m_pressed; }

    void OnEnable() override;
    void OnStart() override;

private:
    Platform::Ref<Platform::Text> m_levelText;
    Platform::Ref<Platform::Text> m_scoreText;
    bool m_pressed = false;
};
