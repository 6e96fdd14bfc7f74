#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace Platform
{

enum class LogLevel
{
    Debug = 0,
    Info = 1,
    Warning = 2,
    Error = 3,
};

const char* LogLevelName(LogLevel level);

// The engine log: every line goes to stderr (at or above the console level), to the log
// file in the data folder once one is opened, and to every listener (the in-game consoles).
class Log
{
public:
    using Listener = std::function<void(LogLevel, const std::string&)>;

    static void Write(LogLevel level, const std::string& text);
    static void Debug(const std::string& text) { Write(LogLevel::Debug, text); }
    static void Info(const std::string& text) { Write(LogLevel::Info, text); }
    static void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
    static void Error(const std::string& text) { Write(LogLevel::Error, text); }

    // Listeners receive every line, whatever the console level. Returns a handle for removal.
    static uint64_t AddListener(Listener listener);
    static void RemoveListener(uint64_t handle);

    // Lines below this level are not printed to stderr (they still reach the file and listeners).
    static void SetConsoleLevel(LogLevel level);
    static LogLevel ConsoleLevel();

    // Opens (appends to) the log file; an empty path closes it.
    static bool OpenFile(const std::filesystem::path& file);
    static void CloseFile();
};

} // namespace Platform
