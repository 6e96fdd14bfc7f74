#pragma once

#include "platform/AnimationCurve.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Platform
{

// What a curve of a clip writes, on the object the curve's path names.
enum class AnimatedProperty : uint8_t
{
    PositionX, // local position (for a UI element: its pivot's place in the parent)
    PositionY,
    PositionZ,
    ScaleX, // local scale
    ScaleY,
    ScaleZ,
    RotationX, // local rotation, Euler angles in degrees (see Transform::SetLocalEulerAngles)
    RotationY,
    RotationZ,
    ColorR, // the colour of the object's UI graphic
    ColorG,
    ColorB,
    ColorA,
    Alpha,  // the alpha of the object's canvas group, else of its graphic's colour
    Active, // the object's active flag: on at values of 0.5 and more
};

// A call an animation makes to the components of its animator's object when its time passes
// normalizedTime (0 the start of the clip, 1 its end): the named method, with a text.
struct AnimationEvent
{
    float normalizedTime = 0.0f;
    std::string method;
    std::string text;
};

// Keys of a three-part value (position, scale, rotation) and of a colour.
struct VectorKey
{
    float time = 0.0f;
    glm::vec3 value{0.0f};
    CurveEase ease = CurveEase::Linear;
};
struct ColorKey
{
    float time = 0.0f;
    glm::vec4 value{1.0f};
    CurveEase ease = CurveEase::Linear;
};

// What one state of an animator plays: a length in seconds (0 allowed: a pose), a loop flag,
// curves of properties of the animator's object or of objects below it, and events. Authored in
// code, like templates; shared read-only by every animator that plays it.
//
// A curve's path names the object it writes relative to the animator's object: "" the object
// itself, "Panel/Title" its child "Panel"'s child "Title". Curve times are seconds of the clip;
// a clip longer than its curves holds their last values, and curves longer than the clip are
// cut at its length.
class AnimationClip
{
public:
    // The curves of one object of the clip.
    struct Track
    {
        std::string path;
        std::vector<std::pair<AnimatedProperty, AnimationCurve>> curves;
    };

    AnimationClip() = default;
    // A length below 0, NaN or infinite counts as 0 (logged).
    explicit AnimationClip(float length, bool loop = false);

    float Length() const { return m_length; }
    bool Loop() const { return m_loop; }

    // Sets the curve of one property (replacing the one it had at that path).
    AnimationClip& SetCurve(AnimatedProperty property, AnimationCurve curve, const std::string& path = {});
    // The three parts at once, from keys of three-part values.
    AnimationClip& SetPosition(const std::vector<VectorKey>& keys, const std::string& path = {});
    AnimationClip& SetScale(const std::vector<VectorKey>& keys, const std::string& path = {});
    AnimationClip& SetRotation(const std::vector<VectorKey>& keys, const std::string& path = {});
    AnimationClip& SetColor(const std::vector<ColorKey>& keys, const std::string& path = {});
    AnimationClip& SetAlpha(AnimationCurve curve, const std::string& path = {});
    // The active flag at times in seconds; it holds each value until the next.
    AnimationClip& SetActive(const std::vector<std::pair<float, bool>>& keys, const std::string& path = {});
    // An event at a normalised time, kept within [0, 1] (a time outside, or not finite, is
    // logged and clamped). Events at the same time run in the order added.
    AnimationClip& AddEvent(float normalizedTime, std::string method, std::string text = {});

    const std::vector<Track>& Tracks() const { return m_tracks; }
    const std::vector<AnimationEvent>& Events() const { return m_events; }
    // The curve of a property at a path, or null.
    const AnimationCurve* FindCurve(AnimatedProperty property, const std::string& path = {}) const;

private:
    AnimationClip& SetVector(AnimatedProperty first, const std::vector<VectorKey>& keys, const std::string& path);

    float m_length = 0.0f;
    bool m_loop = false;
    std::vector<Track> m_tracks;
    std::vector<AnimationEvent> m_events;
};

} // namespace Platform
