#include "game/RingTimer.h"

#include "game/GameEvents.h"

#include "platform/Log.h"
#include "platform/Time.h"

#include <cmath>
#include <string>

void RingTimer::Init()
{
    // A clock made in the middle of a frame starts counting with the next one.
    m_advancedFrame = Platform::Time::FrameCount();
    // A revive unfreezes the rings that the ball's death froze.
    GameEvents::ContinueOneLastChance.Subscribe(this, &RingTimer::OnContinueOneLastChance);
}

void RingTimer::OnContinueOneLastChance()
{
    SetSlowMo(1.0f);
}

void RingTimer::SetSlowMo(float factor)
{
    if (!std::isfinite(factor))
    {
        Platform::Log::Warning("RingTimer: ignoring a speed factor that is not finite");
        return;
    }
    m_slowMo = factor;
}

void RingTimer::SetTime(float time)
{
    if (!std::isfinite(time))
    {
        Platform::Log::Warning("RingTimer: ignoring a clock time that is not finite");
        return;
    }
    m_time = time;
    if (!Platform::Time::InFixedStep())
    {
        m_advancedFrame = Platform::Time::FrameCount(); // counts from here on
    }
}

double RingTimer::GetTime()
{
    AdvanceForFrame();
    return m_time;
}

void RingTimer::OnFrame()
{
    AdvanceForFrame();
}

void RingTimer::AdvanceForFrame()
{
    uint64_t frame = Platform::Time::FrameCount();
    if (Platform::Time::InFixedStep() || frame == m_advancedFrame)
    {
        return;
    }
    m_advancedFrame = frame;
    double advanced = m_time + static_cast<double>(Platform::Time::DeltaTime()) * static_cast<double>(m_slowMo);
    if (std::isfinite(advanced))
    {
        m_time = advanced;
    }
}
