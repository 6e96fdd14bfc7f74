/*
 * Turns a play request into a watched run of one state. PlayAnimationInternal stores the callback,
 * the start position and a copy of the state as incoming, then asks the state machine to play it.
 * UpdateAnimState, run from OnFrame, makes the incoming copy active once the state machine is seen
 * in it; on later frames it looks for the end of the active state and for states entered without a
 * request. OnLateFrame then adjusts the position the animation wrote. There is one slot each for
 * incoming state, active state and completion callback, so a newly accepted request replaces what
 * was waiting.
 */
#include "ui/UIAnimator.h"

#include "core/debugging/Debugger.h"
#include "platform/SceneObject.h"
#include "services/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <utility>

using Core::Debugging::Debugger;

UIAnimator* UIAnimator::AddTo(Platform::SceneObject& object, std::shared_ptr<const Platform::AnimatorController> controller)
{
    Platform::Animator* animator = object.GetComponent<Platform::Animator>();
    // A state machine already on the object keeps its own controller, while the names below still
    // come from the one passed in. A listed name that this machine lacks completes at once when
    // played.
    if (animator == nullptr)
    {
        animator = object.AddComponent<Platform::Animator>(controller);
    }
    auto* uiAnimator = object.AddComponent<UIAnimator>();
    uiAnimator->SetAnimator(animator);
    if (controller)
    {
        for (const Platform::AnimatorState& state : controller->States())
        {
            uiAnimator->AddState(state.name);
        }
    }
    return uiAnimator;
}

// ---- playing ----

void UIAnimator::PlayAnimation(const std::string& animationName, std::function<void()> onFinished, float startTime,
                               bool checkIsPlayingFirst)
{
    Platform::Animator* animator = m_animator.Get();
    // Tested before the hidden-element case, so a repeated request returns here without its
    // callback even when the element is inactive.
    if (checkIsPlayingFirst && animator != nullptr && animator->CurrentState(Platform::Animator::BASE_LAYER).IsName(animationName))
    {
        return;
    }
    if (Object() == nullptr || !Object()->ActiveInHierarchy())
    {
        // Nothing can play on a hidden element, and whoever waits for the end must not wait forever.
        if (onFinished)
        {
            onFinished();
        }
        return;
    }
    // An unknown name gives null here, already logged by the lookup; PlayAnimationInternal then
    // runs the callback without logging it a second time.
    PlayAnimationInternal(GetAnimStateFromAnimationName(animationName), std::move(onFinished), startTime);
}

UIAnimator::UIAnimState* UIAnimator::GetAnimStateFromAnimationName(const std::string& name)
{
    for (UIAnimState& state : m_animStates)
    {
        if (state.animationName == name)
        {
            return &state;
        }
    }
    LogMissing(name, nullptr);
    return nullptr;
}

UIAnimator::UIAnimState* UIAnimator::GetAnimStateFromScreenID(ScreenID otherScreenID, ScreenTransitionType transitionType)
{
    for (UIAnimState& state : m_animStates)
    {
        if (state.toScreenID == otherScreenID && state.screenTransitionType == transitionType)
        {
            return &state;
        }
    }
    // Not logged, unlike a failed lookup by name: a screen without a transition to another is an
    // ordinary case.
    return nullptr;
}

void UIAnimator::TransitionToScreen(ScreenID otherScreenID, ScreenTransitionType transitionType,
                                    std::function<void()> onFinished)
{
    // PlayAnimation's test for a hidden element is skipped on this path; the state machine's own
    // active-and-enabled test in PlayAnimationInternal covers it.
    PlayAnimationInternal(GetAnimStateFromScreenID(otherScreenID, transitionType), std::move(onFinished), 0.0f);
}

