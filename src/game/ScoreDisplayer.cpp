#include "game/ScoreDisplayer.h"

#include "game/GameEvents.h"
#include "game/ScoreManager.h"
#include "platform/ui/Text.h"

#include <string>

std::string ScoreDisplayer::FillNumber(const std::string& format, long long number)
{
    static const std::string PLACEHOLDER = "{0}";
    const std::string digits = std::to_string(number);
    std::string result;
    result.reserve(format.size() + digits.size());
    size_t from = 0;
    while (true)
    {
        size_t at = format.find(PLACEHOLDER, from);
        if (at == std::string::npos)
        {
            result.append(format, from, std::string::npos);
            return result;
        }
        result.append(format, from, at - from);
        result += digits;
        from = at + PLACEHOLDER.size();
    }
}

void ScoreDisplayer::SetText(Platform::Text* text)
{
    m_text = text;
}

Platform::Text* ScoreDisplayer::GetText() const
{
    return m_text.Get();
}

void ScoreDisplayer::OnCreate()
{
    BaseBehaviour::OnCreate();
    GameEvents::AddToScore.Subscribe(this, &ScoreDisplayer::OnAddToScore);
    GameEvents::Restart.Subscribe(this, &ScoreDisplayer::OnRestart);
    Refresh();
}

void ScoreDisplayer::OnDestroy()
{
    GameEvents::AddToScore.UnsubscribeAll(this);
    GameEvents::Restart.UnsubscribeAll(this);
    BaseBehaviour::OnDestroy();
}

void ScoreDisplayer::OnAddToScore(int32_t amount)
{
    (void)amount;
    Refresh();
}

void ScoreDisplayer::OnRestart(bool playerDied)
{
    (void)playerDied;
    Refresh();
}

void ScoreDisplayer::Refresh()
{
    Platform::Text* text = m_text.Get();
    ScoreManager* scores = ScoreManager::Instance();
    if (text == nullptr || scores == nullptr)
    {
        return;
    }
    int number = m_isBestScore ? scores->bestScore() : scores->score();
    text->SetText(m_formatString.empty() ? std::to_string(number) : ScoreDisplayer::FillNumber(m_formatString, number));
}
