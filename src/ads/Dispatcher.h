#pragma once

#include "core/JsonValue.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace Core::Analytics
{

// The one entry through which every part of the game reports an analytics event. The event's
// parameters become a name-to-value table (text values filtered, see Filter) that goes to the
// registered providers (Handler). A failure inside never reaches the caller: it is logged and
// the event is dropped.
//
// Parameter values may be null, a bool, an integer, a float or a text; a list or a table is a
// failure of the event. Event and parameter names are never changed.
//
// The last MAX_RECORDED_EVENTS events handed to the providers are kept in memory, oldest first,
// for the debug tools and for tests (also before the providers are registered).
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
    // Logs "Analytic event {0} with param {1} and value {2} contained errors" on a failure.
    static void SendEvent(const std::string& eventName, const std::string& paramName, const JsonValue& paramValue);
    // Two parameters with the same name, a list or table value, or a number that is not finite
    // are a failure: "Analytic event {0} with Param array contained errors" is logged and the
    // event dropped.
    static void SendEvent(const std::string& eventName, const std::vector<Param>& params);
    static void SendAdEvent(const std::string& eventName);
    // "uiscreen" with "screen_name", "uiselect" with "button_name".
    static void SendScreenEvent(const std::string& screenName);
    static void SendButtonEvent(const std::string& buttonName);

    // A text has every "/", "-" and " " replaced by "_"; any other value comes back unchanged.
    static JsonValue Filter(const JsonValue& value);

    // The text form of a value: a text as it is, anything else as JSON ("?" without a JSON form).
    static std::string TextOf(const JsonValue& value);

    static const std::deque<SentEvent>& GetSentEvents();
    static void ClearSentEvents();
};

} // namespace Core::Analytics
