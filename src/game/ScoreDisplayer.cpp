/*
 * Keeps one text label in step with the score keeper. Events only trigger a redraw: the values
 * they carry are ignored, and Refresh reads the current total from ScoreManager instead of adding
 * anything up itself.
 */
#include "game/ScoreDisplayer.h"

#include "game/GameEvents.h"
#include "game/ScoreManager.h"
#include "platform/ui/Text.h"

#include "core/utils/StringExtensions.h"

#include <string>

std::string ScoreDisplayer::FillNumber(const std::string& format, long long number)
{
    return Core::Utils::StringExtensions::FillPlaceholder(format, std::to_string(number));
}

// Does not redraw: a label set after OnCreate keeps its old content until the next score or
// restart event.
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
    // Without a format the bare number is shown; with "Best: {0}" and 42 the label reads "Best:
    // 42".
    text->SetText(m_formatString.empty() ? std::to_string(number) : ScoreDisplayer::FillNumber(m_formatString, number));
}
