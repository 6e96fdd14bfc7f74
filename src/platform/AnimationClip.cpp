/*
 * Builds animation clips from code: curves are grouped into one track per object path, and events
 * are kept sorted by time. The position, scale, rotation, colour, alpha and active setters all end
 * in SetCurve, which finds or adds the track and then replaces or appends the property's curve.
 * The setters return the clip itself, so calls can be chained.
 */
#include "platform/AnimationClip.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace Platform
{

AnimationClip::AnimationClip(float length, bool loop) : m_loop(loop)
{
    // The finite test comes first because NaN is not below 0 and would pass the second test.
    if (!std::isfinite(length) || length < 0.0f)
    {
        Log::Warning("Animation clip: length " + std::to_string(length) + " counts as 0");
        length = 0.0f;
    }
    m_length = length;
}

AnimationClip& AnimationClip::SetCurve(AnimatedProperty property, AnimationCurve curve, const std::string& path)
{
    auto track = std::find_if(m_tracks.begin(), m_tracks.end(), [&](const Track& t) { return t.path == path; });
    if (track == m_tracks.end())
    {
        m_tracks.push_back(Track{path, {}});
        // Adding to the vector may move its storage, so the iterator is taken again, now at the
        // new last track.
        track = m_tracks.end() - 1;
    }
    for (auto& [existing, existingCurve] : track->curves)
    {
        if (existing == property)
        {
            existingCurve = std::move(curve);
            return *this;
        }
    }
    track->curves.emplace_back(property, std::move(curve));
    return *this;
}

AnimationClip& AnimationClip::SetVector(AnimatedProperty first, const std::vector<VectorKey>& keys, const std::string& path)
{
    // Relies on the X, Y and Z enumerators standing next to each other in that order: starting
    // from ScaleX (3), axis 2 gives ScaleZ (5). An empty key list still sets three empty curves,
    // replacing earlier ones.
    for (int axis = 0; axis < 3; ++axis)
    {
        AnimationCurve curve;
        for (const VectorKey& key : keys)
        {
            curve.AddKey({key.time, key.value[axis], key.ease});
        }
        SetCurve(static_cast<AnimatedProperty>(static_cast<int>(first) + axis), std::move(curve), path);
    }
    return *this;
}

AnimationClip& AnimationClip::SetPosition(const std::vector<VectorKey>& keys, const std::string& path)
{
    return SetVector(AnimatedProperty::PositionX, keys, path);
}

AnimationClip& AnimationClip::SetScale(const std::vector<VectorKey>& keys, const std::string& path)
{
    return SetVector(AnimatedProperty::ScaleX, keys, path);
}

AnimationClip& AnimationClip::SetRotation(const std::vector<VectorKey>& keys, const std::string& path)
{
    return SetVector(AnimatedProperty::RotationX, keys, path);
}

AnimationClip& AnimationClip::SetColor(const std::vector<ColorKey>& keys, const std::string& path)
{
    // The same stepping over four channels, from ColorR (9) to ColorA (12), so these enumerators
    // must stay together too.
    for (int channel = 0; channel < 4; ++channel)
    {
        AnimationCurve curve;
        for (const ColorKey& key : keys)
        {
            curve.AddKey({key.time, key.value[channel], key.ease});
        }
        SetCurve(static_cast<AnimatedProperty>(static_cast<int>(AnimatedProperty::ColorR) + channel), std::move(curve), path);
    }
    return *this;
}

AnimationClip& AnimationClip::SetAlpha(AnimationCurve curve, const std::string& path)
{
    return SetCurve(AnimatedProperty::Alpha, std::move(curve), path);
}

AnimationClip& AnimationClip::SetActive(const std::vector<std::pair<float, bool>>& keys, const std::string& path)
{
    AnimationCurve curve;
    for (const auto& [time, active] : keys)
    {
        // Constant easing keeps the flag from sliding between 0 and 1; with linear easing it would
        // cross 0.5 halfway between two keys instead of switching at the key.
        curve.AddKey({time, active ? 1.0f : 0.0f, CurveEase::Constant});
    }
    return SetCurve(AnimatedProperty::Active, std::move(curve), path);
}

AnimationClip& AnimationClip::AddEvent(float normalizedTime, std::string method, std::string text)
{
    if (!std::isfinite(normalizedTime) || normalizedTime < 0.0f || normalizedTime > 1.0f)
    {
        Log::Warning("Animation clip: event " + method + " at normalised time " + std::to_string(normalizedTime) +
                     " is kept within [0, 1]");
        // A time of 1.5 becomes 1 and -0.2 becomes 0, while NaN and both infinities become 0.
        normalizedTime = std::isfinite(normalizedTime) ? std::clamp(normalizedTime, 0.0f, 1.0f) : 0.0f;
    }
    // The upper bound lies past events of equal time, which keeps their order of adding: with
    // events at 0.2, 0.5 and 0.9, another at 0.5 goes in just before 0.9.
    auto after = std::upper_bound(m_events.begin(), m_events.end(), normalizedTime,
                                  [](float time, const AnimationEvent& e) { return time < e.normalizedTime; });
    m_events.insert(after, AnimationEvent{normalizedTime, std::move(method), std::move(text)});
    return *this;
}

// The pointer leads into the clip's own vectors, so adding curves or tracks afterwards can leave
// it dangling.
const AnimationCurve* AnimationClip::FindCurve(AnimatedProperty property, const std::string& path) const
{
    for (const Track& track : m_tracks)
    {
        if (track.path != path)
        {
            continue;
        }
        for (const auto& [existing, curve] : track.curves)
        {
            if (existing == property)
            {
                return &curve;
            }
        }
    }
    return nullptr;
}

} // namespace Platform
