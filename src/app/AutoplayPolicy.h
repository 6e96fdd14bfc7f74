#pragma once

#include "app/TouchPolicy.h"

#include <glm/vec3.hpp>

// The runner's own player: holds the finger while the scan under the ball finds no solid
// segment and lets go otherwise, as a player who watches the column would.
class AutoplayPolicy : public TouchPolicy
{
public:
    // How far below the ball's bottom the scan looks for a solid segment.
    static constexpr float LOOK_AHEAD = 0.3f;
    // Seconds of bouncing without a broken ring after which it holds anyway, and seconds a held
    // finger may leave the ball bouncing before it is lifted to press again.
    static constexpr float STUCK_AFTER = 8.0f;
    static constexpr float REPRESS_AFTER = 0.25f;

    // Hold unless a solid segment lies within the look-ahead under the ball (the centre and
    // both sides of the ball are scanned).
    static bool ShouldHold(const glm::vec3& ballPosition, float ballRadius);

    bool FingerDown(const Play& play) override;
};
