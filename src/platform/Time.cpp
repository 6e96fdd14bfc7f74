/*
 * Keeps one process-wide clock that the setters and frame hooks write and the getters read back.
 * BeginFrame advances it by one frame; BeginFixedStep and EndFixedStep bracket a simulation step,
 * changing what DeltaTime reports but adding no time. Reset returns everything, the time scale and
 * target rate included, to the defaults.
 */
#include "platform/Time.h"

#include <cmath>

namespace Platform
{

namespace
{

struct Clock
{
    double fixedDelta = Time::DEFAULT_FIXED_DELTA;
    double unscaledDelta = 0.0;
    double scaledDelta = 0.0;
    float timeScale = 1.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double realtime = 0.0;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
};

Clock g_clock;

} // namespace

float Time::DeltaTime()
{
    return static_cast<float>(g_clock.inFixedStep ? g_clock.fixedDelta : g_clock.scaledDelta);
}

float Time::UnscaledDeltaTime()
{
    return static_cast<float>(g_clock.unscaledDelta);
}

float Time::FixedDeltaTime()
{
    return static_cast<float>(g_clock.fixedDelta);
}

double Time::FixedDeltaTimeExact()
{
    return g_clock.fixedDelta;
}

void Time::SetFixedDeltaTime(double seconds)
{
    // Zero, negative, infinite and NaN steps are ignored and the previous step stays.
    if (seconds > 0.0 && std::isfinite(seconds))
    {
        g_clock.fixedDelta = seconds;
    }
}

float Time::TimeScale()
{
    return g_clock.timeScale;
}

void Time::SetTimeScale(float scale)
{
    // Zero is accepted and freezes scaled time; a NaN, infinite or negative scale leaves the old
    // one.
    if (!std::isfinite(scale) || scale < 0.0f)
    {
        return;
    }
    g_clock.timeScale = scale;
}

double Time::TimeSinceStart()
{
    return g_clock.time;
}

double Time::UnscaledTimeSinceStart()
{
    return g_clock.unscaledTime;
}

double Time::RealtimeSinceStartup()
{
    return g_clock.realtime;
}

uint64_t Time::FrameCount()
{
    return g_clock.frameCount;
}

bool Time::InFixedStep()
{
    return g_clock.inFixedStep;
}

int Time::TargetFrameRate()
{
    return g_clock.targetFrameRate;
}

void Time::SetTargetFrameRate(int fps)
{
    g_clock.targetFrameRate = fps;
}

void Time::Reset()
{
    g_clock = Clock{};
}

void Time::BeginFrame(double unscaledDelta)
{
    // The negated comparison also catches NaN. A bad delta becomes a zero-length frame that is
    // still counted.
    if (!(unscaledDelta >= 0.0) || !std::isfinite(unscaledDelta))
    {
        unscaledDelta = 0.0;
    }
    g_clock.unscaledDelta = unscaledDelta;
    // With a delta of 0.1 and a scale of 0.5, time gains 0.05 and unscaledTime 0.1.
    g_clock.scaledDelta = unscaledDelta * g_clock.timeScale;
    g_clock.time += g_clock.scaledDelta;
    g_clock.unscaledTime += unscaledDelta;
    g_clock.realtime += unscaledDelta;
    ++g_clock.frameCount;
}

void Time::BeginFixedStep()
{
    g_clock.inFixedStep = true;
}

void Time::EndFixedStep()
{
    g_clock.inFixedStep = false;
}

} // namespace Platform
