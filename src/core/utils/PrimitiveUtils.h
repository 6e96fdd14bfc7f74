#pragma once

#include <cstdint>
#include <limits>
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
};
