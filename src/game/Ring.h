#pragma once

#include "core/BaseBehaviour.h"

// One turning ring; its child objects are the segments. The angle follows the shared ring clock
// (RingTimer): angle = clock / spin time x 360 + start rotation degrees, about the world up
// axis, set absolutely each frame.
class Ring : public Core::BaseBehaviour
{
public:
    // Seconds per full turn; the sign is the direction (positive turns clockwise hoops). 0 keeps
    // the ring at its start angle; a value that is not finite counts as 0 (logged).
    void SetSpinTime(float spinTime);
    float GetSpinTime() const { return m_spinTime; }
    // Degrees added to the clock-driven angle; a value that is not finite counts as 0 (logged).
    void SetStartRotation(float degrees);
    float GetStartRotation() const { return m_startRotation; }

    // The angle in degrees, in [0, 360), that the ring has at the given clock time.
    double AngleAt(double clockTime) const;
    // Turns the ring to its angle at the current clock time.
    void UpdateRotation();

    void OnCreate() override;
    void OnFrame() override;

private:
    float m_spinTime = 0.0f;
    float m_startRotation = 0.0f;
};
