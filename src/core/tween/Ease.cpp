/*
 * Maps each ease type to a function that runs from b at t = 0 to b + c at t = d; t is not clamped.
 */
#include "core/tween/Ease.h"

#include <cmath>

namespace Core
{

Ease::EaseFunction Ease::GetEase(Type type)
{
    switch (type)
    {
    case Type::CUBIC_IN: return &EaseInCubic;
    case Type::CUBIC_OUT: return &EaseOutCubic;
    case Type::QUINT_IN: return &EaseInQuint;
    case Type::QUINT_OUT: return &EaseOutQuint;
    case Type::CIRC_OUT: return &EaseOutCirc;
    case Type::LINEAR: return &EaseLinear;
    }
    return &EaseLinear;
}

float Ease::EaseInCubic(float t, float b, float c, float d)
{
    // A zero d would divide by zero, so the end value is returned at once, as in the other
    // functions.
    if (d == 0.0f)
    {
        return b + c;
    }
    float x = t / d;
    return c * x * x * x + b;
}

float Ease::EaseOutCubic(float t, float b, float c, float d)
{
    if (d == 0.0f)
    {
        return b + c;
    }
    float x = t / d - 1.0f;
    // Halfway, x is -0.5, so the factor is 0.875: b = 0 and c = 8 give 7.
    return c * (x * x * x + 1.0f) + b;
}

float Ease::EaseInQuint(float t, float b, float c, float d)
{
    if (d == 0.0f)
    {
        return b + c;
    }
    float x = t / d;
    return c * x * x * x * x * x + b;
}

float Ease::EaseOutQuint(float t, float b, float c, float d)
{
    if (d == 0.0f)
    {
        return b + c;
    }
    float x = t / d - 1.0f;
    return c * (x * x * x * x * x + 1.0f) + b;
}

float Ease::EaseOutCirc(float t, float b, float c, float d)
{
    if (d == 0.0f)
    {
        return b + c;
    }
    float x = t / d - 1.0f;
    // Needs t between 0 and 2d; outside that the root's argument is negative and the result is not
    // a number.
    return c * std::sqrt(1.0f - x * x) + b;
}

float Ease::EaseLinear(float t, float b, float c, float d)
{
    if (d == 0.0f)
    {
        return b + c;
    }
    return c * t / d + b;
}

} // namespace Core