void UIAnimator::PlayAnimationInternal(const UIAnimState* state, std::function<void()> onFinished, float startTime)
{
    Platform::Animator* animator = m_animator.Get();
    const char* missing = nullptr;
    if (state != nullptr)
    {
        // HashOf writes the hash into the record it is given and the state is const here, so the
        // check works on a copy.
        UIAnimState copy = *state;
        if (animator == nullptr)
        {
            missing = "no state machine";
        }
        else if (!animator->HasState(Platform::Animator::BASE_LAYER, HashOf(copy)))
        {
            missing = "not in the state machine";
        }
        else if (!animator->IsActiveAndEnabled())
        {
            missing = "state machine switched off";
        }
        if (missing != nullptr)
        {
            // A request the state machine can never answer would leave a flow waiting for good.
            LogMissing(state->animationName, missing);
        }
    }
    // A refused request returns before any member is touched: an earlier request still waiting
    // keeps its incoming state and its callback.
    if (state == nullptr || missing != nullptr)
    {
        if (onFinished)
        {
            onFinished();
        }
        return;
    }

    m_animFinishedCallback = std::move(onFinished);
    m_incomingUIAnimState = *state;
    // The hash must be filled in before Play below, and UpdateAnimState and OnEnable later read it
    // directly from this copy.
    HashOf(*m_incomingUIAnimState);
    // The cleaned value is for OnEnable, which may have to repeat the request: a start time of -1
    // or NaN becomes 0, while 0.5 stays 0.5.
    m_incomingStartTime = std::isfinite(startTime) && startTime >= 0.0f ? startTime : 0.0f;

    // Taken before the new state can move the element. ApplyPositionModes measures both position
    // modes from this point, so reading it after the animation had written would shift the result.
    m_startPosition = Object()->GetTransform().LocalPosition();
    m_isOverrideFirstPosition = state->overrideFirstPosition;
    m_isRelativePosition = state->isPositionRelative;

    // The state machine logs a start time it cannot take.
    animator->Play(m_incomingUIAnimState->animationNameHash, Platform::Animator::BASE_LAYER, startTime);
    // Name and sound are copied out first because the callback below may play another state and
    // overwrite the incoming record.
    const std::string name = m_incomingUIAnimState->animationName;
    const std::string sound = m_incomingUIAnimState->soundEffect;
    if (m_animStateChangedCallback)
    {
        m_animStateChangedCallback(name, true);
    }
    // The start has just been reported, so this keeps SetupNewActiveAnimState from reporting it
    // again when the state is seen. It also makes ApplyPositionModes hold an override-first
    // element at its start position until then.
    m_animStarted = false;
    m_currentClipTime = 0.0f;
    if (!sound.empty())
    {
        PlaySound(sound);
    }
}

void UIAnimator::AnimEventPlaySoundEffect(const std::string& sfxName)
{
    if (!sfxName.empty())
    {
        PlaySound(sfxName);
    }
}

void UIAnimator::AnimationFinished()
{
    if (m_animFinishedCallback)
    {
        // Moved out before the call so that the callback can store a new one by playing another
        // state. When the clip later reaches its end, the emptied slot prevents a second call,
        // though the state-changed callback is still told.
        std::function<void()> callback = std::move(m_animFinishedCallback);
        m_animFinishedCallback = nullptr;
        callback();
    }
}

bool UIAnimator::ReceiveAnimationEvent(const Platform::AnimationEvent& event)
{
    if (event.method == EVENT_PLAY_SOUND_EFFECT)
    {
        AnimEventPlaySoundEffect(event.text);
        return true;
    }
    if (event.method == EVENT_ANIMATION_FINISHED)
    {
        AnimationFinished();
        return true;
    }
    return false;
}

