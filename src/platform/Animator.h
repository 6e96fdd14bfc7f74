#pragma once

#include "platform/AnimatorController.h"
#include "platform/Component.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Platform
{

class CanvasGroup;
class Graphic;

// The state an animator plays on a layer, as of its last evaluation.
struct AnimatorStateInfo
{
    int32_t shortNameHash = 0; // 0 when no state plays
    // 0 at the start, 1 at the first end; it grows on past 1 (a looping state counts its passes
    // in the integer part, one that does not loop holds its last pose).
    float normalizedTime = 0.0f;
    float length = 0.0f; // seconds of the clip
    float speed = 1.0f;  // the state's own speed
    bool loop = false;

    bool IsName(std::string_view name) const;
};

// A component that takes the events of the animations on its object: it answers whether it
// has the named method (the animator logs an event that no component takes, once per method).
class AnimationEventReceiver
{
public:
    virtual ~AnimationEventReceiver() = default;
    virtual bool ReceiveAnimationEvent(const AnimationEvent& event) = 0;
};

// The animation state machine of one object: plays the states of its controller (one layer,
// layer 0) and writes their curves into the object and the objects below it.
//
// Each frame, after the timed routines and before OnLateFrame (see Engine), every enabled
// animator is evaluated once, in the order they were enabled:
//   - a Play asked since the last evaluation takes effect: the state and its normalised time
//     are set, without advancing in this evaluation;
//   - otherwise the current state advances: t += dt * speed * state speed / length, with dt the
//     frame's scaled delta (UpdateMode::Normal) or its real delta (UpdateMode::UnscaledTime);
//     a state of length 0 goes to 1 at the first advance. The events whose times t passed run
//     in time order (on the first advance after a state starts, one at the start time too; a
//     looping state runs them on every pass). A Play asked by an event ends the events of
//     that evaluation. Then the first transition whose exit time t reached and whose trigger is
//     set (each as far as it has one) switches to its state at once, from its start, and uses
//     up the trigger;
//   - the curves of the current state are written at its time (a looping state at the time
//     within its pass; one that does not loop at its end once t is past 1). Properties the state
//     has no curve for keep whatever they hold. Curves whose path names no object are skipped
//     (logged once).
// Update(dt) evaluates by hand, at any time; it takes a waiting Play and advances it at once.
//
// Enabling the animator (or activating its object) plays its controller's default state from
// the start, unless a Play is waiting, and writes that state's first pose at once, so an object
// never shows for a frame in its unanimated pose. A disabled animator keeps its state and pose.
//
// Bad input never stops the loop: an unknown state or layer, a normalised time below 0, NaN or
// infinite, a speed below 0 or NaN, are logged (one line a call); the play is ignored or the
// value taken as 0.
class Animator : public Component
{
public:
    enum class UpdateMode
    {
        Normal,       // scaled game time: stops while the time scale is 0
        UnscaledTime, // real frame time
    };

    static constexpr int BASE_LAYER = 0;
    // Play on whichever layer has the state (there is only the base layer).
    static constexpr int ANY_LAYER = -1;

    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimatorController> controller) : m_controller(std::move(controller)) {}

    static int32_t StringToHash(std::string_view name) { return AnimatorController::StringToHash(name); }

    // A new controller starts from no state (and plays its default state when enabled).
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& Controller() const { return m_controller; }

    bool HasState(int layer, int32_t hash) const;
    bool HasState(const std::string& name) const { return HasState(BASE_LAYER, StringToHash(name)); }

    // Plays the state at the next evaluation from a normalised time (0 its start); a later
    // Play before that replaces this one. Also while disabled: it waits for the next evaluation.
    void Play(const std::string& name, int layer = BASE_LAYER, float normalizedTime = 0.0f);
    void Play(int32_t hash, int layer, float normalizedTime);
    bool HasPendingPlay() const { return m_pending.has_value(); }

    // The current state of the layer (empty for another layer, or before any state played).
    AnimatorStateInfo CurrentState(int layer = BASE_LAYER) const;
    // The length in seconds of the clip playing on the layer, 0 when none plays.
    float CurrentClipLength(int layer = BASE_LAYER) const;

    float Speed() const { return m_speed; }
    void SetSpeed(float speed);
    UpdateMode GetUpdateMode() const { return m_updateMode; }
    void SetUpdateMode(UpdateMode mode) { m_updateMode = mode; }

    // A trigger stays set until a transition uses it up or it is reset.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;

    // One evaluation by hand: a waiting Play takes effect, then the state advances by dt seconds
    // (below 0 or not finite: 0).
    void Update(float deltaSeconds);

    // The parts of the object's own local position (bit 0 x, 1 y, 2 z) that an evaluation of
    // this frame wrote; 0 when none did.
    uint8_t PositionWrittenThisFrame() const;

    // The loop's animation step: evaluates every enabled animator.
    static void EvaluateAll();
    // Enabled animators (for tests and benchmarks).
    static size_t LiveCount();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnHierarchyChanged() override;
    std::shared_ptr<Component> Clone() const override;

private:
    struct Pending
    {
        int state = -1;
        float normalizedTime = 0.0f;
    };
    // The objects and graphics of one track of the bound state's clip.
    struct Binding
    {
        SceneObject* object = nullptr;
        std::weak_ptr<SceneObject> weak;
        Ref<Graphic> graphic;
        Ref<CanvasGroup> group;
    };

    void Register();
    void Unregister();
    void Tick(float deltaSeconds, bool advanceAfterPlay);
    void Enter(int state, float normalizedTime);
    // Advances the current state; false when an event interrupted the evaluation.
    bool Advance(float deltaSeconds);
    bool RunEvents(const AnimatorState& state, float from, float to, bool inclusive);
    void Dispatch(const AnimatorState& state, const AnimationEvent& event);
    void TakeTransition(const AnimatorState& state);
    void WritePose(int state, float normalizedTime);
    void Bind(int state);
    SceneObject* Resolve(Binding& binding, const std::string& path);
    bool Interrupted(uint64_t serial) const;
    void PlayIndex(int index, int layer, float normalizedTime, const std::string& what);
    std::string Where() const;

    std::shared_ptr<const AnimatorController> m_controller;
    UpdateMode m_updateMode = UpdateMode::Normal;
    float m_speed = 1.0f;

    std::optional<Pending> m_pending;
    int m_current = -1;
    float m_time = 0.0f;
    // The next advance runs an event at the time the state started from too.
    bool m_eventsFromStart = false;
    std::set<int32_t> m_triggers;
    // Every Play and controller change counts, so an event can tell it was overtaken.
    uint64_t m_playSerial = 0;

    int m_boundState = -1;
    std::vector<Binding> m_bindings;
    std::set<std::string> m_loggedPaths;
    std::set<std::string> m_loggedMethods;

    uint64_t m_positionFrame = 0;
    uint8_t m_positionWritten = 0;
    bool m_registered = false;
};

} // namespace Platform
