#pragma once

#include <limits>
#include <type_traits>
#include <utility>

class PrimitiveUtils
{
public:
    // Answers the variable's value and sets the variable to its type's default (false, 0, empty).
    template <class T>
    static T GetAndReset(T& value)
    {
        return std::exchange(value, T{});
    }

    // a + b for integers, held at the type's maximum or minimum instead of wrapping.
    template <class T>
        requires std::is_integral_v<T>
    static T SaturatingAdd(T a, T b)
    {
        T sum{};
        if (__builtin_add_overflow(a, b, &sum))
        {
            return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
        }
        return sum;
    }
};
