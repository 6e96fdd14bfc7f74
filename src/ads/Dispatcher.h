#pragma once

#include "core/JsonValue.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace Core::Analytics
{

// The one entry through which every part of the game reports an analytics event. The event
// goes to the registered providers (Handler) as a name-to-value table. A failure inside never
// reaches the caller: it is logged and the event is dropped.
//
// The last MAX_RECORDED_EVENTS events sent are kept in memory, oldest first, for the debug
// tools and for tests.
class Dispatcher
{
public:
    struct Param
    {
        std::string name;
        JsonValue value;

        Param() = default;
        Param(std::string paramName, JsonValue paramValue) : name(std::move(paramName)), value(std::move(paramValue)) {}
    };

    struct SentEvent
    {
        std::string name;
        // None for an event without parameters (not an empty table).
        std::optional<JsonTable> params;
    };

    static constexpr size_t MAX_RECORDED_EVENTS = 256;

    static void SendEvent(const std::string& eventName);
    static void SendEvent(const std::string& eventName, const std::string& paramName, const JsonValue& paramValue);
    // Two parameters with the same name are an error: the event is logged and dropped.
    static void SendEvent(const std::string& eventName, const std::vector<Param>& params);

    static const std::deque<SentEvent>& GetSentEvents();
    static void ClearSentEvents();
};

} // namespace Core::Analytics
