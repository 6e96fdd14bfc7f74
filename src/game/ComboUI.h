#pragma once

#include "core/BaseBehaviour.h"

class UIAnimator;

namespace Platform
{
class SceneObject;
class Text;
} // namespace Platform

// The combo counter: counts the rings of the current smash and, when the smash ends, hands the
// count to the score keeper and shows "x" + count for smashes of two or more rings.
class ComboUI : public Core::BaseBehaviour
{
public:
    static constexpr const char* ANIM_COMBOIN = "ComboIn";
    // The label's state before its first combo.
    static constexpr const char* ANIM_IDLE = "Idle";

    // Gives a combo label its animator: "ComboIn" pops the label in with an overshooting scale,
    // holds it, then grows and fades it out (0.9 s); "Idle" leaves it as it is.
    static UIAnimator* AnimateLabel(Platform::SceneObject& label);

    // Template content: the combo label's object (with its animator) and its text.
    void SetComboObject(Platform::SceneObject* comboObject) { m_comboObject = comboObject; }
    void SetComboText(Platform::Text* comboText);

    int GetCombo() const { return m_combo; }
    Platform::SceneObject* GetComboObject() const { return m_comboObject; }
    Platform::Text* GetComboText() const;

    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnSmashStarted();
    void OnRingSmashed(class Ring* ring, bool awardPoints);
    void OnSmashEnded();
    void OnGameOver();
    void SetComboVisible(bool visible);

    // A child of this component's object: lives as long as it does (checked before use).
    Platform::SceneObject* m_comboObject = nullptr;
    Platform::Ref<Platform::Text> m_comboText;
    int m_combo = 0;
};
