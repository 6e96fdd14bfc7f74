#pragma once

#include "core/MonoSingleton.h"

#include <cstdint>

// The shared ring clock. Every ring reads its angle from it, so slowing or freezing the clock
// slows or freezes every ring at once and rings started in step stay in step.
//
// The clock advances once per frame by the frame time scaled by the speed factor: in its
// per-frame hook, or earlier in the frame when a ring reads it first, so every ring of a frame
// sees the same, current time whatever the order of the hooks. It counts in double precision so
// that rings keep turning smoothly however long a run lasts.
class RingTimer : public Core::MonoSingleton<RingTimer>
{
public:
    // Speed factor of the clock: 0 freezes every ring, 1 is normal speed. A factor that is not
    // finite is refused (logged) and the factor in force stays.
    void SetSlowMo(float factor);
    float GetSlowMo() const { return m_slowMo; }
    // Resets the clock (callers pass 0). A time that is not finite is refused (logged).
    void SetTime(float time);
    // Seconds of ring time since the clock was last reset, this frame's advance included.
    double GetTime();

    void OnFrame() override;

protected:
    void Init() override;

private:
    void OnContinueOneLastChance();
    // Adds this frame's time once per frame (never inside a physics step).
    void AdvanceForFrame();

    double m_time = 0.0;
    float m_slowMo = 1.0f;
    uint64_t m_advancedFrame = 0;
};
