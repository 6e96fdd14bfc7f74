#pragma once

#include "core/events/HubEvent.h"

namespace Core::Events
{

// The player's inventory arrived.
class InventoryEvents
{
public:
    InventoryEvents() = delete;

    using InventoryFetchedDelegate = HubEvent<bool>::Handler;

    // True when the inventory came from the cache, false when from the backend.
    static inline HubEvent<bool> InventoryFetched;

    static void SendInventoryFetchedEvent(bool fromCache) { InventoryFetched.Send(fromCache); }
};

} // namespace Core::Events
