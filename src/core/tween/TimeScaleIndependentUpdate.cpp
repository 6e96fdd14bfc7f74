/*
 * Measures real time between frames as the difference of two clock readings, and lets routines
 * wait on the sum of those differences. Creating or enabling the component takes a fresh starting
 * reading, and OnFrame turns the next one into the stored delta. A subclass overriding OnFrame
 * must call this one before using the delta, or it reads an old value.
 */
#include "core/tween/TimeScaleIndependentUpdate.h"

#include "platform/Log.h"
#include "platform/Time.h"

#include <sstream>

namespace Core
{

namespace
{

Platform::Routine WaitRealSeconds(Platform::Ref<TimeScaleIndependentUpdate> owner, float seconds)
{
    float elapsed = 0.0f;
    while (elapsed < seconds)
    {
        co_await Platform::NextFrame{};
        TimeScaleIndependentUpdate* component = owner.Get();
        if (component == nullptr)
        {
            co_return;
        }
        elapsed += component->DeltaTime();
    }
}

} // namespace

Platform::Routine TimeScaleIndependentUpdate::TimeScaleIndependentWaitForSeconds(float seconds)
{
    return WaitRealSeconds(Platform::Ref<TimeScaleIndependentUpdate>(this), seconds);
}

void TimeScaleIndependentUpdate::OnCreate()
{
    m_previousTimeSinceStartup = RealtimeNow();
}

void TimeScaleIndependentUpdate::OnEnable()
{
    // Restarts the measurement, so time spent disabled is left out of the next delta.
    m_previousTimeSinceStartup = RealtimeNow();
}

void TimeScaleIndependentUpdate::OnFrame()
{
    double now = RealtimeNow();
    m_deltaTime = static_cast<float>(now - m_previousTimeSinceStartup);
    // Moved forward even when paused, so paused time is dropped instead of arriving as one large
    // delta on resuming.
    m_previousTimeSinceStartup = now;
    if (m_deltaTime < 0.0f)
    {
        std::ostringstream text;
        text << "Delta time less than zero, discarding (delta time was " << m_deltaTime << ")";
        Platform::Log::Warning(text.str());
        m_deltaTime = 0.0f;
    }
    if (m_pauseWhenGameIsPaused && Platform::Time::TimeScale() == 0.0f)
    {
        m_deltaTime = 0.0f;
    }
}

double TimeScaleIndependentUpdate::RealtimeNow() const
{
    return Platform::Time::RealtimeSinceStartup();
}

} // namespace Core
