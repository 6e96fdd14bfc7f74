#pragma once

#include "core/events/HubEvent.h"

namespace Core::Events
{

// App-wide happenings: the system back key, a swapped social-network account and the end of
// the slow-device measurement.
class GeneralEvents
{
public:
    GeneralEvents() = delete;

    using GameEvent = HubEvent<>::Handler;

    // The system back key went down (sent by the start-up driver).
    static inline HubEvent<> SystemBackPressed;
    // The player switched social-network accounts.
    static inline HubEvent<> FacebookAccountSwapped;
    // The slow-device measurement ended.
    static inline HubEvent<> SlowDeviceChecked;

    static void SendSystemBackPressedEvent() { SystemBackPressed.Send(); }
    static void SendFacebookAccountSwappedEvent() { FacebookAccountSwapped.Send(); }
    static void SendSlowDeviceCheckedEvent() { SlowDeviceChecked.Send(); }
};

} // namespace Core::Events
