#pragma once

#include "platform/Component.h"

// Keeps a decorative flare turning: each frame its object turns about its own down axis by
// 60 degrees per second, then about its left axis by 30, then about its back axis by 12.
class RotateFlareHolder : public Platform::Component
{
public:
    static constexpr float DOWN_DEGREES_PER_SECOND = 60.0f;
    static constexpr float LEFT_DEGREES_PER_SECOND = 30.0f;
    static constexpr float BACK_DEGREES_PER_SECOND = 12.0f;

    // Turns the object by one step of `deltaTime` seconds.
    void Turn(float deltaTime);

    void OnFrame() override;
};
