#pragma once

#include "core/tween/Ease.h"
#include "platform/Component.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "platform/Transform.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <functional>
#include <glm/glm.hpp>

namespace Core
{

// A UI graphic or a sprite renderer: a component with an (r, g, b, a) colour.
template <class T>
concept ColoredComponent = std::derived_from<T, Platform::Component> && requires(T& target, const glm::vec4& color) {
    { target.Color() } -> std::convertible_to<glm::vec4>;
    target.SetColor(color);
};

// A canvas group: a component with one alpha for everything under it.
template <class T>
concept AlphaComponent = std::derived_from<T, Platform::Component> && requires(T& target, float alpha) {
    { target.Alpha() } -> std::convertible_to<float>;
    target.SetAlpha(alpha);
};

// Timed routines that ease one visual property from a start to an end value; the caller runs
// them on one of its own components. Durations and delays are seconds of game time (scaled),
// so a tween holds while the time scale is 0. A routine whose target is destroyed ends.
//
// Colours, scales and positions set the start value at once, wait the delay, then ease; with
// duration 0 they set the end value at once, without waiting. Alphas wait the delay first and
// set nothing before; with duration 0 they set the end value after the delay. Each frame the
// curve is evaluated at min(t, duration), and every routine ends on its end value.
class GraphicUtils
{
public:
    using Callback = std::function<void()>;
    // An animation curve over [0, 1] of normalised time.
    using Curve = std::function<float(float)>;

    template <ColoredComponent G>
    static Platform::Routine ChangeColorInTime(G* graphic, glm::vec4 initialColor, glm::vec4 targetColor,
                                               Ease::Type easeType, float duration, float delay);

    // Local scale (s, s, 1): x and y eased, z always 1.
    static Platform::Routine MakeTransformScaleInTime(Platform::Transform& transform, float initialScale,
                                                      float targetScale, Ease::Type easeType, float duration,
                                                      float delay);
    // World position; the callback, when set, is called once at the end.
    static Platform::Routine MakeTransformPositionInTime(Platform::Transform& transform, glm::vec3 initialPosition,
                                                         glm::vec3 targetPosition, Ease::Type easeType,
                                                         float duration, float delay, Callback callback = {});
    // World position along the curve: lerp(initial, target, clamp(curve(t / d), 0, 1)).
    static Platform::Routine MakeTransformPositionInTime(Platform::Transform& transform, glm::vec3 initialPosition,
                                                         glm::vec3 targetPosition, Curve animationCurve,
                                                         float duration, float delay);
    static Platform::Routine MakeTransformLocalPositionInTime(Platform::Transform& transform,
                                                              glm::vec3 initialPosition, glm::vec3 targetPosition,
                                                              Ease::Type easeType, float duration, float delay);

    template <ColoredComponent G>
    static Platform::Routine MakeGraphicAlphaInTime(G* image, float initialAlpha, float targetAlpha,
                                                    Ease::Type easeType, float duration, float delay);
    template <ColoredComponent S>
    static Platform::Routine MakeSpriteAlphaInTime(S* image, float initialAlpha, float targetAlpha,
                                                   Ease::Type easeType, float duration, float delay);
    // Not capped; the callback, when set, is called once at the end.
    template <AlphaComponent C>
    static Platform::Routine MakeCanvasGroupAlphaInTime(C* canvasG, float initialAlpha, float targetAlpha,
                                                        Ease::Type easeType, float duration, float delay,
                                                        Callback callback = {});

    template <ColoredComponent G>
    static Platform::Routine MakeGraphicVisibleInTime(G* image, Ease::Type easeType, float duration, float delay)
    {
        return MakeGraphicAlphaInTime(image, 0.0f, 1.0f, easeType, duration, delay);
    }
    template <ColoredComponent G>
    static Platform::Routine MakeGraphicInvisibleInTime(G* image, Ease::Type easeType, float duration, float delay)
    {
        return MakeGraphicAlphaInTime(image, 1.0f, 0.0f, easeType, duration, delay);
    }
    template <ColoredComponent S>
    static Platform::Routine MakeSpriteVisibleInTime(S* image, Ease::Type easeType, float duration, float delay)
    {
        return MakeSpriteAlphaInTime(image, 0.0f, 1.0f, easeType, duration, delay);
    }
    template <ColoredComponent S>
    static Platform::Routine MakeSpriteInvisibleInTime(S* image, Ease::Type easeType, float duration, float delay)
    {
        return MakeSpriteAlphaInTime(image, 1.0f, 0.0f, easeType, duration, delay);
    }
    template <AlphaComponent C>
    static Platform::Routine MakeCanvasGroupVisibleInTime(C* canvasG, Ease::Type easeType, float duration,
                                                          float delay)
    {
        return MakeCanvasGroupAlphaInTime(canvasG, 0.0f, 1.0f, easeType, duration, delay);
    }
    template <AlphaComponent C>
    static Platform::Routine MakeCanvasGroupInvisibleInTime(C* canvasG, Ease::Type easeType, float duration,
                                                            float delay)
    {
        return MakeCanvasGroupAlphaInTime(canvasG, 1.0f, 0.0f, easeType, duration, delay);
    }

