#pragma once

#include "core/MonoSingleton.h"

#include <cstdint>
#include <string>

// The score keeper: turns each finished smash into points, keeps the running and the best score
// in the save store ("SCORE" and "HIGH_SCORE" of the progress bucket), reports the quest
// objectives about breaking, combos, taps and score, and keeps the per-level counters of the
// end-of-level report.
//
// A smash of n rings earns ceil(m * n(n+1)/2) points (ceil(m) for one ring), where m is the
// level multiplier: (level index + 1) x the score settings' levelMultiplier, or
// (level index + 1) without score settings.
class ScoreManager : public Core::MonoSingleton<ScoreManager>
{
public:
    // Credits one finished smash of `combo` rings (called by the combo counter; 0 or less
    // credits nothing).
    void AddToScore(int combo);

    int score() const { return m_score; }
    int bestScore() const { return m_bestScore; }
    int GetScore() const { return m_score; }
    int GetBestScore() const { return m_bestScore; }

    // The level multiplier m.
    float GetLevelMult() const;
    // The points one smash of n rings earns at multiplier m.
    static int PointsFor(int rings, float multiplier);

    int GetAndResetNumberOfCombos();
    int GetAndResetScoreThisLevel();
    // Whether the last restart found a high score; answers it once.
    bool WasThatGameAHighScore();

    int GetTapsThisRun() const { return m_tapsThisRun; }

    void OnCreate() override;
    void OnDestroy() override;

protected:
    void Init() override;

private:
    void OnRestart(bool playerDied);
    void OnLevelComplete();
    void SetScore(int score);
    void SetBestScore(int bestScore);

    int m_score = 0;
    int m_bestScore = 0;
    bool m_wasLastScoreHighScore = false;
    bool m_awardNoComboMission = true;
    int m_tapsThisRun = 0;
    int m_numberOfCombos = 0;
    int m_scoreThisLevel = 0;
    bool m_loaded = false;
};
