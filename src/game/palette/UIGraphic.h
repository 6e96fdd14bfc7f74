#pragma once

#include "platform/Component.h"

#include <glm/vec4.hpp>

// The tint of a UI element (an image or a text), r, g, b, a in [0, 1]; white until set.
class UIGraphic : public Platform::Component
{
public:
    UIGraphic() = default;
    explicit UIGraphic(const glm::vec4& color) : m_color(color) {}

    const glm::vec4& Color() const { return m_color; }
    void SetColor(const glm::vec4& color) { m_color = color; }

private:
    glm::vec4 m_color{1.0f};
};
