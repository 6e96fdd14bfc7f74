/*
 * Stores keyframes in time order and evaluates the curve between them. Both key constructors go
 * through AddKey, which keeps times finite, sorted and unique; Evaluate depends on this for its
 * binary search and its division. EaseFraction then bends the linear fraction of a segment.
 */
#include "platform/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace Platform
{

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys)
{
    for (const Keyframe& key : keys)
    {
        AddKey(key);
    }
}

AnimationCurve::AnimationCurve(const std::vector<Keyframe>& keys)
{
    for (const Keyframe& key : keys)
    {
        AddKey(key);
    }
}

AnimationCurve AnimationCurve::Between(float from, float to, float duration, CurveEase ease)
{
    // With a duration of 0 or less both keys fall at time 0, so the second replaces the first and
    // the curve is `to` throughout.
    return AnimationCurve{{0.0f, from, ease}, {std::max(0.0f, duration), to}};
}

AnimationCurve AnimationCurve::Constant(float value)
{
    return AnimationCurve{{0.0f, value}};
}

void AnimationCurve::AddKey(const Keyframe& key)
{
    if (!std::isfinite(key.time) || !std::isfinite(key.value))
    {
        return;
    }
    auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key.time,
                               [](const Keyframe& existing, float time) { return existing.time < time; });
    if (at != m_keys.end() && at->time == key.time)
    {
        *at = key;
        return;
    }
    m_keys.insert(at, key);
}

float AnimationCurve::EaseFraction(CurveEase ease, float f)
{
    f = std::clamp(f, 0.0f, 1.0f);
    switch (ease)
    {
    case CurveEase::Linear:
        return f;
    case CurveEase::Constant:
        return 0.0f;
    case CurveEase::EaseIn:
        return f * f * f;
    case CurveEase::EaseOut:
    {
        // Shifting by 1 mirrors the cubic: f = 0.5 gives g = -0.5 and a result of 0.875, against
        // 0.125 for EaseIn.
        const float g = f - 1.0f;
        return g * g * g + 1.0f;
    }
    case CurveEase::EaseInOut:
        return f * f * (3.0f - 2.0f * f);
    case CurveEase::BackOut:
    {
        // The usual overshoot of about 10 % before settling.
        constexpr float OVERSHOOT = 1.70158f;
        const float g = f - 1.0f;
        // The result can exceed 1: f = 0.5 gives about 1.088, so callers must not assume a
        // fraction within [0, 1].
        return g * g * ((OVERSHOOT + 1.0f) * g + OVERSHOOT) + 1.0f;
    }
    }
    return f;
}

float AnimationCurve::Evaluate(float time) const
{
    if (m_keys.empty())
    {
        return 0.0f;
    }
    // Written as a negation so that NaN, which fails every ordered comparison, also takes this
    // branch.
    if (!(time > m_keys.front().time))
    {
        return m_keys.front().value;
    }
    if (time >= m_keys.back().time)
    {
        return m_keys.back().value;
    }
    // The first key after the time; the segment runs from the key before it.
    auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                 [](float t, const Keyframe& key) { return t < key.time; });
    // The two early returns leave a time strictly between the first and last keys, so both
    // neighbours exist.
    const Keyframe& to = *next;
    const Keyframe& from = *(next - 1);
    // The easing belongs to the key being left. With linear keys (0, 10) and (2, 20), time 0.5
    // gives a fraction of 0.25 and a value of 12.5.
    const float f = EaseFraction(from.ease, (time - from.time) / (to.time - from.time));
    return from.value + (to.value - from.value) * f;
}

} // namespace Platform
