#pragma once

namespace Core
{

// Easing curves: each maps a time t in [0, d] to a value going from b (start) to b + c,
// where c is the change (end minus start), not the end value. A curve evaluated with d = 0
// returns the end value; none clamps t to d, callers stop at the duration themselves.
class Ease
{
public:
    enum class Type : int
    {
        CUBIC_IN = 0,
        CUBIC_OUT = 1,
        QUINT_IN = 2,
        QUINT_OUT = 3,
        CIRC_OUT = 4,
        LINEAR = 5,
    };

    using EaseFunction = float (*)(float time, float startValue, float increasedValue, float duration);

    // The curve of a type; a value outside the enumeration eases linearly.
    static EaseFunction GetEase(Type type);

    static float EaseInCubic(float t, float b, float c, float d);
    static float EaseOutCubic(float t, float b, float c, float d);
    static float EaseInQuint(float t, float b, float c, float d);
    static float EaseOutQuint(float t, float b, float c, float d);
    static float EaseOutCirc(float t, float b, float c, float d);
    static float EaseLinear(float t, float b, float c, float d);
};

} // namespace Core
