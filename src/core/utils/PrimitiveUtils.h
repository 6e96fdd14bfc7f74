#pragma once

#include <cstdint>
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

    // The 64-bit value limited to the signed 32-bit range.
    static int32_t ClampToInt32(int64_t value)
    {
        if (value > std::numeric_limits<int32_t>::max())
        {
            return std::numeric_limits<int32_t>::max();
        }
        if (value < std::numeric_limits<int32_t>::min())
        {
            return std::numeric_limits<int32_t>::min();
        }
        return static_cast<int32_t>(value);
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
