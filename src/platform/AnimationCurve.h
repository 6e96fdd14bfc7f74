#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Platform
{

// How a curve runs from one key to the next.
enum class CurveEase : uint8_t
{
    Linear,
    Constant,  // holds the key's value until the next key
    EaseIn,    // starts slowly (cubic)
    EaseOut,   // ends slowly (cubic)
    EaseInOut, // starts and ends slowly (smoothstep)
    BackOut,   // overshoots the next value a little, then settles on it
};

// One key of a curve: its time in seconds, its value and how the curve runs on to the next key.
struct Keyframe
{
    float time = 0.0f;
    float value = 0.0f;
    CurveEase ease = CurveEase::Linear;
};

// A value over time, through keys sorted by time. Before the first key the curve holds the first
// value, after the last key the last value; an empty curve is 0 everywhere. Keys whose time or
// value is NaN or infinite are left out, and a key at the time of an existing one replaces it.
class AnimationCurve
{
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(const std::vector<Keyframe>& keys);

    // A curve from `from` at time 0 to `to` at `duration`.
    static AnimationCurve Between(float from, float to, float duration, CurveEase ease = CurveEase::Linear);
    // One value at all times.
    static AnimationCurve Constant(float value);

    void AddKey(const Keyframe& key);
    const std::vector<Keyframe>& Keys() const { return m_keys; }
    bool Empty() const { return m_keys.empty(); }
    // The time of the last key (0 without keys).
    float Duration() const { return m_keys.empty() ? 0.0f : m_keys.back().time; }

    // The value at a time in seconds; NaN counts as the time of the first key.
    float Evaluate(float time) const;

    // The eased fraction of a segment, for a fraction f in [0, 1].
    static float EaseFraction(CurveEase ease, float f);

private:
    std::vector<Keyframe> m_keys;
};

} // namespace Platform
