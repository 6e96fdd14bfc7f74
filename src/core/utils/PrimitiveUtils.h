#pragma once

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
};
