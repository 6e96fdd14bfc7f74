#pragma once

#include "platform/Routine.h"

#include <functional>

namespace Core
{

// Classifies the device as slow or normal by its frame rate over a number of frames,
// remembers the verdict across runs (preferences "device_speed_check" and
// "device_speed_framerate") and announces the end of a measurement (GeneralEvents
// SlowDeviceChecked). A device not measured yet, or being measured, counts as slow.
class SlowDeviceCheck
{
public:
    static constexpr int CALCULATING = -3;
    static constexpr int UNKNOW = -2;
    static constexpr int NOTCALCULATED = -1;
    static constexpr int SLOW = 0;
    static constexpr int NORMAL = 1;

    static constexpr int THRESHOLD = 28;
    static constexpr int FRAME_TEST = 100;

    static constexpr const char* DEVICE_SPEED_CHECK = "device_speed_check";
    static constexpr const char* DEVICE_SPEED_FRAMERATE = "device_speed_framerate";

    // The measurement's parameters from the game settings: the frame-rate threshold and the
    // number of frames to sample.
    struct Settings
    {
        int slowDeviceFrameThreshold = THRESHOLD;
        int slowDeviceFrameCountTest = FRAME_TEST;
    };
    using SettingsSource = std::function<Settings()>;

    static bool IsSlowDevice();
    static bool IsCheckNeeded();
    // Starts a measurement when one is needed or forced.
    static void StartCheck(bool forceCheck);
    // Counts the device as normal for the rest of the run, without measuring or storing.
    static void Disable();
    // Loads the stored verdict once; a verdict measured against another threshold than the
    // current one is dropped (a new measurement is needed).
    static void CheckDeviceType();

    static int GetDeviceType() { return s_deviceType; }
    static float GetAverageFPS() { return s_avgFPS; }

    // Where the settings come from (the game settings document once it is loaded); an empty
    // source gives the defaults.
    static void SetSettingsSource(SettingsSource source);
    static Settings CurrentSettings();

    // Back to the start of a run (tests).
    static void ResetForTesting();

private:
    static Platform::Routine Measure(Settings settings);

    static inline int s_deviceType = UNKNOW;
    static inline float s_deltaTime = 0.0f;
    static inline float s_avgFPS = 0.0f;
};

} // namespace Core
