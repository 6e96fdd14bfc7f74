/*
 * Turns smash events into a combo count, a label and a score bonus. A smash's start zeroes the
 * count, rings that award points raise it, and its end shows the label, adds the count to the
 * score and zeroes it again. The label is a separate object that is switched on and off, while
 * this component stays subscribed from OnCreate to OnDestroy.
 */
#include "game/ComboUI.h"

#include "game/GameEvents.h"
#include "game/ScoreManager.h"
#include "platform/ui/Text.h"
#include "ui/UIAnimator.h"

#include "platform/AnimatorController.h"
#include "platform/SceneObject.h"

#include <string>

UIAnimator* ComboUI::AnimateLabel(Platform::SceneObject& label)
{
    using Platform::CurveEase;
    // Built on the first call and shared by every label after that, so the clips must not be
    // changed for one label alone.
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        made->AddState(ANIM_IDLE, Platform::AnimationClip(0.0f));
        Platform::AnimationClip comboIn(0.9f);
        comboIn.SetScale({{0.0f, {0.2f, 0.2f, 1.0f}, CurveEase::BackOut},
                          {0.2f, {1.0f, 1.0f, 1.0f}},
                          {0.6f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseIn},
                          {0.9f, {1.15f, 1.15f, 1.0f}}});
        // The clip ends at alpha 0 but leaves the object active; this class deactivates it only in
        // OnCreate and OnGameOver.
        comboIn.SetAlpha({{0.0f, 0.0f, CurveEase::EaseOut}, {0.1f, 1.0f}, {0.6f, 1.0f, CurveEase::EaseIn}, {0.9f, 0.0f}});
        made->AddState(ANIM_COMBOIN, std::move(comboIn));
        return made;
    }();
    return UIAnimator::AddTo(label, controller);
}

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
    // Works only if the label was set before this point; a label set later keeps its own active
    // state.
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
    // A ring smashed without points leaves the count as it was and does not break the combo.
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
        // Written for any count, though 0 or 1 starts no animation.
        text->SetText("x" + std::to_string(m_combo));
    }
    // The count is copied and reset before the score is touched, so anything AddToScore sets off
    // already sees 0. A smash of one ring adds 1 without popping the label; a smash of five adds
    // 5.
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
