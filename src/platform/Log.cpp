/*
 * Sends each log line to stderr, an optional file and the registered listeners, all held in one
 * process-wide state behind one mutex. Write prints and copies the listener list under the lock,
 * then calls the copies after releasing it. The mutex is not recursive, so no function here may
 * call another locking one while holding it.
 */
#include "platform/Log.h"

#include <fstream>
#include <iostream>
#include <mutex>
#include <vector>

namespace Platform
{

namespace
{

struct LogState
{
    std::mutex mutex;
    LogLevel consoleLevel = LogLevel::Info;
    std::ofstream file;
    uint64_t nextHandle = 1;
    std::vector<std::pair<uint64_t, Log::Listener>> listeners;
};

// Built on first use, so code running during static initialisation can already log.
LogState& State()
{
    static LogState state;
    return state;
}

} // namespace

const char* LogLevelName(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, const std::string& text)
{
    std::vector<std::pair<uint64_t, Listener>> listeners;
    {
        // Worker threads may log too; the lock covers the sinks, listeners run outside it.
        std::lock_guard<std::mutex> lock(State().mutex);
        LogState& state = State();
        if (level >= state.consoleLevel)
        {
            std::cerr << "[" << LogLevelName(level) << "] " << text << "\n";
        }
        if (state.file.is_open())
        {
            state.file << "[" << LogLevelName(level) << "] " << text << "\n";
            // Flushed per line so that the last lines before a crash are in the file.
            state.file.flush();
        }
        // Calling copies lets a listener log or add and remove listeners without deadlocking. A
        // listener removed by another thread meanwhile may still get this line.
        listeners = state.listeners;
    }
    for (auto& entry : listeners)
    {
        try
        {
            entry.second(level, text);
        }
        catch (...)
        {
            // A failing console must not take the log down with it.
        }
    }
}

uint64_t Log::AddListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    // Handles count up from 1, so 0 is never handed out.
    uint64_t handle = State().nextHandle++;
    State().listeners.emplace_back(handle, std::move(listener));
    return handle;
}

void Log::RemoveListener(uint64_t handle)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    auto& listeners = State().listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
    {
        if (it->first == handle)
        {
            // Erasing invalidates the iterator, so the loop must end here. An unknown handle
            // changes nothing.
            listeners.erase(it);
            return;
        }
    }
}

void Log::SetConsoleLevel(LogLevel level)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().consoleLevel = level;
}

LogLevel Log::ConsoleLevel()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().consoleLevel;
}

bool Log::OpenFile(const std::filesystem::path& file)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    LogState& state = State();
    // An open stream refuses a second open. If the new file then fails to open, the log has no
    // file at all.
    if (state.file.is_open())
    {
        state.file.close();
    }
    if (file.empty())
    {
        return true;
    }
    state.file.open(file, std::ios::app);
    return state.file.is_open();
}

void Log::CloseFile()
{
    // Takes no lock itself, because OpenFile does.
    OpenFile({});
}

} // namespace Platform
