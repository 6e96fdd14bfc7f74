/*
 * Measures the frame rate once and turns it into a stored slow or normal verdict. The static
 * s_deviceType drives everything: the first query replaces UNKNOW with the stored verdict or
 * NOTCALCULATED, StartCheck moves it to CALCULATING, and the Measure coroutine ends it as SLOW or
 * NORMAL. Measure then saves the verdict with the threshold it was judged by, so a changed
 * threshold calls for a new measurement.
 */
#include "core/SlowDeviceCheck.h"

#include "core/events/GeneralEvents.h"
#include "core/utils/CoroutineHelper.h"

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Time.h"

#include <algorithm>

namespace Core
{

namespace
{

SlowDeviceCheck::SettingsSource& Source()
{
    // A local static is built on first use, so a source can be set even during static
    // initialisation.
    static SlowDeviceCheck::SettingsSource source;
    return source;
}

} // namespace

void SlowDeviceCheck::SetSettingsSource(SettingsSource source)
{
    Source() = std::move(source);
}

SlowDeviceCheck::Settings SlowDeviceCheck::CurrentSettings()
{
    return Source() ? Source()() : Settings{};
}

bool SlowDeviceCheck::IsSlowDevice()
{
    CheckDeviceType();
    return s_deviceType != NORMAL;
}

bool SlowDeviceCheck::IsCheckNeeded()
{
    CheckDeviceType();
    return s_deviceType == NOTCALCULATED;
}

void SlowDeviceCheck::CheckDeviceType()
{
    if (s_deviceType != UNKNOW)
    {
        return;
    }
    int threshold = CurrentSettings().slowDeviceFrameThreshold;
    if (!Platform::Preferences::IsSharedOpen())
    {
        s_deviceType = NOTCALCULATED;
        return;
    }
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    s_deviceType = preferences.GetInt(DEVICE_SPEED_CHECK, NOTCALCULATED);
    if (s_deviceType != SLOW && s_deviceType != NORMAL)
    {
        // Nothing stored, or a value no measurement writes.
        s_deviceType = NOTCALCULATED;
        return;
    }
    // A verdict stored with threshold 28 is dropped when the current one is 30. If no threshold
    // was stored, the current one is the fallback and the verdict stands.
    if (preferences.GetInt(DEVICE_SPEED_FRAMERATE, threshold) != threshold)
    {
        s_deviceType = NOTCALCULATED;
    }
}

void SlowDeviceCheck::StartCheck(bool forceCheck)
{
    // IsCheckNeeded comes first so that the stored verdict is loaded even when the check is
    // forced.
    if (!IsCheckNeeded() && !forceCheck)
    {
        return;
    }
    if (s_deviceType == CALCULATING)
    {
        return; // one measurement at a time
    }
    s_deviceType = CALCULATING;
    Utils::CoroutineHelper* runner = Utils::CoroutineHelper::Instance();
    if (runner == nullptr)
    {
        // Without a runner nothing would ever end the CALCULATING state, so it is taken back and a
        // later call can try again.
        s_deviceType = NOTCALCULATED;
        return;
    }
    runner->Run(Measure(CurrentSettings()), "SlowDeviceCheck");
}

void SlowDeviceCheck::Disable()
{
    s_deviceType = NORMAL;
}

Platform::Routine SlowDeviceCheck::Measure(Settings settings)
{
    const int threshold = settings.slowDeviceFrameThreshold;
    // At least one frame is sampled, so the average has a value to compare.
    const int frames = std::max(1, settings.slowDeviceFrameCountTest);
    // Every measurement starts afresh.
    s_deltaTime = 0.0f;
    s_avgFPS = 0.0f;
    int n = 0;
    bool first = true;
    while (n < frames)
    {
        if (!first)
        {
            co_await Platform::NextFrame{};
        }
        // Cleared before the zero-time check, so a skipped frame still waits for the next one
        // instead of looping forever within the same frame.
        first = false;
        float frameTime = Platform::Time::UnscaledDeltaTime();
        if (!(frameTime > 0.0f))
        {
            continue; // a frame that took no time says nothing about the device
        }
        ++n;
        // The smoothing starts from the first real frame time: started from 0 it made the
        // early rates ten times too high, and a 25 fps device averaged as fast.
        s_deltaTime = n == 1 ? frameTime : s_deltaTime + 0.1f * (frameTime - s_deltaTime);
        float rate = 1.0f / s_deltaTime;
        // Running mean of the smoothed rates. Frame times 0.04 and 0.02 smooth to 0.038, so the
        // rates are 25 and about 26.3 and the mean is about 25.7, slow against a threshold of 28.
        s_avgFPS = s_avgFPS + (rate - s_avgFPS) / static_cast<float>(n);
    }
    s_deviceType = s_avgFPS >= static_cast<float>(threshold) ? NORMAL : SLOW;
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        preferences.SetInt(DEVICE_SPEED_CHECK, s_deviceType);
        preferences.SetInt(DEVICE_SPEED_FRAMERATE, threshold);
        try
        {
            preferences.Save();
        }
        catch (const Platform::StorageError& e)
        {
            // A failed save costs the next run a measurement at most; the verdict still holds for
            // this one.
            Platform::Log::Warning(std::string("The device speed verdict was not saved: ") + e.what());
        }
    }
    // Sent last, so listeners that ask for the device type get the final verdict.
    Events::GeneralEvents::SendSlowDeviceCheckedEvent();
}

void SlowDeviceCheck::ResetForTesting()
{
    s_deviceType = UNKNOW;
    s_deltaTime = 0.0f;
    s_avgFPS = 0.0f;
}

} // namespace Core
