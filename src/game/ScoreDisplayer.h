#pragma once

#include "core/BaseBehaviour.h"

#include <cstdint>
#include <string>

class ScoreText;

// Shows the score (or the best score) in a text, again after every credit and restart.
// The format may hold one placeholder "{0}" for the number; only that literal is replaced.
class ScoreDisplayer : public Core::BaseBehaviour
{
public:
    void SetText(ScoreText* text);
    void SetIsBestScore(bool isBestScore) { m_isBestScore = isBestScore; }
    void SetFormatString(const std::string& format) { m_formatString = format; }
    ScoreText* GetText() const;

    void OnCreate() override;
    void OnDestroy() override;

private:
    void Refresh();
    void OnAddToScore(int32_t amount);
    void OnRestart(bool playerDied);

    Platform::Ref<ScoreText> m_text;
    bool m_isBestScore = false;
    std::string m_formatString;
};
