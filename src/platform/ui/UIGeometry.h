#pragma once

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace Platform
{

// A finite value, or the fallback for NaN and infinities (layout input from outside).
inline float FiniteOr(float value, float fallback = 0.0f)
{
    return std::isfinite(value) ? value : fallback;
}

inline glm::vec2 FiniteOr(const glm::vec2& value, const glm::vec2& fallback = glm::vec2(0.0f))
{
    return {FiniteOr(value.x, fallback.x), FiniteOr(value.y, fallback.y)};
}

// An axis-aligned rectangle: x, y is its bottom-left corner.
struct UIRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    glm::vec2 Min() const { return {x, y}; }
    glm::vec2 Max() const { return {x + width, y + height}; }
    glm::vec2 Size() const { return {width, height}; }
    glm::vec2 Center() const { return {x + 0.5f * width, y + 0.5f * height}; }
    bool IsEmpty() const { return !(width > 0.0f) || !(height > 0.0f); }

    // Inside or on the lower and left edges, outside on the upper and right ones, so that two
    // rectangles sharing an edge never both hold a point. NaN is never inside.
    bool Contains(const glm::vec2& point) const
    {
        return point.x >= x && point.y >= y && point.x < x + width && point.y < y + height;
    }

    // Finite, with negative sizes made empty.
    UIRect Sanitized() const
    {
        return {FiniteOr(x), FiniteOr(y), std::max(0.0f, FiniteOr(width)), std::max(0.0f, FiniteOr(height))};
    }

    // The overlap of both; empty (at the nearer corner) when they do not overlap.
    UIRect Intersect(const UIRect& other) const
    {
        const float x0 = std::max(x, other.x);
        const float y0 = std::max(y, other.y);
        const float x1 = std::min(XMax(), other.XMax());
        const float y1 = std::min(YMax(), other.YMax());
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }

    static UIRect FromMinMax(const glm::vec2& min, const glm::vec2& max)
    {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }

    bool operator==(const UIRect& other) const = default;
};

} // namespace Platform
