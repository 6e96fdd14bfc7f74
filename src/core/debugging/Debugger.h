#pragma once

#include "core/JsonValue.h"
#include "core/debugging/SharedSystems.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace Core::Debugging
{

// The logging facade every subsystem reports through, with a severity and the number of the
// reporting system (SharedSystems::Systems, or -1 for none).
//
// By default it writes nothing anywhere: the reporting operations only make sure the facade's
// shared state exists and return. A development build may switch on its output with
// SetDevelopmentOutput(true), which routes it to the engine log (Platform::Log); a build
// compiled with ZORBLIT_SHIPPING ignores that switch. Whatever it writes goes through
// LogRedactor first, so secrets and whole payloads never reach the log.
class Debugger
{
public:
    enum Severity : int
    {
        MESSAGE = 1,
        WARNING = 16,
        ERROR = 256,
    };
    static constexpr int ALL_SEVERITIES = MESSAGE | WARNING | ERROR;

    // Called with (text, system name) for each error written in development output.
    using ErrorCallback = std::function<void(const std::string&, const std::string&)>;

    static void Init(const std::type_info& gameSystems, ErrorCallback errorCallback = nullptr);

    static void Log(const std::string& text, int severity, int system);
    static void Log(const std::string& text, int system);
    static void Warning(const std::string& text, int system);
    static void Error(const std::string& text, int system);
    static void Assert(bool condition, const std::string& message);

    static void LogHashtableAsJson(const JsonTable& table, const std::string& name, int system);
    static void PrintHashTableAsServerObject(const JsonTable& table, const std::string& name, int system);
    static void PrintDictionaryAsServerObject(const std::map<std::string, JsonValue>& dictionary,
                                              const std::string& name, int system);
    static void PrintHashTableKeys(const JsonTable& table, const std::string& name, int system);

    // Severities written (a mask of Severity bits) and systems written; they matter only while
    // development output is on.
    static void SetLoggingLevel(int level);
    static void SetLoggingEnabled(bool enabled, int system);
    static void EnableAllSystems(bool enable);
    static void EnableDebugPopups(bool enabled);
    static void TurnOnIMGUIDebug(bool turnOn);
    static void CloseFileStream();
    static bool IsIMGUIDebugTurnedOn();
    // No per-system log is kept: always null.
    static const std::vector<std::string>* GetSystemLogs(int system);

    static void IgnoreStackTrace(const std::string& stackTrace);
    static const std::set<std::string>& IgnoredStackTraces();

    // An indented text dump of a string-keyed table (diagnostics only; nothing parses it back).
    static std::string ServerObjectAsString(const JsonTable& table, int level);
    // `level` tab characters; none for a level below 1.
    static std::string GetTabs(int level);

    static void SetDevelopmentOutput(bool enabled);
    static bool IsDevelopmentOutput();

    // Back to the state of a fresh start (tests).
    static void ResetForTesting();
};

} // namespace Core::Debugging
