#pragma once

#include "platform/ui/Graphic.h"

namespace Platform
{

// A graphic drawn as its rectangle with rounded corners, in its colour: each corner a quarter
// circle of CornerRadius canvas units, kept within half the shorter side (so a radius of half
// the height draws a pill, of half a square's side a disc). Hits take the whole rectangle.
class RoundedRect : public Graphic
{
public:
    // Straight segments per quarter circle.
    static constexpr int CORNER_SEGMENTS = 10;

    RoundedRect() = default;
    RoundedRect(const glm::vec4& color, float cornerRadius) : Graphic(color), m_radius(cornerRadius) {}

    float CornerRadius() const { return m_radius; }
    // Negative and NaN radii draw square corners.
    void SetCornerRadius(float radius);

    void PopulateMesh(UIMesh& mesh, const UIRect& rect) const override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }

private:
    float m_radius = 0.0f;
};

} // namespace Platform
