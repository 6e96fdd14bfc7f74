#pragma once

#include <glm/glm.hpp>

namespace Platform
{

// Where content sits inside a rectangle: a row (upper, middle, lower) and a column.
enum class TextAnchor
{
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// The anchor as fractions of the rectangle: x 0 left to 1 right, y 0 bottom to 1 top.
inline glm::vec2 AnchorFraction(TextAnchor anchor)
{
    const int index = static_cast<int>(anchor);
    return {static_cast<float>(index % 3) * 0.5f, 1.0f - static_cast<float>(index / 3) * 0.5f};
}

} // namespace Platform
