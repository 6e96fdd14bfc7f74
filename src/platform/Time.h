#pragma once

#include <cstdint>

namespace Platform
{

// The loop's clock. Every value is advanced by the engine loop (Engine::Step); nothing here
// reads the wall clock, so tests drive time by hand.
class Time
{
public:
    static constexpr double DEFAULT_FIXED_DELTA = 0.02;

    // Seconds of the current frame, scaled by the time scale (inside a fixed step: the fixed step).
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static double FixedDeltaTimeExact();
    static void SetFixedDeltaTime(double seconds);

    static float TimeScale();
    static void SetTimeScale(float scale);

    // Scaled seconds since the loop started (the clock of scaled waits).
    static double TimeSinceStart();
    // Unscaled seconds since the loop started.
    static double UnscaledTimeSinceStart();
    // Real seconds since start-up as the loop measures them (the clock of real-time waits).
    static double RealtimeSinceStartup();

    static uint64_t FrameCount();
    static bool InFixedStep();

    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

private:
    friend class Engine;
    static void Reset();
    static void BeginFrame(double unscaledDelta);
    static void BeginFixedStep();
    static void EndFixedStep();
};

} // namespace Platform
