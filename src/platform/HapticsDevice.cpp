/*
 * Keeps one process-wide log of haptic calls instead of driving any hardware. The four generator
 * calls go through Record, which stamps each with the time and frame number, and Events, Count and
 * ClearEvents work on that same list.
 */
#include "platform/HapticsDevice.h"

#include "platform/Time.h"

namespace Platform
{

namespace
{

std::vector<HapticEvent>& Recorded()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static std::vector<HapticEvent> events;
    return events;
}

void Record(HapticOperation operation, int id)
{
    auto& events = Recorded();
    if (events.size() >= HapticsDevice::MAX_EVENTS)
    {
        // Drops a quarter at once: at 1024 entries the oldest 256 go and 768 move down, so that
        // shift comes once per 256 calls, not on each.
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(HapticsDevice::MAX_EVENTS / 4));
    }
    events.push_back(HapticEvent{operation, id, Time::UnscaledTimeSinceStart(), Time::FrameCount()});
}

} // namespace

const char* HapticOperationName(HapticOperation operation)
{
    switch (operation)
    {
    case HapticOperation::Instantiate:
        return "instantiate";
    case HapticOperation::Prepare:
        return "prepare";
    case HapticOperation::Trigger:
        return "trigger";
    case HapticOperation::Release:
        return "release";
    }
    return "?";
}

bool HapticsDevice::IsSupported()
{
    return false;
}

void HapticsDevice::InstantiateFeedbackGenerator(int id)
{
    Record(HapticOperation::Instantiate, id);
}

void HapticsDevice::PrepareFeedbackGenerator(int id)
{
    Record(HapticOperation::Prepare, id);
}

void HapticsDevice::TriggerFeedbackGenerator(int id)
{
    Record(HapticOperation::Trigger, id);
}

void HapticsDevice::ReleaseFeedbackGenerator(int id)
{
    Record(HapticOperation::Release, id);
}

const std::vector<HapticEvent>& HapticsDevice::Events()
{
    return Recorded();
}

int HapticsDevice::Count(HapticOperation operation, int id)
{
    int count = 0;
    for (const HapticEvent& event : Recorded())
    {
        // Any negative id matches every generator, not just -1.
        if (event.operation == operation && (id < 0 || event.generatorId == id))
        {
            ++count;
        }
    }
    return count;
}

void HapticsDevice::ClearEvents()
{
    Recorded().clear();
}

} // namespace Platform
