#pragma once

#include "core/BaseBehaviour.h"
#include "core/tween/TimeScaleIndependentAnimation.h"
#include "platform/Animator.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace Platform
{
class Image;
class SceneObject;
} // namespace Platform

class UIAnimator;

// A spinner counted by pending requests: it shows only when a wait lasts longer than a short
// delay, and goes (fading its background, or at once) when the last request is answered.
//
// It starts hidden (its object is deactivated when it is created). The first request activates
// it, restores the background's authored alpha and plays "TickRipple" (on the UI animator, else
// on the time-scale-independent animation); the background and the spinner stay hidden until
// the show delay has passed. A request sent while the spinner fades out stops the fade, so it
// never hides a spinner that is waiting again. RequestReceived(true) may take the count below 0.
class LoadingSpinnerWidget : public Core::BaseBehaviour
{
public:
    using IndependentAnimation = Core::TimeScaleIndependentAnimation<Platform::Animator>;

    static constexpr const char* ANIM_SPINNER = "TickRipple";
    static constexpr float DEFAULT_DELAY = 0.2f;
    static constexpr float DEFAULT_FADE_OUT_TIME = 0.2f;

    // Adds numRequestsSent to the count; starts the wait when something is pending.
    void RequestSent(int numRequestsSent);
    // One request answered: answers whether none is pending now. Without force nothing changes
    // while none is pending.
    bool RequestReceived(bool forceNegativeValues);
    // Forgets every request and removes the spinner.
    void Clear();
    // Stops the wait and hides the spinner: its background fades out first when set to.
    void RemoveSpinner();

    void SetDelay(float delay);
    float GetTimeActive() const { return m_timer; }
    bool IsActive() const { return m_active; }
    bool IsWaiting() const { return m_requestSent; }
    int GetNumRequests() const { return m_numRequests; }
    // The background's colour with that alpha (nothing without a background).
    void SetBackGroundAlpha(float alpha);

    // Designer settings.
    void SetSpinner(Platform::SceneObject* spinner);
    void SetBackground(Platform::Image* background);
    void SetBackgroundFadeOut(bool fadeOut, float seconds = DEFAULT_FADE_OUT_TIME);

    void OnCreate() override;
    void OnFrame() override;

private:
    void Show(bool shown);
    Platform::Routine FadeOut();

    Platform::Ref<UIAnimator> m_uiAnimator;
    Platform::Ref<IndependentAnimation> m_independentScaleAnimation;
    float m_delayShowBy = DEFAULT_DELAY;
    bool m_backgroundFadeOut = false;
    float m_backgroundFadeOutTime = DEFAULT_FADE_OUT_TIME;
    std::weak_ptr<Platform::SceneObject> m_spinner;
    Platform::Ref<Platform::Image> m_background;
    float m_timer = 0.0f;
    int m_numRequests = 0;
    bool m_requestSent = false;
    bool m_active = false;
    float m_initialAlpha = 0.0f;
    Platform::RoutineId m_fadeRoutine = 0;
};
