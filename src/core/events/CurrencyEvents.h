#pragma once

#include "core/events/HubEvent.h"

namespace Core::Events
{

// A currency balance changed.
class CurrencyEvents
{
public:
    CurrencyEvents() = delete;

    using CurrencyUpdatedEvent = HubEvent<int>::Handler;

    // The currency's new balance.
    static inline HubEvent<int> CurrencyUpdated;

    static void SendEventCurrencyUpdate(int newValue) { CurrencyUpdated.Send(newValue); }
};

} // namespace Core::Events
