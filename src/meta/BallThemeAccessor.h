#pragma once

#include "meta/InventoryItemAccessor.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

// The descriptor of a ball skin: the ball template spawned in play and in the skin screen, and
// how the skin screen's preview shows it.
class BallThemeAccessor : public InventoryItemAccessor
{
public:
    // Multiplies the preview's spin speed.
    enum class CustomiseScreenRotationDirection : int32_t
    {
        CLOCKWISE = 1,
        ANTICLOCKWISE = -1,
    };

    // Resource path of the packaged ball template (a PlayerBall object).
    std::string m_ball;
    // Local scale of the ball in the skin screen.
    glm::vec3 m_customiseScreenScale{1.0f};
    // Degrees per second.
    float m_customiseRotationSpeed = 0.0f;
    // Axis weights of the preview's spin.
    glm::vec3 m_rotationVector{0.0f, 1.0f, 0.0f};
    CustomiseScreenRotationDirection m_directionOfRotation = CustomiseScreenRotationDirection::CLOCKWISE;
};
