/*
 * Redraws the game screen's two score texts from ScoreManager when a score or run event arrives,
 * and switches the best-score text on and off with the run. Handlers refresh first and change
 * visibility afterwards, so the best score is up to date when it appears. Either text may be
 * missing; it is then skipped without affecting the other.
 */
#include "game/ScoreWidget.h"

#include "game/GameEvents.h"
#include "game/ScoreDisplayer.h"
#include "game/ScoreManager.h"
#include "platform/ui/Text.h"
#include "services/TextManager.h"

#include "platform/SceneObject.h"

#include <string>

void ScoreWidget::SetTexts(Platform::Text* currentScore, Platform::Text* bestScore)
{
    m_currentScore = currentScore;
    m_bestScore = bestScore;
}

Platform::Text* ScoreWidget::GetCurrentScoreText() const
{
    return m_currentScore.Get();
}

Platform::Text* ScoreWidget::GetBestScoreText() const
{
    return m_bestScore.Get();
}

void ScoreWidget::OnCreate()
{
    BaseBehaviour::OnCreate();
    GameEvents::StartPressed.Subscribe(this, &ScoreWidget::OnStartPressed);
    GameEvents::Restart.Subscribe(this, &ScoreWidget::OnRestart);
    GameEvents::AddToScore.Subscribe(this, &ScoreWidget::OnAddToScore);
    GameEvents::GameOverScoreUpdated.Subscribe(this, &ScoreWidget::OnGameOverScoreUpdated);
}

void ScoreWidget::OnStart()
{
    BaseBehaviour::OnStart();
    // Gives the texts their first content before any event has arrived.
    Refresh();
}

void ScoreWidget::OnDestroy()
{
    GameEvents::StartPressed.UnsubscribeAll(this);
    GameEvents::Restart.UnsubscribeAll(this);
    GameEvents::AddToScore.UnsubscribeAll(this);
    GameEvents::GameOverScoreUpdated.UnsubscribeAll(this);
    BaseBehaviour::OnDestroy();
}

void ScoreWidget::Refresh()
{
    ScoreManager* scores = ScoreManager::Instance();
    if (scores == nullptr)
    {
        return;
    }
    if (Platform::Text* best = m_bestScore.Get())
    {
        best->SetText(ScoreDisplayer::FillNumber(Core::Localisation::TextManager::Get(BEST_TEXT_KEY), scores->bestScore()));
    }
    if (Platform::Text* current = m_currentScore.Get())
    {
        current->SetText(std::to_string(scores->score()));
    }
}

void ScoreWidget::SetBestVisible(bool visible)
{
    Platform::Text* best = m_bestScore.Get();
    // Visibility is switched on the text's scene object, so without a text or an object there is
    // nothing to do.
    Platform::SceneObject* object = best != nullptr ? best->Object() : nullptr;
    // Never this widget's own object: hiding that would stop the widget.
    if (object != nullptr && object != Object() && object->ActiveSelf() != visible)
    {
        object->SetActive(visible);
    }
}

void ScoreWidget::OnStartPressed()
{
    Refresh();
    SetBestVisible(false);
}

void ScoreWidget::OnRestart(bool playerDied)
{
    (void)playerDied;
    Refresh();
    SetBestVisible(true);
}

void ScoreWidget::OnAddToScore(int32_t amount)
{
    (void)amount;
    Refresh();
}

// ScoreManager sends this at the end of its own restart handling, so the final scores show even if
// this widget's OnRestart ran before they were settled.
void ScoreWidget::OnGameOverScoreUpdated()
{
    Refresh();
    SetBestVisible(true);
}
