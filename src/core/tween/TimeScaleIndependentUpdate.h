#pragma once

#include "platform/Component.h"
#include "platform/Routine.h"

namespace Core
{

// A component whose per-frame delta is real elapsed time, unaffected by the time scale, so
// that what it drives keeps its real speed while game time is slowed. With
// m_pauseWhenGameIsPaused (the default) the delta is 0 while the time scale is exactly 0.
class TimeScaleIndependentUpdate : public Platform::Component
{
public:
    bool PauseWhenGameIsPaused() const { return m_pauseWhenGameIsPaused; }
    void SetPauseWhenGameIsPaused(bool pause) { m_pauseWhenGameIsPaused = pause; }

    // This frame's real-time delta in seconds.
    float DeltaTime() const { return m_deltaTime; }
    void SetDeltaTime(float deltaTime) { m_deltaTime = deltaTime; }

    // A routine that ends once the sum of this component's deltas, added after each frame,
    // reaches `seconds`. It also ends when this component is destroyed.
    Platform::Routine TimeScaleIndependentWaitForSeconds(float seconds);

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;

protected:
    // Real seconds since start-up; the loop's real-time clock.
    virtual double RealtimeNow() const;

private:
    bool m_pauseWhenGameIsPaused = true;
    double m_previousTimeSinceStartup = 0.0;
    float m_deltaTime = 0.0f;
};

} // namespace Core
