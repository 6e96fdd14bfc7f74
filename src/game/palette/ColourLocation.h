#pragma once

#include <cstdint>

// Where a palette colour goes. The TOP locations take the darker shade of their colour.
enum class ColourLocation : int32_t
{
    BACKGROUND = 0,
    POLE_SIDE = 1,
    POLE_TOP = 2,
    SMASHABLE_SIDE = 3,
    SMASHABLE_TOP = 4,
    SOLID_SIDE = 5,
    SOLID_TOP = 6,
};