void UIAnimator::PlaySound(const std::string& clip)
{
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(clip, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
}

// ---- small operations ----

std::string UIAnimator::GetCurrentAnim() const
{
    // The active record is not cleared when its state finishes, so the name remains until another
    // state becomes active; during a pending request it is still the previous one.
    return m_activeUIAnimState ? m_activeUIAnimState->animationName : std::string();
}

void UIAnimator::StopAnimator()
{
    if (Platform::Animator* animator = m_animator.Get())
    {
        // Play requests made while the state machine is off complete at once. The next OnEnable
        // sets it again from m_turnOnAnimatorOnEnable.
        animator->SetEnabled(false);
    }
}

void UIAnimator::SetAnimatorSpeed(float speed)
{
    if (Platform::Animator* animator = m_animator.Get())
    {
        animator->SetSpeed(speed);
    }
}

void UIAnimator::ContinueAnimFlow(const std::string& triggerName)
{
    if (Platform::Animator* animator = m_animator.Get())
    {
        animator->SetTrigger(triggerName);
    }
}

void UIAnimator::FinishCurrentAnimationNow()
{
    Platform::Animator* animator = m_animator.Get();
    if (animator != nullptr && m_activeUIAnimState)
    {
        // A normalised time: near the end whatever the clip's length.
        animator->Play(HashOf(*m_activeUIAnimState), Platform::Animator::BASE_LAYER, FINISH_ANIM_STATE_TIME);
    }
}

bool UIAnimator::IsAScreenTransition(const std::string& animName) const
{
    return std::any_of(m_animStates.begin(), m_animStates.end(), [&](const UIAnimState& state) {
        return state.animationName == animName && state.screenTransitionType != ScreenTransitionType::NONE;
    });
}

void UIAnimator::AddState(const std::string& name)
{
    UIAnimState state;
    state.animationName = name;
    AddState(std::move(state));
}

void UIAnimator::AddState(UIAnimState state)
{
    // The first record of a name wins, so adding a bare name cannot wipe the sound, position mode
    // or transition of a record already listed.
    const bool known = std::any_of(m_animStates.begin(), m_animStates.end(),
                                   [&](const UIAnimState& existing) { return existing.animationName == state.animationName; });
    if (!known)
    {
        m_animStates.push_back(std::move(state));
    }
}

void UIAnimator::ChangeAnimaState(int index, const std::string& animationName)
{
    if (index < 0 || static_cast<size_t>(index) >= m_animStates.size())
    {
        Debugger::Log("No animation state at index " + std::to_string(index) + " to rename in (" +
                          (Object() != nullptr ? Object()->Name() : std::string()) + ")",
                      Debugger::ERROR, -1);
        return;
    }
    m_animStates[static_cast<size_t>(index)].animationName = animationName;
    // Back to -1 so that HashOf computes the hash of the new name. The active and incoming records
    // are copies and keep the old name and hash.
    m_animStates[static_cast<size_t>(index)].animationNameHash = -1;
}

int32_t UIAnimator::HashOf(UIAnimState& state)
{
    // A name whose real hash were -1 would just be hashed again on each call, with the same
    // result.
    if (state.animationNameHash == -1)
    {
        state.animationNameHash = Platform::Animator::StringToHash(state.animationName);
    }
    return state.animationNameHash;
}

void UIAnimator::LogMissing(const std::string& name, const char* why) const
{
    std::string text = "The animation " + name + " trying to be played in (" +
                       (Object() != nullptr ? Object()->Name() : std::string()) + ") doesn't exist";
    // Without a reason the name is missing from the list; with one, the state is listed but the
    // state machine cannot play it.
    if (why != nullptr)
    {
        text += std::string(": ") + why;
    }
    Debugger::Log(text, Debugger::ERROR, -1);
}

// ---- copies ----

std::shared_ptr<Platform::Component> UIAnimator::Clone() const
{
    // A derived class that does not override Clone gets null rather than a plain UIAnimator
    // stripped of its own members.
    if (typeid(*this) != typeid(UIAnimator))
    {
        return nullptr;
    }
    auto copy = std::make_shared<UIAnimator>();
    // Callbacks, active and incoming states and the start position are left out: the copy begins
    // idle and cannot call back into the original's flow.
    copy->m_animStates = m_animStates;
    copy->m_animator = m_animator;
    copy->m_updateFlow = m_updateFlow;
    copy->m_useFirstFrameHack = m_useFirstFrameHack;
    copy->m_continueAnimationOnEnable = m_continueAnimationOnEnable;
    copy->m_turnOnAnimatorOnEnable = m_turnOnAnimatorOnEnable;
    return copy;
}

void UIAnimator::RemapReferences(const Platform::CloneMap& map)
{
    // A state machine left out of the copy stays the original's: the copy finds its own.
    Platform::Animator* original = m_animator.Get();
    Platform::Animator* mapped = map.Map(original);
    // Left null, the reference is filled by OnCreate with the state machine on the copy's own
    // object.
    m_animator = mapped != original ? mapped : nullptr;
}

// ---- lifecycle ----

void UIAnimator::OnCreate()
{
    Grovik::RequestBaseBehaviour::OnCreate();
    if (!m_animator)
    {
        m_animator = GetComponent<Platform::Animator>();
    }
}

void UIAnimator::OnStart()
{
    Grovik::RequestBaseBehaviour::OnStart();
    if (m_useFirstFrameHack)
    {
        if (Platform::Animator* animator = m_animator.Get())
        {
            // Runs the state machine ahead by a small step at start instead of waiting for its
            // regular update.
            animator->Update(FIRST_FRAME_HACK_TIME);
        }
    }
}

void UIAnimator::OnEnable()
{
    Grovik::RequestBaseBehaviour::OnEnable();
    Platform::Animator* animator = m_animator.Get();
    if (animator == nullptr)
    {
        return;
    }
    // Set before the Play calls below, since OnDisable switched the state machine off.
    animator->SetEnabled(m_turnOnAnimatorOnEnable);
    if (m_incomingUIAnimState)
    {
        // A request not yet seen would be lost to the resumed state, and its callback with it.
        animator->Play(m_incomingUIAnimState->animationNameHash, Platform::Animator::BASE_LAYER, m_incomingStartTime);
    }
    else if (m_activeUIAnimState && m_continueAnimationOnEnable)
    {
        // Resumes where UpdateAnimState last saw it, for example at 0.4. The finished flag is left
        // alone, so a state that had already ended does not report its end twice.
        animator->Play(HashOf(*m_activeUIAnimState), Platform::Animator::BASE_LAYER, m_currentClipTime);
    }
}

void UIAnimator::OnDisable()
{
    if (Platform::Animator* animator = m_animator.Get())
    {
        // The incoming and active records and the waiting callback are kept; OnEnable picks up
        // from them.
        animator->SetEnabled(false);
    }
    Grovik::RequestBaseBehaviour::OnDisable();
}

// ---- each frame ----

void UIAnimator::OnFrame()
{
    UpdateAnimState();
}

void UIAnimator::UpdateAnimState()
{
    Platform::Animator* animator = m_animator.Get();
    if (animator == nullptr)
    {
        return;
    }
    const Platform::AnimatorStateInfo info = animator->CurrentState(Platform::Animator::BASE_LAYER);
    m_currentClipTime = info.normalizedTime;
    if (m_incomingUIAnimState)
    {
        // Until the state machine reaches the requested state its info describes some other state,
        // whose end must not complete this request. The frame that activates the state also
        // returns, so its end is checked from the next frame on.
        if (info.shortNameHash == m_incomingUIAnimState->animationNameHash)
        {
            UIAnimState state = std::move(*m_incomingUIAnimState);
            m_incomingUIAnimState.reset();
            SetupNewActiveAnimState(state);
        }
        return;
    }
    if (!UpdateAnimFinished(info) || m_incomingUIAnimState)
    {
        return; // the callback destroyed the element, or played the next state on it
    }
    // When the state machine moves from A to B by itself, the same frame finishes A above and
    // makes B active here.
    UpdateAnimStarted(info);
}

void UIAnimator::SetupNewActiveAnimState(const UIAnimState& state)
{
    m_activeUIAnimState = state;
    m_isOverrideFirstPosition = state.overrideFirstPosition;
    m_isRelativePosition = state.isPositionRelative;
    m_activeAnimHasFinished = false;
    // True for a state entered without a request once an earlier one has been active. A played
    // state was reported by PlayAnimationInternal, which cleared the flag.
    if (m_animStarted && m_animStateChangedCallback)
    {
        m_animStateChangedCallback(state.animationName, true);
    }
    m_animStarted = true;
}

bool UIAnimator::UpdateAnimFinished(const Platform::AnimatorStateInfo& info)
{
    if (m_activeAnimHasFinished || !m_activeUIAnimState)
    {
        return true;
    }
    const bool zeroLength = m_animator->CurrentClipLength(Platform::Animator::BASE_LAYER) <= std::numeric_limits<float>::epsilon();
    const bool movedOn = info.shortNameHash != m_activeUIAnimState->animationNameHash;
    // Written as a negated comparison so that a NaN time counts as not finished, as 0.7 does; 1.0
    // and 1.3 both count as finished.
    if (!zeroLength && !movedOn && !(info.normalizedTime >= 1.0f))
    {
        return true;
    }
    // Set before the callbacks, so the same run is not reported again next frame. A new request
    // leaves it true until its state becomes active.
    m_activeAnimHasFinished = true;
    if (m_animStateChangedCallback)
    {
        m_animStateChangedCallback(m_activeUIAnimState->animationName, false);
    }
    if (m_animFinishedCallback)
    {
        // Cleared before the call, so the callback may play another state on this element.
        std::function<void()> callback = std::move(m_animFinishedCallback);
        m_animFinishedCallback = nullptr;
        callback();
    }
    // The caller must not touch members after a false answer.
    return !IsDestroyed();
}

void UIAnimator::UpdateAnimStarted(const Platform::AnimatorStateInfo& info)
{
    // The state already active is skipped, so a looping state does not become active again on each
    // pass.
    if (info.shortNameHash == 0 || (m_activeUIAnimState && info.shortNameHash == m_activeUIAnimState->animationNameHash))
    {
        return;
    }
    // A state the list does not know is ignored: the previous one stays active, marked finished,
    // and is what GetCurrentAnim goes on naming.
    for (UIAnimState& state : m_animStates)
    {
        if (HashOf(state) == info.shortNameHash)
        {
            SetupNewActiveAnimState(state);
            return;
        }
    }
}

void UIAnimator::OnLateFrame()
{
    ApplyPositionModes();
}

void UIAnimator::ApplyPositionModes()
{
    Platform::Animator* animator = m_animator.Get();
    if (animator == nullptr || (!m_isRelativePosition && !m_isOverrideFirstPosition))
    {
        return;
    }
    // Only what the animation wrote this frame: adding to a position it left alone would add
    // the start position again every frame.
    const uint8_t written = animator->PositionWrittenThisFrame();
    if (written == 0)
    {
        return;
    }
    Platform::Transform& transform = Object()->GetTransform();
    const glm::vec3 animated = transform.LocalPosition();
    glm::vec3 position = animated;
    float t = 0.0f;
    // Before the played state is seen, the normalised time belongs to another state, so t stays 0
    // and the blend gives the start position.
    if (!m_isRelativePosition && m_animStarted)
    {
        const float normalized = animator->CurrentState(Platform::Animator::BASE_LAYER).normalizedTime;
        // Clamped because a looping state runs past 1, where the blend would overshoot the
        // animated position.
        t = std::isfinite(normalized) ? std::clamp(normalized, 0.0f, 1.0f) : 0.0f;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // Bit 0 stands for x, bit 1 for y, bit 2 for z: a value of 2 changes y and leaves x and z
        // as they are.
        if ((written & (1u << axis)) == 0)
        {
            continue;
        }
        // With a start of 100 and an animated value of 20, relative gives 120. Override-first
        // gives 100 at t = 0, 20 + 80 * 0.75 = 80 at t = 0.25, and exactly 20 at t = 1.
        position[axis] = m_isRelativePosition
                             ? animated[axis] + m_startPosition[axis]
                             : animated[axis] + (m_startPosition[axis] - animated[axis]) * (1.0f - t);
    }
    transform.SetLocalPosition(position);
}
