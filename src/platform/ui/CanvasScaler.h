#pragma once

#include "platform/ui/UIBehaviour.h"

#include <glm/glm.hpp>

namespace Platform
{

// Sets the scale of the canvas on its object: how many screen pixels one canvas unit covers.
//
// ScaleWithScreenSize (the default) fits a reference resolution to the screen: with Match 1 by
// the screen's height (a portrait reference keeps its height, the width follows the screen),
// with 0 by its width, in between a blend of both (geometric, so halving either side weighs
// the same). ConstantPixelSize uses ScaleFactor as it is.
class CanvasScaler : public UIBehaviour
{
public:
    enum class ScaleMode
    {
        ConstantPixelSize,
        ScaleWithScreenSize,
    };

    static constexpr glm::vec2 DEFAULT_REFERENCE_RESOLUTION{750.0f, 1334.0f};

    ScaleMode GetScaleMode() const { return m_mode; }
    void SetScaleMode(ScaleMode mode) { m_mode = mode; }
    const glm::vec2& ReferenceResolution() const { return m_reference; }
    // Sides of 0 or less (or not finite) are ignored.
    void SetReferenceResolution(const glm::vec2& resolution);
    float Match() const { return m_match; }
    void SetMatch(float match);
    float ScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor);

    // The scale for a screen of that many pixels; 0 for an empty screen.
    float ComputeScale(float screenWidth, float screenHeight) const;

    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }

private:
    ScaleMode m_mode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 m_reference = DEFAULT_REFERENCE_RESOLUTION;
    float m_match = 1.0f;
    float m_scaleFactor = 1.0f;
};

} // namespace Platform
