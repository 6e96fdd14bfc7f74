/*
 * Holds the checked scaling settings and turns a screen size into pixels per canvas unit.
 */
#include "platform/ui/CanvasScaler.h"

#include "platform/ui/UIGeometry.h"

#include <algorithm>
#include <cmath>

namespace Platform
{

void CanvasScaler::SetReferenceResolution(const glm::vec2& resolution)
{
    if (std::isfinite(resolution.x) && std::isfinite(resolution.y) && resolution.x > 0.0f && resolution.y > 0.0f)
    {
        m_reference = resolution;
    }
}

void CanvasScaler::SetMatch(float match)
{
    m_match = std::clamp(FiniteOr(match, 1.0f), 0.0f, 1.0f);
}

void CanvasScaler::SetScaleFactor(float factor)
{
    if (std::isfinite(factor) && factor > 0.0f)
    {
        m_scaleFactor = factor;
    }
}

float CanvasScaler::ComputeScale(float screenWidth, float screenHeight) const
{
    // The negated comparisons also catch NaN.
    if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f))
    {
        return 0.0f;
    }
    if (m_mode == ScaleMode::ConstantPixelSize)
    {
        return m_scaleFactor;
    }
    // Blending logarithms makes the mix geometric: for a 750 by 1334 reference, a 1500 by 1334
    // screen gives 1 and 0, so Match 0.5 yields 2^0.5, about 1.41.
    const float byWidth = std::log2(screenWidth / m_reference.x);
    const float byHeight = std::log2(screenHeight / m_reference.y);
    return std::exp2(byWidth + (byHeight - byWidth) * m_match);
}

} // namespace Platform
