#include "ui/UIAnimator.h"

#include "core/debugging/Debugger.h"
#include "platform/SceneObject.h"

#include <utility>

void UIAnimator::PlayAnimation(const std::string& animationName, std::function<void()> onFinished, float startTime,
                               bool checkIsPlayingFirst)
{
    const std::string& current = m_hasIncomingState ? m_incomingState : m_activeState;
    bool anyCurrent = m_hasIncomingState || !m_activeState.empty();
    if (checkIsPlayingFirst && anyCurrent && current == animationName)
    {
        return;
    }
    if (Object() == nullptr || !Object()->ActiveInHierarchy())
    {
        if (onFinished)
        {
            onFinished();
        }
        return;
    }
    PlayAnimationInternal(GetAnimStateFromAnimationName(animationName), std::move(onFinished), startTime);
}

const UIAnimator::UIAnimState* UIAnimator::GetAnimStateFromAnimationName(const std::string& name) const
{
    for (const UIAnimState& state : m_animStates)
    {
        if (state.animationName == name)
        {
            return &state;
        }
    }
    std::string objectName = Object() != nullptr ? Object()->Name() : std::string();
    Core::Debugging::Debugger::Log("The animation " + name + " trying to be played in (" + objectName + ") doesn't exist",
                                   Core::Debugging::Debugger::ERROR, -1);
    return nullptr;
}

const UIAnimator::UIAnimState* UIAnimator::GetAnimStateFromScreenID(ScreenID otherScreenID,
                                                                    ScreenTransitionType transitionType) const
{
    for (const UIAnimState& state : m_animStates)
    {
        if (state.toScreenID == otherScreenID && state.screenTransitionType == transitionType)
        {
            return &state;
        }
    }
    return nullptr;
}

void UIAnimator::PlayAnimationInternal(const UIAnimState* state, std::function<void()> onFinished, float startTime)
{
    (void)startTime;
    if (state == nullptr)
    {
        if (onFinished)
        {
            onFinished();
        }
        return;
    }
    m_animFinishedCallback = std::move(onFinished);
    m_incomingState = state->animationName;
    m_hasIncomingState = true;
}

std::string UIAnimator::GetCurrentAnim() const
{
    return m_activeState;
}

void UIAnimator::AddState(const std::string& name)
{
    for (const UIAnimState& state : m_animStates)
    {
        if (state.animationName == name)
        {
            return;
        }
    }
    UIAnimState state;
    state.animationName = name;
    m_animStates.push_back(std::move(state));
}

void UIAnimator::OnFrame()
{
    if (!m_hasIncomingState)
    {
        return;
    }
    // The requested state becomes current and, having no length, has finished.
    m_activeState = m_incomingState;
    m_hasIncomingState = false;
    if (m_animFinishedCallback)
    {
        // Cleared before the call, so the callback may start another state on this element.
        std::function<void()> callback = std::move(m_animFinishedCallback);
        m_animFinishedCallback = nullptr;
        callback();
    }
}
