#pragma once

#include "core/events/HubEvent.h"

namespace Core::Events
{

// The product catalogue.
class MarketEvents
{
public:
    MarketEvents() = delete;

    using ProductsFetchedDelegate = HubEvent<>::Handler;

    // The catalogue was rebuilt from a reply, cached or fresh.
    static inline HubEvent<> ProductsFetched;

    static void SendProductsFetchedEvent() { ProductsFetched.Send(); }
};

} // namespace Core::Events
