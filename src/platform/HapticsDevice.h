#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform
{

enum class HapticOperation
{
    Instantiate,
    Prepare,
    Trigger,
    Release,
};

const char* HapticOperationName(HapticOperation operation);

// One call of the haptics interface: what, on which generator, and when (unscaled loop seconds
// and frame number).
struct HapticEvent
{
    HapticOperation operation = HapticOperation::Trigger;
    int generatorId = 0;
    double time = 0.0;
    uint64_t frame = 0;
};

// The device's haptics interface, by feedback-generator id. A desktop has no vibration motor:
// the interface reports no support and records every call (the most recent ones), so what the
// game fired, and when, can be read back.
//
// Main thread only.
class HapticsDevice
{
public:
    static constexpr size_t MAX_EVENTS = 1024;

    static bool IsSupported();

    static void InstantiateFeedbackGenerator(int id);
    static void PrepareFeedbackGenerator(int id);
    static void TriggerFeedbackGenerator(int id);
    static void ReleaseFeedbackGenerator(int id);

    // Oldest first; beyond MAX_EVENTS the oldest are dropped.
    static const std::vector<HapticEvent>& Events();
    // How many calls of that operation (on that generator, or on any with -1) are recorded.
    static int Count(HapticOperation operation, int id = -1);
    static void ClearEvents();
};

} // namespace Platform
