#pragma once

#include "core/tween/TimeScaleIndependentUpdate.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <concepts>
#include <functional>
#include <string>

namespace Core
{

// What the animation needs of the animator on its object: start a named state on a layer at
// a normalised time (0 start, 1 end), and read the length in seconds and the loop flag of the
// layer's current state.
template <class A>
concept StateAnimator = std::derived_from<A, Platform::Component> &&
                        requires(A& animator, const std::string& state, int layer, float normalizedTime) {
                            animator.Play(state, layer, normalizedTime);
                            { animator.CurrentState(layer).length } -> std::convertible_to<float>;
                            { animator.CurrentState(layer).loop } -> std::convertible_to<bool>;
                        };

// Plays animator states driven by real time instead of game time: the state keeps its real
// speed while the game is slowed, and (without pausing when the game is paused) while game
// time is stopped. The animator of the same object is used unless one was set.
template <StateAnimator Animator>
class TimeScaleIndependentAnimation : public TimeScaleIndependentUpdate
{
public:
    using CompletionHandler = std::function<void()>;

    bool IsPlaying() const { return m_playing; }
    void SetAnimator(Animator* animator) { m_animation = animator; }
    Animator* GetAnimator() const { return m_animation.Get(); }

    // Plays the state once, or pass after pass when the state loops; the handler, when set,
    // is called at the end of each pass.
    void Play(const std::string& animationName, CompletionHandler completionHandler = {})
    {
        m_elapsedTime = 0.0f;
        m_currentCompletionHandler = std::move(completionHandler);
        m_animationName = animationName;
        if (!m_animation)
        {
            m_animation = GetComponent<Animator>();
        }
        Animator* animator = m_animation.Get();
        if (animator == nullptr)
        {
            Platform::Log::Error("TimeScaleIndependentAnimation on " +
                                 (Object() != nullptr ? Object()->Name() : std::string("?")) +
                                 ": no animator to play \"" + animationName + "\"");
            return;
        }
        animator->Play(animationName, 0, 0.0f);
        if (m_pendingRoutine != 0)
        {
            StopRoutine(m_pendingRoutine);
            m_pendingRoutine = 0;
        }
        m_pendingRoutine = StartRoutine(ReadStateAtEndOfFrame(), "TimeScaleIndependentAnimation");
    }

    void OnFrame() override
    {
        TimeScaleIndependentUpdate::OnFrame();
        if (!m_playing)
        {
            return;
        }
        m_elapsedTime += DeltaTime();
        if (m_elapsedTime >= m_animationLength)
        {
            m_elapsedTime = 0.0f;
            m_playing = false;
            // Called through a copy: the handler may replace itself by calling Play.
            CompletionHandler handler = m_currentCompletionHandler;
            if (handler)
            {
                handler();
            }
            if (m_loop && !IsDestroyed())
            {
                Play(m_animationName, m_currentCompletionHandler);
            }
            return;
        }
        if (Animator* animator = m_animation.Get())
        {
            animator->Play(m_animationName, 0, m_elapsedTime / m_animationLength);
        }
    }

private:
    Platform::Routine ReadStateAtEndOfFrame()
    {
        co_await Platform::EndOfFrame{};
        m_pendingRoutine = 0;
        Animator* animator = m_animation.Get();
        if (animator == nullptr)
        {
            co_return;
        }
        const auto& state = animator->CurrentState(0);
        m_animationLength = static_cast<float>(state.length);
        m_loop = static_cast<bool>(state.loop);
        m_playing = true;
    }

    CompletionHandler m_currentCompletionHandler;
    float m_elapsedTime = 0.0f;
    bool m_playing = false;
    Platform::Ref<Animator> m_animation;
    float m_animationLength = 0.0f;
    std::string m_animationName;
    bool m_loop = false;
    Platform::RoutineId m_pendingRoutine = 0;
};

} // namespace Core
