#include "game/ComboUI.h"

#include "game/GameEvents.h"
#include "game/ScoreManager.h"
#include "platform/ui/Text.h"
#include "ui/UIAnimator.h"

#include "platform/SceneObject.h"

#include <string>

void ComboUI::SetComboText(Platform::Text* comboText)
{
    m_comboText = comboText;
}

Platform::Text* ComboUI::GetComboText() const
{
    return m_comboText.Get();
}

void ComboUI::OnCreate()
{
    BaseBehaviour::OnCreate();
    GameEvents::SmashStarted.Subscribe(this, &ComboUI::OnSmashStarted);
    GameEvents::RingSmashed.Subscribe(this, &ComboUI::OnRingSmashed);
    GameEvents::SmashEnded.Subscribe(this, &ComboUI::OnSmashEnded);
    GameEvents::GameOver.Subscribe(this, &ComboUI::OnGameOver);
    SetComboVisible(false);
}

void ComboUI::OnDestroy()
{
    GameEvents::SmashStarted.UnsubscribeAll(this);
    GameEvents::RingSmashed.UnsubscribeAll(this);
    GameEvents::SmashEnded.UnsubscribeAll(this);
    GameEvents::GameOver.UnsubscribeAll(this);
    BaseBehaviour::OnDestroy();
}

void ComboUI::OnSmashStarted()
{
    m_combo = 0;
}

void ComboUI::OnRingSmashed(Ring* ring, bool awardPoints)
{
    (void)ring;
    if (awardPoints)
    {
        ++m_combo;
    }
}

void ComboUI::OnSmashEnded()
{
    if (m_combo >= 2)
    {
        SetComboVisible(true);
        Platform::SceneObject* label = m_comboObject;
        UIAnimator* animator = label != nullptr && !label->IsDestroyed() ? label->GetComponent<UIAnimator>() : nullptr;
        if (animator != nullptr)
        {
            animator->PlayAnimation(ANIM_COMBOIN, {}, 0.0f, false);
        }
    }
    if (Platform::Text* text = m_comboText.Get())
    {
        text->SetText("x" + std::to_string(m_combo));
    }
    int combo = m_combo;
    m_combo = 0;
    if (combo >= 1)
    {
        if (ScoreManager* score = ScoreManager::Instance())
        {
            score->AddToScore(combo);
        }
    }
}

void ComboUI::OnGameOver()
{
    SetComboVisible(false);
}

void ComboUI::SetComboVisible(bool visible)
{
    Platform::SceneObject* label = m_comboObject;
    // The label is never this counter's own object: hiding that would stop the counter.
    if (label != nullptr && !label->IsDestroyed() && label != Object() && label->ActiveSelf() != visible)
    {
        label->SetActive(visible);
    }
}
