/*
 * Builds routines that carry an alpha, a scale or a position from a start to an end value over
 * several frames. The transform functions each prepare two closures, one computing the value at
 * time t and one writing it to the object, and hand both to the EaseValue template in the header;
 * alphas run through EaseAlpha here. A writer answers false once its object is gone, and the
 * routine then stops. The closures hold copies of their inputs, because they are still called on
 * later frames, after the function that made them has returned.
 */
#include "core/tween/GraphicUtils.h"

#include "platform/SceneObject.h"

#include <memory>

namespace Core
{

namespace
{

using Platform::SceneObject;
using Platform::Transform;

// Applies values to the transform of a scene object for as long as the object lives.
template <class V, class F>
GraphicUtils::Apply<V> ApplyToTransform(Transform& transform, F set)
{
    // Holding the owner weakly, instead of the transform reference, lets a tween outlast its
    // object without keeping it alive or touching a dangling transform.
    std::weak_ptr<SceneObject> weak = transform.Owner().weak_from_this();
    return [weak, set](const V& value) {
        std::shared_ptr<SceneObject> object = weak.lock();
        // Both tests are needed: other holders can keep an object in memory after it has been
        // marked destroyed.
        if (!object || object->IsDestroyed())
        {
            return false;
        }
        set(object->GetTransform(), value);
        return true;
    };
}

// Runs the curve once per axis; `change` is end minus start, so x going from 2 to 10 needs
// change.x = 8.
glm::vec3 EasedVector(Ease::EaseFunction ease, float t, const glm::vec3& initial, const glm::vec3& change, float d)
{
    return glm::vec3(ease(t, initial.x, change.x, d), ease(t, initial.y, change.y, d), ease(t, initial.z, change.z, d));
}

} // namespace

Platform::Routine GraphicUtils::EaseAlpha(Apply<float> apply, float initial, float target, Ease::Type easeType,
                                          float duration, float delay, Callback callback)
{
    duration = ZeroIfNaN(duration);
    delay = ZeroIfNaN(delay);
    co_await Platform::WaitForSeconds{delay};
    if (duration > 0.0f)
    {
        Ease::EaseFunction ease = Ease::GetEase(easeType);
        // Each frame advances the tween once, at its end.
        co_await Platform::EndOfFrame{};
        float t = 0.0f;
        while (t < duration)
        {
            t += Platform::Time::DeltaTime();
            // The curves do not clamp, so t is capped here. With duration 0.25 and frames of 0.1,
            // t runs 0.1, 0.2, 0.3 and the third write uses 0.25.
            if (!apply(ease(std::min(t, duration), initial, target - initial, duration)))
            {
                co_return;
            }
            co_await Platform::EndOfFrame{};
        }
    }
    // Writes the exact target after the loop, and is the single write when the duration is zero or
    // less. The callback runs only if this write reached the target.
    if (apply(target) && callback)
    {
        callback();
    }
}

Platform::Routine GraphicUtils::MakeTransformScaleInTime(Transform& transform, float initialScale, float targetScale,
                                                         Ease::Type easeType, float duration, float delay)
{
    Ease::EaseFunction ease = Ease::GetEase(easeType);
    auto valueAt = [ease, initialScale, targetScale, duration](float t) {
        return ease(t, initialScale, targetScale - initialScale, duration);
    };
    auto set = [](Transform& target, const float& s) { target.SetLocalScale(glm::vec3(s, s, 1.0f)); };
    // The last argument makes EaseValue write the target scale again after the final frame's wait.
    return EaseValue<float>(ApplyToTransform<float>(transform, set), initialScale, targetScale, valueAt, duration,
                            delay, {}, true);
}

Platform::Routine GraphicUtils::MakeTransformPositionInTime(Transform& transform, glm::vec3 initialPosition,
                                                            glm::vec3 targetPosition, Ease::Type easeType,
                                                            float duration, float delay, Callback callback)
{
    Ease::EaseFunction ease = Ease::GetEase(easeType);
    glm::vec3 change = targetPosition - initialPosition;
    auto valueAt = [ease, initialPosition, change, duration](float t) {
        return EasedVector(ease, t, initialPosition, change, duration);
    };
    auto set = [](Transform& target, const glm::vec3& p) { target.SetPosition(p); };
    return EaseValue<glm::vec3>(ApplyToTransform<glm::vec3>(transform, set), initialPosition, targetPosition,
                                valueAt, duration, delay, std::move(callback), false);
}

Platform::Routine GraphicUtils::MakeTransformPositionInTime(Transform& transform, glm::vec3 initialPosition,
                                                            glm::vec3 targetPosition, Curve animationCurve,
                                                            float duration, float delay)
{
    // An empty curve falls back to linear progress. The division never meets a zero duration,
    // since EaseValue returns before using valueAt in that case.
    auto valueAt = [curve = std::move(animationCurve), initialPosition, targetPosition, duration](float t) {
        float along = curve ? curve(t / duration) : t / duration;
        // A curve that overshoots is held at the ends: 1.2 counts as 1 and gives the target
        // position.
        return glm::mix(initialPosition, targetPosition, std::clamp(along, 0.0f, 1.0f));
    };
    auto set = [](Transform& target, const glm::vec3& p) { target.SetPosition(p); };
    return EaseValue<glm::vec3>(ApplyToTransform<glm::vec3>(transform, set), initialPosition, targetPosition,
                                valueAt, duration, delay, {}, false);
}

Platform::Routine GraphicUtils::MakeTransformLocalPositionInTime(Transform& transform, glm::vec3 initialPosition,
                                                                 glm::vec3 targetPosition, Ease::Type easeType,
                                                                 float duration, float delay)
{
    Ease::EaseFunction ease = Ease::GetEase(easeType);
    glm::vec3 change = targetPosition - initialPosition;
    auto valueAt = [ease, initialPosition, change, duration](float t) {
        return EasedVector(ease, t, initialPosition, change, duration);
    };
    auto set = [](Transform& target, const glm::vec3& p) { target.SetLocalPosition(p); };
    return EaseValue<glm::vec3>(ApplyToTransform<glm::vec3>(transform, set), initialPosition, targetPosition,
                                valueAt, duration, delay, {}, false);
}

} // namespace Core
