#pragma once

#include "core/BaseBehaviour.h"
#include "ui/ScreenID.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Plays named animation states of a UI element and reports when a state has finished.
//
// No animation state machine is connected yet: a state that is played counts as a zero-length
// clip and finishes in the next frame, while the element is enabled.
class UIAnimator : public Core::BaseBehaviour
{
public:
    enum class ScreenTransitionType : int32_t
    {
        NONE = 0,
        INTRO = 1,
        OUTRO = 2,
    };

    struct UIAnimState
    {
        std::string animationName;
        bool isPositionRelative = false;
        bool overrideFirstPosition = false;
        ScreenTransitionType screenTransitionType = ScreenTransitionType::NONE;
        ScreenID toScreenID = ScreenID::NONE;
        std::string soundEffect;
        int32_t animationNameHash = -1;
    };

    // Plays the named state and calls onFinished once when it has finished. With
    // checkIsPlayingFirst and that state already current nothing happens (onFinished is neither
    // kept nor called). On an inactive element nothing plays and onFinished runs at once, so a
    // caller waiting for the end (a popup's outro before its destruction) is never left waiting.
    // An unknown state is logged and onFinished runs at once.
    void PlayAnimation(const std::string& animationName, std::function<void()> onFinished, float startTime = 0.0f,
                       bool checkIsPlayingFirst = false);

    // The first state of that name, or null (logged).
    const UIAnimState* GetAnimStateFromAnimationName(const std::string& name) const;
    // The first transition state toward / from that screen, or null.
    const UIAnimState* GetAnimStateFromScreenID(ScreenID otherScreenID, ScreenTransitionType transitionType) const;
    // Plays the state (a null state completes at once). Only the last callback is kept: an
    // earlier pending one is dropped without being called.
    void PlayAnimationInternal(const UIAnimState* state, std::function<void()> onFinished, float startTime);

    // The name of the active state, or empty.
    std::string GetCurrentAnim() const;
    const std::vector<UIAnimState>& GetAnimationList() const { return m_animStates; }
    void SetAnimationList(std::vector<UIAnimState> states) { m_animStates = std::move(states); }
    void AddState(const std::string& name);

    void OnFrame() override;

private:
    std::vector<UIAnimState> m_animStates;
    std::function<void()> m_animFinishedCallback;
    std::string m_activeState;
    std::string m_incomingState;
    bool m_hasIncomingState = false;
};