    // The colour's alpha becomes min(alpha, 1); r, g and b are kept. There is no lower bound.
    template <ColoredComponent G>
    static void SetGraphicAlpha(G* image, float alpha)
    {
        SetColorAlpha(image, alpha);
    }
    template <ColoredComponent S>
    static void SetSpriteAlpha(S* image, float alpha)
    {
        SetColorAlpha(image, alpha);
    }

    // Sets the value; answers false once the target is gone.
    template <class V>
    using Apply = std::function<bool(const V&)>;

private:
    // The colour, scale and position routine: `valueAt(t)` is the eased value for t in (0, d].
    template <class V>
    static Platform::Routine EaseValue(Apply<V> apply, V initial, V target, std::function<V(float)> valueAt,
                                       float duration, float delay, Callback callback, bool reapplyTarget);
    // The alpha routine.
    static Platform::Routine EaseAlpha(Apply<float> apply, float initial, float target, Ease::Type easeType,
                                       float duration, float delay, Callback callback);

    // A duration or delay that is NaN counts as 0: it would otherwise end a tween on its start
    // value, or never end the wait.
    static float ZeroIfNaN(float seconds) { return std::isnan(seconds) ? 0.0f : seconds; }

    template <class T>
    static void SetColorAlpha(T* image, float alpha)
    {
        if (image == nullptr)
        {
            return;
        }
        glm::vec4 color = image->Color();
        color.a = std::min(alpha, 1.0f);
        image->SetColor(color);
    }

    template <class T, class V, class F>
    static Apply<V> ApplyTo(T* component, F set)
    {
        Platform::Ref<T> ref(component);
        return [ref, set](const V& value) {
            T* target = ref.Get();
            if (target == nullptr)
            {
                return false;
            }
            set(target, value);
            return true;
        };
    }
};

template <class V>
Platform::Routine GraphicUtils::EaseValue(Apply<V> apply, V initial, V target, std::function<V(float)> valueAt,
                                          float duration, float delay, Callback callback, bool reapplyTarget)
{
    duration = ZeroIfNaN(duration);
    delay = ZeroIfNaN(delay);
    if (duration <= 0.0f)
    {
        if (apply(target) && callback)
        {
            callback();
        }
        co_return;
    }
    if (!apply(initial))
    {
        co_return;
    }
    co_await Platform::WaitForSeconds{delay};
    // Each frame advances the tween once, at its end.
    co_await Platform::EndOfFrame{};
    float t = 0.0f;
    while (t < duration)
    {
        t += Platform::Time::DeltaTime();
        if (!apply(t > duration ? target : valueAt(std::min(t, duration))))
        {
            co_return;
        }
        co_await Platform::EndOfFrame{};
    }
    if (reapplyTarget && !apply(target))
    {
        co_return;
    }
    if (callback)
    {
        callback();
    }
}

template <ColoredComponent G>
Platform::Routine GraphicUtils::ChangeColorInTime(G* graphic, glm::vec4 initialColor, glm::vec4 targetColor,
                                                  Ease::Type easeType, float duration, float delay)
{
    Ease::EaseFunction ease = Ease::GetEase(easeType);
    glm::vec4 change = targetColor - initialColor;
    auto valueAt = [ease, initialColor, change, duration](float t) {
        return glm::vec4(ease(t, initialColor.r, change.r, duration), ease(t, initialColor.g, change.g, duration),
                         ease(t, initialColor.b, change.b, duration), ease(t, initialColor.a, change.a, duration));
    };
    return EaseValue<glm::vec4>(ApplyTo<G, glm::vec4>(graphic, [](G* g, const glm::vec4& c) { g->SetColor(c); }),
                                initialColor, targetColor, valueAt, duration, delay, {}, false);
}

template <ColoredComponent G>
Platform::Routine GraphicUtils::MakeGraphicAlphaInTime(G* image, float initialAlpha, float targetAlpha,
                                                       Ease::Type easeType, float duration, float delay)
{
    return EaseAlpha(ApplyTo<G, float>(image, [](G* g, const float& a) { SetGraphicAlpha(g, a); }), initialAlpha,
                     targetAlpha, easeType, duration, delay, {});
}

template <ColoredComponent S>
Platform::Routine GraphicUtils::MakeSpriteAlphaInTime(S* image, float initialAlpha, float targetAlpha,
                                                      Ease::Type easeType, float duration, float delay)
{
    return EaseAlpha(ApplyTo<S, float>(image, [](S* s, const float& a) { SetSpriteAlpha(s, a); }), initialAlpha,
                     targetAlpha, easeType, duration, delay, {});
}

template <AlphaComponent C>
Platform::Routine GraphicUtils::MakeCanvasGroupAlphaInTime(C* canvasG, float initialAlpha, float targetAlpha,
                                                           Ease::Type easeType, float duration, float delay,
                                                           Callback callback)
{
    return EaseAlpha(ApplyTo<C, float>(canvasG, [](C* c, const float& a) { c->SetAlpha(a); }), initialAlpha,
                     targetAlpha, easeType, duration, delay, std::move(callback));
}

} // namespace Core
