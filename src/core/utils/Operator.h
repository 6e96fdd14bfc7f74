#pragma once

#include <cstdint>

namespace Core::Utils
{

// A comparison of a value against a threshold.
enum class Operator : int32_t
{
    EQUAL = 0,
    GREATER = 1,
    LESSTHAN = 2,
};

} // namespace Core::Utils
