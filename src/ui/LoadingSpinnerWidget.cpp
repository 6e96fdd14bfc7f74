/*
 * Moves between three states driven by a count of pending requests: idle, waiting for the show
 * delay (m_requestSent) and shown (m_active). RequestSent leaves idle, OnFrame turns waiting into
 * shown, and RemoveSpinner returns to idle, with a fade on the way if one is set. The widget's own
 * object is already active during the delay so that OnFrame can count it; only the background and
 * spinner are hidden then.
 */
#include "ui/LoadingSpinnerWidget.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/Image.h"
#include "ui/UIAnimator.h"

#include <cmath>

void LoadingSpinnerWidget::OnCreate()
{
    Core::BaseBehaviour::OnCreate();
    m_uiAnimator = GetComponent<UIAnimator>();
    m_independentScaleAnimation = GetComponent<IndependentAnimation>();
    if (Platform::Image* background = m_background.Get())
    {
        // Remembered because a fade leaves the background at alpha 0, and the next request has to
        // restore it.
        m_initialAlpha = background->Color().a;
    }
    Object()->SetActive(false);
}

void LoadingSpinnerWidget::SetSpinner(Platform::SceneObject* spinner)
{
    // Held weakly: the spinner may be destroyed before this widget, and Show checks for that.
    m_spinner = spinner != nullptr ? spinner->weak_from_this() : std::weak_ptr<Platform::SceneObject>();
}

void LoadingSpinnerWidget::SetBackground(Platform::Image* background)
{
    m_background = background;
    if (background != nullptr)
    {
        m_initialAlpha = background->Color().a;
    }
}

void LoadingSpinnerWidget::SetBackgroundFadeOut(bool fadeOut, float seconds)
{
    m_backgroundFadeOut = fadeOut;
    // FadeOut divides by this time, so zero, negative and non-finite values are replaced by the
    // default.
    m_backgroundFadeOutTime = std::isfinite(seconds) && seconds > 0.0f ? seconds : DEFAULT_FADE_OUT_TIME;
}

void LoadingSpinnerWidget::SetDelay(float delay)
{
    // A negative delay is kept and acts like 0: the spinner shows at once.
    m_delayShowBy = std::isfinite(delay) ? delay : DEFAULT_DELAY;
}

void LoadingSpinnerWidget::SetBackGroundAlpha(float alpha)
{
    if (Platform::Image* background = m_background.Get())
    {
        background->SetAlpha(alpha);
    }
}

void LoadingSpinnerWidget::Show(bool shown)
{
    if (Platform::Image* background = m_background.Get())
    {
        background->Object()->SetActive(shown);
    }
    if (std::shared_ptr<Platform::SceneObject> spinner = m_spinner.lock(); spinner && !spinner->IsDestroyed())
    {
        spinner->SetActive(shown);
    }
}

void LoadingSpinnerWidget::RequestSent(int numRequestsSent)
{
    m_numRequests += numRequestsSent;
    // The count can still be 0 or less after forced answers: from -1, one new request gives 0 and
    // starts no wait. Requests sent during a wait are counted but do not restart the delay.
    if (m_numRequests <= 0 || m_active || m_requestSent)
    {
        return;
    }
    // A fade still running from the last wait would hide the spinner of this one.
    if (m_fadeRoutine != 0)
    {
        StopRoutine(m_fadeRoutine);
        m_fadeRoutine = 0;
    }
    Object()->SetActive(true);
    SetBackGroundAlpha(m_initialAlpha);
    // This object can be active and still be under an inactive parent; the animation is not
    // started then.
    if (Object()->ActiveInHierarchy())
    {
        if (UIAnimator* animator = m_uiAnimator.Get())
        {
            animator->PlayAnimation(ANIM_SPINNER, nullptr, 0.0f);
        }
        else if (IndependentAnimation* animation = m_independentScaleAnimation.Get())
        {
            animation->Play(ANIM_SPINNER);
        }
    }
    if (m_delayShowBy > 0.0f)
    {
        Show(false);
        m_timer = 0.0f;
        m_requestSent = true;
    }
    else
    {
        Show(true);
        m_active = true;
    }
}

void LoadingSpinnerWidget::OnFrame()
{
    Core::BaseBehaviour::OnFrame();
    if (!m_requestSent)
    {
        return;
    }
    m_timer += Platform::Time::DeltaTime();
    // With a delay of 0.2 and frames of 0.15 seconds, the first frame stays hidden and the second,
    // at 0.30, shows the spinner.
    if (m_timer > m_delayShowBy)
    {
        Show(true);
        m_requestSent = false;
        m_active = true;
    }
}

// With two pending, the first answer returns false and the second removes the spinner and returns
// true. An unforced call at 0 returns true, but below 0 it returns false.
bool LoadingSpinnerWidget::RequestReceived(bool forceNegativeValues)
{
    if (m_numRequests <= 0 && !forceNegativeValues)
    {
        return m_numRequests == 0;
    }
    --m_numRequests;
    if (m_numRequests == 0)
    {
        RemoveSpinner();
        return true;
    }
    return false;
}

void LoadingSpinnerWidget::Clear()
{
    m_numRequests = 0;
    RemoveSpinner();
}

void LoadingSpinnerWidget::RemoveSpinner()
{
    m_timer = 0.0f;
    m_numRequests = 0;
    m_requestSent = false;
    m_active = false;
    // Two fades at once would both write the alpha, and the id could stop only the newer one.
    if (m_fadeRoutine != 0)
    {
        StopRoutine(m_fadeRoutine);
        m_fadeRoutine = 0;
    }
    if (m_backgroundFadeOut && m_background.Get() != nullptr && Object()->ActiveInHierarchy())
    {
        m_fadeRoutine = StartRoutine(FadeOut(), "LoadingSpinnerFadeOut");
        return;
    }
    Object()->SetActive(false);
}

Platform::Routine LoadingSpinnerWidget::FadeOut()
{
    float remaining = m_backgroundFadeOutTime;
    for (;;)
    {
        co_await Platform::NextFrame{};
        remaining -= Platform::Time::DeltaTime();
        // Written as a negation so that a NaN also ends the loop.
        if (!(remaining > 0.0f))
        {
            break;
        }
        SetBackGroundAlpha(remaining / m_backgroundFadeOutTime);
    }
    SetBackGroundAlpha(0.0f);
    // Cleared before the object goes inactive, so the next request does not try to stop a routine
    // that has finished.
    m_fadeRoutine = 0;
    Object()->SetActive(false);
}
