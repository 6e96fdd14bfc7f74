#pragma once

#include "backend/RequestBaseBehaviour.h"
#include "platform/Animator.h"
#include "ui/ScreenID.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Plays named states of the element's animation state machine (Platform::Animator) and tells
// when a state has finished: every animated UI element goes through it. It keeps the list of
// states it knows (with a one-shot sound, a position mode and, for screens, the transition a
// state serves), one completion callback, and watches the state machine once per frame.
//
// Completion. A played state becomes active in the first frame the state machine is seen in it;
// from the next frame on it has finished when its clip has no length, when the state machine is
// in another state (it moved on by a transition of its own), or when its normalised time has
// reached 1 (a looping state: the end of its first pass). Then the state-changed callback is
// told (name, false) and the completion callback, cleared first, is called: it may play the
// next state on this element. A state the state machine enters by itself that the list knows
// becomes active too, without a callback.
//
// Flows chain on completions, so a play request always ends: on an element not active in the
// hierarchy, for a state missing from the list or from the state machine (logged), and without
// an enabled state machine (logged), the callback runs at once. Only the last callback is kept:
// a second request drops the earlier one uncalled. An element destroyed while a callback waits
// never calls it; a disabled one calls it once enabled again.
//
// Position modes, applied after the frame's animation (OnLateFrame) to the parts of the local
// position the state machine wrote this frame: relative (the animated position is an offset from
// where the element stood when the state was played) wins over override-first (the element
// starts where it stood and blends into the animated position over the state's normalised time).
class UIAnimator : public Grovik::RequestBaseBehaviour, public Platform::AnimationEventReceiver
{
public:
    enum class ScreenTransitionType : int32_t
    {
        NONE = 0,
        INTRO = 1,
        OUTRO = 2,
    };

    // One state the element knows; template content.
    struct UIAnimState
    {
        std::string animationName;
        bool isPositionRelative = false;
        bool overrideFirstPosition = false;
        ScreenTransitionType screenTransitionType = ScreenTransitionType::NONE;
        // For a transition: the screen left for (OUTRO) or come from (INTRO).
        ScreenID toScreenID = ScreenID::NONE;
        // Played once on the sound-effects channel when the state is played.
        std::string soundEffect;
        // The state machine's hash of animationName, found on first use (-1 until then).
        int32_t animationNameHash = -1;
    };

    using AnimStateChangedCallback = std::function<void(const std::string& animationName, bool started)>;

    static constexpr float FINISH_ANIM_STATE_TIME = 0.99f;
    // What the first-frame fix advances the state machine by when the element starts.
    static constexpr float FIRST_FRAME_HACK_TIME = 0.02f;
    // Animation events of the clips.
    static constexpr const char* EVENT_PLAY_SOUND_EFFECT = "AnimEventPlaySoundEffect";
    static constexpr const char* EVENT_ANIMATION_FINISHED = "AnimationFinished";

    // Gives the object a state machine with the controller (unless it has one) and an animator
    // that knows each of the controller's states by name, with default settings; answers it.
    // Templates author their animated elements with it.
    static UIAnimator* AddTo(Platform::SceneObject& object, std::shared_ptr<const Platform::AnimatorController> controller);

    // Plays the named state from a normalised start time (0 its start) and calls onFinished
    // once when it has finished (see above). With checkIsPlayingFirst and the state machine
    // already in that state nothing happens: onFinished is neither kept nor called.
    void PlayAnimation(const std::string& animationName, std::function<void()> onFinished, float startTime = 0.0f,
                       bool checkIsPlayingFirst = false);

    // The first state of that name; null and an error line when there is none.
    UIAnimState* GetAnimStateFromAnimationName(const std::string& name);
    // The first transition state toward (OUTRO) or from (INTRO) that screen, or null; no other
    // state stands in for a missing one.
    UIAnimState* GetAnimStateFromScreenID(ScreenID otherScreenID, ScreenTransitionType transitionType);
    // Plays the transition state for that screen from its start; without one onFinished runs at once.
    void TransitionToScreen(ScreenID otherScreenID, ScreenTransitionType transitionType, std::function<void()> onFinished);
    // Plays a state of the list (null completes at once, as does one the state machine lacks).
    void PlayAnimationInternal(const UIAnimState* state, std::function<void()> onFinished, float startTime);

