#pragma once

#include "core/BaseBehaviour.h"
#include "core/tween/TimeScaleIndependentAnimation.h"
#include "platform/Animator.h"

#include <functional>
#include <string>

namespace Platform
{
class Text;
class Button;
} // namespace Platform

namespace Core::GDPR
{

// The consent screens' animated switch: a description and a pill whose knob slides to the
// right while on. A press flips the status, plays "ToggleOff" or "ToggleOn" and calls the
// callback with the new status. Its animations run in real time, so the switch moves while
// the game's time is stopped.
class GDPRToggleBox : public BaseBehaviour
{
public:
    using PressedCallback = std::function<void(bool)>;

    static constexpr const char* ANIM_ON = "On";
    static constexpr const char* ANIM_OFF = "Off";
    static constexpr const char* ANIM_TOGGLE_ON = "ToggleOn";
    static constexpr const char* ANIM_TOGGLE_OFF = "ToggleOff";
    static constexpr float HEIGHT = 72.0f;
    static constexpr float SWITCH_WIDTH = 96.0f;
    static constexpr float SWITCH_HEIGHT = 54.0f;
    static constexpr float SLIDE_TIME = 0.18f;

    // Makes the switch on object (placed by the caller): description, pill, knob, animations.
    static GDPRToggleBox* Build(Platform::SceneObject& object);

    // Sets the status, the description and the callback and jumps to "On" or "Off".
    void Config(bool isToggleOn, const std::string& text, PressedCallback pressedCallback);
    void OnTogglePressed();
    bool GetStatus() const { return m_status; }
    void Hide();
    void Show();

    Platform::Text* Description() const { return m_descBox.Get(); }
    // The pressable pill (what a player taps).
    Platform::Button* SwitchButton() const { return m_button.Get(); }

private:
    bool m_status = false;
    Platform::Ref<Platform::Text> m_descBox;
    Platform::Ref<Platform::Button> m_button;
    PressedCallback m_pressedCallback;
    Platform::Ref<TimeScaleIndependentAnimation<Platform::Animator>> m_toggle;
};

} // namespace Core::GDPR
