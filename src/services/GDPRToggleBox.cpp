/*
 * Builds a two-state switch and keeps its status, its picture and its owner in step. Build creates
 * the parts and the animator with four states, two resting poses and two slides between them.
 * Config then sets the status without a slide and without calling the callback, while a press goes
 * through OnTogglePressed, which flips the status, slides and reports. The status lives in
 * m_status alone; the animation follows it and is never read back.
 */
#include "services/GDPRToggleBox.h"

#include "platform/AnimatorController.h"
#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/ConsentLook.h"
#include "ui/UIShapes.h"

#include <memory>

namespace Core::GDPR
{

namespace
{

// 54 - 10 = 44, which leaves 5 units of pill above and below the knob.
constexpr float KNOB = GDPRToggleBox::SWITCH_HEIGHT - 10.0f;
// Half of 96 - 54 is 21, the knob's distance from the pill's centre in either state. At +21 its
// right edge lies at 21 + 22 = 43, 5 units inside the pill's edge at 48, the same margin as above
// and below.
constexpr float KNOB_TRAVEL = 0.5f * (GDPRToggleBox::SWITCH_WIDTH - GDPRToggleBox::SWITCH_HEIGHT);

// Made per switch: the on colour is the palette's at the moment the switch is built.
std::shared_ptr<const Platform::AnimatorController> SwitchController()
{
    {
        using Platform::AnimationClip;
        using Platform::AnimationCurve;
        using Platform::AnimatedProperty;
        using Platform::CurveEase;
        auto made = std::make_shared<Platform::AnimatorController>();
        const glm::vec4 on = ConsentLook::Accent();
        const glm::vec4 off = ConsentLook::SWITCH_OFF;
        // A clip of zero length that holds one pose, for showing a state without any movement.
        auto rest = [&](bool isOn) {
            AnimationClip clip(0.0f);
            clip.SetCurve(AnimatedProperty::PositionX, AnimationCurve::Constant(isOn ? KNOB_TRAVEL : -KNOB_TRAVEL), "Knob");
            clip.SetColor({{0.0f, isOn ? on : off}}, "");
            return clip;
        };
        // Starts at one resting pose and ends at the other, in both place and colour, so that a
        // slide and a jump leave the switch looking the same. Turning on moves the knob from -21
        // to 21.
        auto slide = [&](bool toOn) {
            AnimationClip clip(GDPRToggleBox::SLIDE_TIME);
            const float from = toOn ? -KNOB_TRAVEL : KNOB_TRAVEL;
            clip.SetCurve(AnimatedProperty::PositionX,
                          AnimationCurve::Between(from, -from, GDPRToggleBox::SLIDE_TIME, CurveEase::EaseOut), "Knob");
            clip.SetColor({{0.0f, toOn ? off : on}, {GDPRToggleBox::SLIDE_TIME, toOn ? on : off}}, "");
            return clip;
        };
        made->AddState(GDPRToggleBox::ANIM_ON, rest(true));
        made->AddState(GDPRToggleBox::ANIM_OFF, rest(false));
        made->AddState(GDPRToggleBox::ANIM_TOGGLE_ON, slide(true));
        made->AddState(GDPRToggleBox::ANIM_TOGGLE_OFF, slide(false));
        return made;
    }
}

} // namespace

GDPRToggleBox* GDPRToggleBox::Build(Platform::SceneObject& object)
{
    auto* box = object.AddComponent<GDPRToggleBox>();
    Platform::RectTransform::Ensure(object);

    Platform::RectTransform* descRect = Platform::RectTransform::Create("Description", &object);
    descRect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    descRect->SetOffsetMin({0.0f, 0.0f});
    // Keeps 96 + 24 = 120 units free on the right, so that long text wraps before it reaches the
    // pill.
    descRect->SetOffsetMax({-(SWITCH_WIDTH + 24.0f), 0.0f});
    auto* desc = descRect->Object()->AddComponent<Platform::Text>();
    desc->SetFontSize(26);
    desc->SetColor(ConsentLook::INK);
    desc->SetAlignment(Platform::TextAnchor::MiddleLeft);
    desc->SetWrap(true);
    desc->SetRaycastTarget(false);
    box->m_descBox = desc;

    // Centred on its own pivot: the knob's animated place is measured from the pill's centre.
    Platform::Button* button =
        UIShapes::TextButton("Switch", &object, {0.0f, 0.0f}, {SWITCH_WIDTH, SWITCH_HEIGHT}, ConsentLook::SWITCH_OFF, {}, 0);
    auto* pill = button->Object()->GetComponent<Platform::RectTransform>();
    pill->SetAnchors({1.0f, 0.5f}, {1.0f, 0.5f});
    // The anchor is the middle of the object's right edge. Moving the centred pill 48 units left,
    // half its width, brings its right edge flush with the object's.
    pill->SetAnchoredPosition({-0.5f * SWITCH_WIDTH, 0.0f});
    box->m_button = button;
    // Placed at the off position on an off-coloured pill, which matches the initial m_status of
    // false until Config is called. The name has to stay "Knob", as the clips find the child by
    // it.
    UIShapes::Panel("Knob", pill->Object(), {-KNOB_TRAVEL, 0.0f}, {KNOB, KNOB}, ConsentLook::WHITE, 0.5f * KNOB);

    auto* animator = pill->Object()->AddComponent<Platform::Animator>(SwitchController());
    animator->SetUpdateMode(Platform::Animator::UpdateMode::UnscaledTime);
    auto* animation = pill->Object()->AddComponent<TimeScaleIndependentAnimation<Platform::Animator>>();
    animation->SetAnimator(animator);
    // Unscaled time alone covers a changed time scale; the game's own pause is a separate setting
    // of this wrapper.
    animation->SetPauseWhenGameIsPaused(false);
    box->m_toggle = animation;
    // The listener goes through a reference that gives null once the box is gone, so a late click
    // does nothing.
    Platform::Ref<GDPRToggleBox> self(box);
    button->OnClick().AddListener([self] {
        if (GDPRToggleBox* toggle = self.Get())
        {
            toggle->OnTogglePressed();
        }
    });
    return box;
}

void GDPRToggleBox::Config(bool isToggleOn, const std::string& text, PressedCallback pressedCallback)
{
    m_status = isToggleOn;
    // May be empty; a press then only flips and animates the switch.
    m_pressedCallback = std::move(pressedCallback);
    if (Platform::Text* desc = m_descBox.Get())
    {
        desc->SetText(text);
    }
    if (auto* animation = m_toggle.Get())
    {
        animation->Play(m_status ? ANIM_ON : ANIM_OFF);
    }
}

void GDPRToggleBox::OnTogglePressed()
{
    // Taken before the flip, because the slide is chosen by the state being left. From on,
    // m_status becomes false, "ToggleOff" plays and the callback gets false.
    const bool wasOn = m_status;
    m_status = !m_status;
    if (auto* animation = m_toggle.Get())
    {
        animation->Play(wasOn ? ANIM_TOGGLE_OFF : ANIM_TOGGLE_ON);
    }
    // Called last, when status and animation are already updated: GetStatus gives the new value
    // inside the callback, and a Config made there is not overwritten afterwards.
    if (m_pressedCallback)
    {
        // Through a copy: the callback may configure this switch again.
        PressedCallback callback = m_pressedCallback;
        callback(m_status);
    }
}

void GDPRToggleBox::Hide()
{
    Object()->SetActive(false);
}

void GDPRToggleBox::Show()
{
    Object()->SetActive(true);
}

} // namespace Core::GDPR