    // For the clips' events: plays the clip once on the sound-effects channel (an empty name
    // plays nothing); calls the pending completion callback, if any, without marking the state
    // finished.
    void AnimEventPlaySoundEffect(const std::string& sfxName);
    void AnimationFinished();
    bool ReceiveAnimationEvent(const Platform::AnimationEvent& event) override;

    // The active state's name, or empty.
    std::string GetCurrentAnim() const;
    // Disables the state machine: the element freezes in its pose.
    void StopAnimator();
    void SetAnimatorSpeed(float speed);
    // Sets a trigger of the state machine.
    void ContinueAnimFlow(const std::string& triggerName);
    // Plays the active state again near its end (normalised time FINISH_ANIM_STATE_TIME).
    void FinishCurrentAnimationNow();
    bool IsAScreenTransition(const std::string& animName) const;

    // The list (template content).
    const std::vector<UIAnimState>& GetAnimationList() const { return m_animStates; }
    void SetAnimationList(std::vector<UIAnimState> states) { m_animStates = std::move(states); }
    // Adds a state unless one of that name exists.
    void AddState(const std::string& name);
    void AddState(UIAnimState state);
    // Renames the state at that index (an index outside the list is logged and ignored).
    void ChangeAnimaState(int index, const std::string& animationName);

    Platform::Animator* GetAnimator() const { return m_animator.Get(); }
    // The state machine; without one, the one on the same object is taken at creation.
    void SetAnimator(Platform::Animator* animator) { m_animator = animator; }
    void SetupStateChangedCallback(AnimStateChangedCallback callback) { m_animStateChangedCallback = std::move(callback); }

    // Designer settings.
    void SetUseFirstFrameHack(bool use) { m_useFirstFrameHack = use; }
    void SetContinueAnimationOnEnable(bool resume) { m_continueAnimationOnEnable = resume; }
    void SetTurnOnAnimatorOnEnable(bool turnOn) { m_turnOnAnimatorOnEnable = turnOn; }
    void SetUpdateFlow(bool updateFlow) { m_updateFlow = updateFlow; }

    // What the element is doing (tests and diagnostics).
    bool HasPendingCallback() const { return static_cast<bool>(m_animFinishedCallback); }
    bool HasIncomingState() const { return m_incomingUIAnimState.has_value(); }
    bool ActiveAnimHasFinished() const { return m_activeAnimHasFinished; }
    float GetCurrentClipTime() const { return m_currentClipTime; }
    const glm::vec3& GetStartPosition() const { return m_startPosition; }

    // A copy of the list and the designer settings, playing the copied state machine.
    std::shared_ptr<Platform::Component> Clone() const override;
    void RemapReferences(const Platform::CloneMap& map) override;

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnLateFrame() override;

private:
    static int32_t HashOf(UIAnimState& state);
    void SetupNewActiveAnimState(const UIAnimState& state);
    void UpdateAnimState();
    // Answers false when the callback destroyed the element.
    bool UpdateAnimFinished(const Platform::AnimatorStateInfo& info);
    void UpdateAnimStarted(const Platform::AnimatorStateInfo& info);
    void ApplyPositionModes();
    void LogMissing(const std::string& name, const char* why) const;
    static void PlaySound(const std::string& clip);

    std::vector<UIAnimState> m_animStates;
    Platform::Ref<Platform::Animator> m_animator;
    bool m_updateFlow = false; // nothing reads it
    bool m_useFirstFrameHack = false;
    bool m_continueAnimationOnEnable = true;
    bool m_turnOnAnimatorOnEnable = true;
    glm::vec3 m_startPosition{0.0f};
    bool m_animStarted = false;
    std::function<void()> m_animFinishedCallback;
    AnimStateChangedCallback m_animStateChangedCallback;
    // Copies of the list's records, so that a list that grows never leaves them dangling.
    std::optional<UIAnimState> m_activeUIAnimState;
    std::optional<UIAnimState> m_incomingUIAnimState;
    float m_incomingStartTime = 0.0f;
    bool m_activeAnimHasFinished = true;
    float m_currentClipTime = 0.0f;
    bool m_isOverrideFirstPosition = false;
    bool m_isRelativePosition = false;
};
