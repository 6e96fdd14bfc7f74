#pragma once

#include "core/BaseBehaviour.h"

#include <cstdint>

namespace Platform
{
class Text;
}

// The score and best-score texts of the game screen: the best score ("ScoreWidget.Best" filled
// with it) hides when a run starts and shows again at a restart.
class ScoreWidget : public Core::BaseBehaviour
{
public:
    static constexpr const char* BEST_TEXT_KEY = "ScoreWidget.Best";

    void SetTexts(Platform::Text* currentScore, Platform::Text* bestScore);
    Platform::Text* GetCurrentScoreText() const;
    Platform::Text* GetBestScoreText() const;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void Refresh();
    void SetBestVisible(bool visible);
    void OnStartPressed();
    void OnRestart(bool playerDied);
    void OnAddToScore(int32_t amount);
    void OnGameOverScoreUpdated();

    Platform::Ref<Platform::Text> m_currentScore;
    Platform::Ref<Platform::Text> m_bestScore;
};
