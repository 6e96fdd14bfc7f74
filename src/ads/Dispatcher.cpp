/*
 * Turns each analytics report into a name and an optional parameter table, records a copy in a
 * short in-memory history and passes it to Handler, which offers it to the providers. The
 * SendEvent overloads build the table through ParameterValue, which rejects values that cannot be
 * sent and filters texts, and then meet in Deliver. The table lives on the sender's stack, so a
 * provider that keeps it must copy it during the call.
 */
#include "ads/Dispatcher.h"

#include "ads/Events.h"
#include "ads/Handler.h"
#include "core/JSON.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Core::Analytics
{

namespace
{

// Created on first use, so an event sent while other static objects are still being constructed
// finds a ready deque.
std::deque<Dispatcher::SentEvent>& Recorded()
{
    static std::deque<Dispatcher::SentEvent> events;
    return events;
}

void Deliver(const std::string& eventName, const JsonTable* params)
{
    // Recorded before the handler runs, so the history also holds events that are then dropped
    // because events are disabled or no provider takes them.
    auto& recorded = Recorded();
    recorded.push_back({eventName, params != nullptr ? std::optional<JsonTable>(*params) : std::nullopt});
    // With 256 events held, the 257th makes the size 257 and one pop removes the oldest.
    while (recorded.size() > Dispatcher::MAX_RECORDED_EVENTS)
    {
        recorded.pop_front();
    }
    Handler::LogEvent(eventName, params);
}

// The filtered value of one parameter; throws for a kind no provider can carry.
JsonValue ParameterValue(const std::string& paramName, const JsonValue& value)
{
    if (value.IsList() || value.IsTable())
    {
        throw std::invalid_argument("parameter " + paramName + " holds a list or a table");
    }
    // A value without a JSON form would make the whole batch it lands in unsendable.
    if ((value.IsFloat() || value.IsDouble()) && !std::isfinite(value.AsDouble()))
    {
        throw std::invalid_argument("parameter " + paramName + " is not a finite number");
    }
    return Dispatcher::Filter(value);
}

} // namespace

void Dispatcher::SendEvent(const std::string& eventName)
{
    try
    {
        Deliver(eventName, nullptr);
    }
    catch (...)
    {
        Platform::Log::Error("Analytic event " + eventName + " contained errors");
    }
}

void Dispatcher::SendEvent(const std::string& eventName, const std::string& paramName, const JsonValue& paramValue)
{
    try
    {
        JsonTable table;
        table.Set(paramName, ParameterValue(paramName, paramValue));
        Deliver(eventName, &table);
    }
    catch (...)
    {
        Platform::Log::Error("Analytic event " + eventName + " with param " + paramName + " and value " +
                             TextOf(paramValue) + " contained errors");
    }
}

void Dispatcher::SendEvent(const std::string& eventName, const std::vector<Param>& params)
{
    try
    {
        // An empty vector still yields a table, so the event is recorded with an empty table
        // rather than none as in the name-only overload.
        JsonTable table;
        table.Reserve(params.size());
        for (const Param& param : params)
        {
            if (table.Contains(param.name))
            {
                // Aborts the whole event: for a=1, a=2 neither value is recorded or delivered.
                throw std::invalid_argument("parameter " + param.name + " given twice");
            }
            table.Set(param.name, ParameterValue(param.name, param.value));
        }
        Deliver(eventName, &table);
    }
    catch (...)
    {
        Platform::Log::Error("Analytic event " + eventName + " with Param array contained errors");
    }
}

void Dispatcher::SendAdEvent(const std::string& eventName)
{
    // Goes straight to the handler without passing Deliver, so ad events do not appear in
    // GetSentEvents.
    Handler::LogAdEvent(eventName);
}

void Dispatcher::SendScreenEvent(const std::string& screenName)
{
    SendEvent(Events::UI_SCREEN, "screen_name", JsonValue(screenName));
}

void Dispatcher::SendButtonEvent(const std::string& buttonName)
{
    SendEvent(Events::UI_BUTTON, "button_name", JsonValue(buttonName));
}

JsonValue Dispatcher::Filter(const JsonValue& value)
{
    const std::string* text = value.TryString();
    if (text == nullptr)
    {
        return value;
    }
    // Works on a copy, as the caller's value is const: "Main Menu/Shop-1" becomes
    // "Main_Menu_Shop_1".
    std::string filtered = *text;
    for (char from : {'/', '-', ' '})
    {
        std::replace(filtered.begin(), filtered.end(), from, '_');
    }
    return JsonValue(std::move(filtered));
}

std::string Dispatcher::TextOf(const JsonValue& value)
{
    if (const std::string* text = value.TryString())
    {
        return *text;
    }
    return JSON::JsonEncode(value).value_or("?");
}

const std::deque<Dispatcher::SentEvent>& Dispatcher::GetSentEvents()
{
    // A reference to the live history: later sends and ClearSentEvents change what the caller
    // sees.
    return Recorded();
}

void Dispatcher::ClearSentEvents()
{
    Recorded().clear();
}

} // namespace Core::Analytics
