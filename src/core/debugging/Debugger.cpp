/*
 * Filters, redacts and formats diagnostic text, then hands it to the engine log. The reporting
 * methods funnel into Write, which asks Writes whether development output is on, the severity is
 * in the mask and the system is enabled. The table printers ask Writes first as well, so that a
 * suppressed dump costs no redaction or encoding, and they redact the table before turning it into
 * text. Switches, mask and error callback live in one function-local state that the first use
 * creates.
 */
#include "core/debugging/Debugger.h"

#include "core/JSON.h"
#include "core/debugging/LogRedactor.h"

#include "platform/Log.h"

#include <array>
#include <atomic>
#include <charconv>

namespace Core::Debugging
{

namespace
{

constexpr char NL = '\n';
constexpr char TAB = '\t';
constexpr char Q = '"';

struct DebuggerState
{
    std::set<std::string> ignoreDebug;
    std::atomic<bool> development{false};
    std::atomic<int> levelMask{Debugger::ALL_SEVERITIES};
    std::array<std::atomic<bool>, SharedSystems::MAX_SYSTEMS> systemEnabled{};
    Debugger::ErrorCallback errorCallback;

    // The value-initialised atomics start false, so each system has to be switched on here;
    // otherwise only reports without a valid system number would pass.
    DebuggerState() { EnableAll(true); }
    void EnableAll(bool enable)
    {
        for (auto& enabled : systemEnabled)
        {
            enabled.store(enable, std::memory_order_relaxed);
        }
    }
};

// The facade's shared state, created on first use.
DebuggerState& State()
{
    static DebuggerState state;
    return state;
}

// Numbers outside 0 to MAX_SYSTEMS - 1, such as the -1 for no system, count as enabled and never
// serve as an index; only the development switch and the severity mask can silence them.
bool SystemEnabled(const DebuggerState& state, int system)
{
    if (system < 0 || system >= SharedSystems::MAX_SYSTEMS)
    {
        return true;
    }
    return state.systemEnabled[static_cast<size_t>(system)].load(std::memory_order_relaxed);
}

// All three conditions must hold. With a mask of 257 (messages and errors) a warning gives 16 &
// 257 = 0 and is dropped.
bool Writes(int severity, int system)
{
    DebuggerState& state = State();
    return state.development.load(std::memory_order_relaxed)
           && (severity & state.levelMask.load(std::memory_order_relaxed)) != 0 && SystemEnabled(state, system);
}

// Redacts once and uses the result for both the log line and the callback, which gets it without
// the system prefix. ERROR is tested before WARNING, so a severity of 272, with both bits set,
// goes out as an error. An error that is filtered out does not reach the callback either.
void Write(const std::string& text, int severity, int system)
{
    if (!Writes(severity, system))
    {
        return;
    }
    std::string systemName = SharedSystems::Name(system);
    std::string redacted = LogRedactor::RedactText(text);
    std::string line = "[" + systemName + "] " + redacted;
    if ((severity & Debugger::ERROR) != 0)
    {
        Platform::Log::Error(line);
        if (State().errorCallback)
        {
            State().errorCallback(redacted, systemName);
        }
    }
    else if ((severity & Debugger::WARNING) != 0)
    {
        Platform::Log::Warning(line);
    }
    else
    {
        Platform::Log::Info(line);
    }
}

// Without a format argument std::to_chars gives the shortest text that reads back as the same
// value, whatever the locale. That takes far fewer than 64 characters, so the error code is not
// checked.
std::string NumberText(double value)
{
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// A separate overload keeps float precision: 0.1f prints as 0.1, but widened to double it would
// print as 0.10000000149011612.
std::string NumberText(float value)
{
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// The plain text of a value: numbers and booleans unquoted, strings as they are, lists and
// tables as JSON.
std::string ValueText(const JsonValue& value)
{
    switch (value.GetKind())
    {
    case JsonValue::Kind::Null:
        return "null";
    case JsonValue::Kind::Bool:
        return value.AsBool() ? "true" : "false";
    case JsonValue::Kind::Int:
    case JsonValue::Kind::Long:
        return std::to_string(value.AsLong());
    case JsonValue::Kind::Float:
        return NumberText(value.AsFloat());
    case JsonValue::Kind::Double:
        return NumberText(value.AsDouble());
    case JsonValue::Kind::String:
        return value.AsString();
    case JsonValue::Kind::List:
    case JsonValue::Kind::Table:
        return JSON::JsonEncode(value).value_or("");
    }
    return {};
}

// Recurses into nested tables with one more tab per level. Each dump begins with a line break,
// which puts the brace of a nested table on the line below its key.
void AppendDump(std::string& out, const JsonTable& table, int level)
{
    const std::string tabs = Debugger::GetTabs(level);
    out += NL;
    out += tabs;
    out += '{';
    size_t index = 0;
    for (const auto& [key, value] : table)
    {
        // Compares the entry's one-based position with the size: of two entries the first gives 1
        // < 2 and a comma, the second 2 < 2 and none.
        const char* separator = ++index < table.Size() ? "," : "";
        switch (value.GetKind())
        {
        case JsonValue::Kind::Null:
            out += NL + tabs + TAB + Q + key + Q + " : null" + separator;
            break;
        case JsonValue::Kind::Table:
            out += NL + tabs + TAB + Q + key + Q + " : ";
            AppendDump(out, value.AsTable(), level + 1);
            out += separator;
            break;
        case JsonValue::Kind::List:
        {
            const JsonList& list = value.AsList();
            // std::string(1, TAB) makes this a string concatenation; NL + TAB alone would add two
            // chars as integers.
            out += NL + std::string(1, TAB) + tabs + Q + key + Q + ": [";
            for (size_t i = 0; i < list.size(); ++i)
            {
                const bool last = i + 1 == list.size();
                const JsonValue& element = list[i];
                if (element.IsNull())
                {
                    out += NL + std::string(2, TAB) + tabs + " null,";
                }
                else if (element.IsTable())
                {
                    AppendDump(out, element.AsTable(), level + 1);
                    out += last ? "" : ",";
                }
                else
                {
                    out += NL + std::string(2, TAB) + tabs + ValueText(element) + (last ? "" : ",");
                }
            }
            out += NL + std::string(1, TAB) + tabs + "]" + separator;
            break;
        }
        case JsonValue::Kind::String:
            out += NL + tabs + TAB + Q + key + Q + " : " + Q + value.AsString() + Q + separator;
            break;
        default:
            out += NL + tabs + TAB + Q + key + Q + " : " + ValueText(value) + separator;
            break;
        }
    }
    out += NL;
    out += tabs;
    out += '}';
}

} // namespace

// Each call replaces the earlier callback, and leaving the argument out clears it. A build with
// ZORBLIT_SHIPPING drops the callback.
void Debugger::Init(const std::type_info& gameSystems, ErrorCallback errorCallback)
{
    (void)gameSystems;
    State();
#ifndef ZORBLIT_SHIPPING
    State().errorCallback = std::move(errorCallback);
#else
    (void)errorCallback;
#endif
}

void Debugger::Log(const std::string& text, int severity, int system)
{
    Write(text, severity, system);
}

void Debugger::Log(const std::string& text, int system)
{
    Write(text, MESSAGE, system);
}

void Debugger::Warning(const std::string& text, int system)
{
    Write(text, WARNING, system);
}

void Debugger::Error(const std::string& text, int system)
{
    Write(text, ERROR, system);
}

// A failed condition is only reported, as an error of no system; execution goes on afterwards.
void Debugger::Assert(bool condition, const std::string& message)
{
    if (!condition)
    {
        Write("Assertion failed: " + message, ERROR, -1);
    }
}

void Debugger::LogHashtableAsJson(const JsonTable& table, const std::string& name, int system)
{
    if (!Writes(MESSAGE, system))
    {
        return;
    }
    // Redaction works on the table while it still has its structure; Write then passes the
    // finished text through RedactText as well.
    JsonValue redacted(LogRedactor::RedactTable(table));
    Write(name + " : " + JSON::JsonEncode(redacted).value_or("(no JSON form)"), MESSAGE, system);
}

void Debugger::PrintHashTableAsServerObject(const JsonTable& table, const std::string& name, int system)
{
    if (!Writes(MESSAGE, system))
    {
        return;
    }
    Write(name + " : " + ServerObjectAsString(LogRedactor::RedactTable(table), 0), MESSAGE, system);
}

void Debugger::PrintDictionaryAsServerObject(const std::map<std::string, JsonValue>& dictionary,
                                             const std::string& name, int system)
{
    if (!Writes(MESSAGE, system))
    {
        return;
    }
    JsonTable table;
    for (const auto& [key, value] : dictionary)
    {
        table.Set(key, value);
    }
    PrintHashTableAsServerObject(table, name, system);
}

void Debugger::PrintHashTableKeys(const JsonTable& table, const std::string& name, int system)
{
    if (!Writes(MESSAGE, system))
    {
        return;
    }
    std::string keys;
    for (const auto& entry : table)
    {
        keys += keys.empty() ? "" : ", ";
        keys += entry.first;
    }
    Write(name + " keys : " + keys, MESSAGE, system);
}

// The level is a bit mask, not a threshold: 272 (16 | 256) lets warnings and errors through but no
// messages, and 0 silences everything.
void Debugger::SetLoggingLevel(int level)
{
    State().levelMask.store(level, std::memory_order_relaxed);
}

void Debugger::SetLoggingEnabled(bool enabled, int system)
{
    if (system >= 0 && system < SharedSystems::MAX_SYSTEMS)
    {
        State().systemEnabled[static_cast<size_t>(system)].store(enabled, std::memory_order_relaxed);
    }
}

void Debugger::EnableAllSystems(bool enable)
{
    State().EnableAll(enable);
}

void Debugger::EnableDebugPopups(bool enabled)
{
    (void)enabled;
    State();
}

void Debugger::TurnOnIMGUIDebug(bool turnOn)
{
    (void)turnOn;
    State();
}

void Debugger::CloseFileStream()
{
    State();
}

bool Debugger::IsIMGUIDebugTurnedOn()
{
    return false;
}

const std::vector<std::string>* Debugger::GetSystemLogs(int system)
{
    (void)system;
    return nullptr;
}

void Debugger::IgnoreStackTrace(const std::string& stackTrace)
{
    State().ignoreDebug.insert(stackTrace);
}

const std::set<std::string>& Debugger::IgnoredStackTraces()
{
    return State().ignoreDebug;
}

std::string Debugger::ServerObjectAsString(const JsonTable& table, int level)
{
    std::string out;
    AppendDump(out, table, level);
    return out;
}

// The test comes before the cast because a negative level would turn into a huge size_t and an
// impossible string length.
std::string Debugger::GetTabs(int level)
{
    return level < 1 ? std::string() : std::string(static_cast<size_t>(level), TAB);
}

void Debugger::SetDevelopmentOutput(bool enabled)
{
#ifdef ZORBLIT_SHIPPING
    (void)enabled;
#else
    State().development.store(enabled, std::memory_order_relaxed);
#endif
}

bool Debugger::IsDevelopmentOutput()
{
    return State().development.load(std::memory_order_relaxed);
}

void Debugger::ResetForTesting()
{
    DebuggerState& state = State();
    state.ignoreDebug.clear();
    state.development.store(false, std::memory_order_relaxed);
    state.levelMask.store(ALL_SEVERITIES, std::memory_order_relaxed);
    state.EnableAll(true);
    state.errorCallback = nullptr;
}

} // namespace Core::Debugging
