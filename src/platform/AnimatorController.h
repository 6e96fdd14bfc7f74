#pragma once

#include "platform/AnimationClip.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform
{

// One state of a state machine.
struct AnimatorStateDef
{
    std::string name;
    AnimationClip clip;
    // Multiplies the clip's playback; below 0, NaN or infinite counts as 0 (logged).
    float speed = 1.0f;
};

// A way out of a state: at an exit time (the state's normalised time, 1 its first end), on a
// trigger, or on a trigger once the exit time has passed. The state machine switches at once
// (no blending) and plays the other state from its start.
struct AnimatorTransitionDef
{
    std::string from;
    std::string to;
    std::optional<float> exitTime;
    std::string trigger;
};

// A state as the controller keeps it.
struct AnimatorState
{
    std::string name;
    int32_t hash = 0;
    AnimationClip clip;
    float speed = 1.0f;
    struct Transition
    {
        int32_t to = 0;
        std::optional<float> exitTime;
        std::optional<int32_t> trigger;
    };
    std::vector<Transition> transitions;
};

// The states of an animator (one layer), authored in code and shared read-only by every
// animator that uses it (SetController). The first state added is the default state, played
// whenever the animator is enabled, unless SetDefaultState names another.
//
// States are known by a fixed 32-bit hash of their name (StringToHash): the same name gives
// the same hash on every run and machine. A second state of a name already there, a transition
// between unknown states and one without exit time or trigger are logged and left out.
class AnimatorController
{
public:
    // FNV-1a of the name's bytes, as a signed 32-bit value.
    static int32_t StringToHash(std::string_view name);

    AnimatorController& AddState(AnimatorStateDef def);
    AnimatorController& AddState(std::string name, AnimationClip clip, float speed = 1.0f);
    AnimatorController& AddTransition(const AnimatorTransitionDef& def);
    AnimatorController& SetDefaultState(const std::string& name);

    const std::vector<AnimatorState>& States() const { return m_states; }
    // The index of the state with that hash, or -1.
    int FindState(int32_t hash) const;
    const AnimatorState* State(int32_t hash) const;
    // The default state's index, or -1 without states.
    int DefaultState() const { return m_default; }

private:
    std::vector<AnimatorState> m_states;
    int m_default = -1;
};

} // namespace Platform
