/*
 * Builds the table of states and transitions that animators play from. The adding methods check
 * each definition, log and leave out what cannot work, and return the controller so that calls can
 * be chained. States are only ever appended, so an index from FindState keeps its meaning, and
 * transitions name their target by hash. States have to be added before the transitions or the
 * default that mention them.
 */
#include "platform/AnimatorController.h"

#include "platform/Log.h"

#include <cmath>

namespace Platform
{

int32_t AnimatorController::StringToHash(std::string_view name)
{
    uint32_t hash = 2166136261u;
    // Read as unsigned, so a byte of 0x80 or more is not sign-extended and gives the same hash on
    // every platform. The multiplication wraps modulo 2^32.
    for (unsigned char c : name)
    {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash);
}

AnimatorController& AnimatorController::AddState(AnimatorStateDef def)
{
    const int32_t hash = StringToHash(def.name);
    // Compares hashes, not names, so a different name that happened to share a hash would be left
    // out as well.
    if (FindState(hash) >= 0)
    {
        Log::Error("Animator controller: a second state \"" + def.name + "\" is left out");
        return *this;
    }
    if (!std::isfinite(def.speed) || def.speed < 0.0f)
    {
        Log::Warning("Animator controller: state \"" + def.name + "\" speed " + std::to_string(def.speed) + " counts as 0");
        def.speed = 0.0f;
    }
    // The hash was taken above because the name is moved from here. Growing the vector may move
    // the states, so pointers to them do not outlast an AddState.
    m_states.push_back(AnimatorState{std::move(def.name), hash, std::move(def.clip), def.speed, {}});
    if (m_default < 0)
    {
        m_default = 0;
    }
    return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, AnimationClip clip, float speed)
{
    return AddState(AnimatorStateDef{std::move(name), std::move(clip), speed});
}

AnimatorController& AnimatorController::AddTransition(const AnimatorTransitionDef& def)
{
    const int from = FindState(StringToHash(def.from));
    const int to = FindState(StringToHash(def.to));
    std::optional<float> exitTime = def.exitTime;
    // Corrected before the check below, so an exit time of -1 becomes 0 and still counts as having
    // one.
    if (exitTime && (!std::isfinite(*exitTime) || *exitTime < 0.0f))
    {
        Log::Warning("Animator controller: exit time of " + def.from + " -> " + def.to + " counts as 0");
        exitTime = 0.0f;
    }
    if (from < 0 || to < 0 || (!exitTime && def.trigger.empty()))
    {
        Log::Error("Animator controller: transition " + def.from + " -> " + def.to +
                   " needs two known states and an exit time or a trigger; left out");
        return *this;
    }
    m_states[static_cast<size_t>(from)].transitions.push_back(
        AnimatorState::Transition{m_states[static_cast<size_t>(to)].hash, exitTime,
                                  def.trigger.empty() ? std::nullopt : std::optional<int32_t>(StringToHash(def.trigger))});
    return *this;
}

AnimatorController& AnimatorController::SetDefaultState(const std::string& name)
{
    const int index = FindState(StringToHash(name));
    // An unknown name leaves the previous default in place.
    if (index < 0)
    {
        Log::Error("Animator controller: no state \"" + name + "\" to be the default");
        return *this;
    }
    m_default = index;
    return *this;
}

int AnimatorController::FindState(int32_t hash) const
{
    for (size_t i = 0; i < m_states.size(); ++i)
    {
        if (m_states[i].hash == hash)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Null when no state has the hash.
const AnimatorState* AnimatorController::State(int32_t hash) const
{
    const int index = FindState(hash);
    return index >= 0 ? &m_states[static_cast<size_t>(index)] : nullptr;
}

} // namespace Platform
