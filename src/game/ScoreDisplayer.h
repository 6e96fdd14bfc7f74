#pragma once

#include "core/BaseBehaviour.h"

#include <cstdint>
#include <string>

namespace Platform
{
class Text;
}

// Shows the score (or the best score) in a text, again after every credit and restart.
// The format may hold one placeholder "{0}" for the number; only that literal is replaced.
class ScoreDisplayer : public Core::BaseBehaviour
{
public:
    // The format with every literal "{0}" replaced by the number in decimal; nothing else in
    // it has a meaning.
    static std::string FillNumber(const std::string& format, long long number);

    void SetText(Platform::Text* text);
    void SetIsBestScore(bool isBestScore) { m_isBestScore = isBestScore; }
    void SetFormatString(const std::string& format) { m_formatString = format; }
    Platform::Text* GetText() const;

    void OnCreate() override;
    void OnDestroy() override;

private:
    void Refresh();
    void OnAddToScore(int32_t amount);
    void OnRestart(bool playerDied);

    Platform::Ref<Platform::Text> m_text;
    bool m_isBestScore = false;
    std::string m_formatString;
};
