#include "ads/Dispatcher.h"

#include "ads/Handler.h"
#include "core/JSON.h"
#include "platform/Log.h"

#include <stdexcept>

namespace Core::Analytics
{

namespace
{

std::deque<Dispatcher::SentEvent>& Recorded()
{
    static std::deque<Dispatcher::SentEvent> events;
    return events;
}

void Deliver(const std::string& eventName, std::optional<JsonTable> params)
{
    auto& recorded = Recorded();
    recorded.push_back({eventName, params});
    while (recorded.size() > Dispatcher::MAX_RECORDED_EVENTS)
    {
        recorded.pop_front();
    }
    Handler::LogEvent(eventName, params ? &*params : nullptr);
}

std::string ValueText(const JsonValue& value)
{
    if (const std::string* text = value.TryString())
    {
        return *text;
    }
    return JSON::JsonEncode(value).value_or("?");
}

} // namespace

void Dispatcher::SendEvent(const std::string& eventName)
{
    try
    {
        Deliver(eventName, std::nullopt);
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
        table.Set(paramName, paramValue);
        Deliver(eventName, std::move(table));
    }
    catch (...)
    {
        Platform::Log::Error("Analytic event " + eventName + " with param " + paramName + " and value " +
                             ValueText(paramValue) + " contained errors");
    }
}

void Dispatcher::SendEvent(const std::string& eventName, const std::vector<Param>& params)
{
    try
    {
        JsonTable table;
        table.Reserve(params.size());
        for (const Param& param : params)
        {
            if (table.Contains(param.name))
            {
                throw std::invalid_argument("parameter " + param.name + " given twice");
            }
            table.Set(param.name, param.value);
        }
        Deliver(eventName, std::move(table));
    }
    catch (...)
    {
        Platform::Log::Error("Analytic event " + eventName + " with Param array contained errors");
    }
}

const std::deque<Dispatcher::SentEvent>& Dispatcher::GetSentEvents()
{
    return Recorded();
}

void Dispatcher::ClearSentEvents()
{
    Recorded().clear();
}

} // namespace Core::Analytics
