/*
 * Times named spans and logs their start and length. A watch object moves between two owners: the
 * map while its key runs, the pool once stopped, so a later start can reuse it instead of
 * allocating.
 */
#include "core/utils/PerformanceMeassurement.h"

#include "platform/Log.h"

namespace Core::Utils
{

bool PerformanceMeassurement::AddWatch(const std::string& key, int level)
{
    if (s_dictionary.count(key) != 0)
    {
        Platform::Log::Error("[PM]> " + key + " is already being timed");
        return false;
    }
    // Logged before the clock is read, so the cost of writing this line stays out of the measured
    // time.
    Print(key, "Start", level);
    std::unique_ptr<WatchObject> watch;
    if (!s_watchPool.empty())
    {
        watch = std::move(s_watchPool.front());
        s_watchPool.pop();
    }
    else
    {
        watch = std::make_unique<WatchObject>();
    }
    watch->level = level;
    watch->started = std::chrono::steady_clock::now();
    s_dictionary.emplace(key, std::move(watch));
    return true;
}

void PerformanceMeassurement::StopWatchAndPrint(const std::string& key)
{
    auto found = s_dictionary.find(key);
    if (found == s_dictionary.end())
    {
        return;
    }
    // Ownership must leave the map entry before the erase, which would otherwise destroy the watch
    // still needed for the elapsed time, the level and the pool.
    std::unique_ptr<WatchObject> watch = std::move(found->second);
    s_dictionary.erase(found);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - watch->started);
    Print(key, std::to_string(elapsed.count()) + " ms", watch->level);
    s_watchPool.push(std::move(watch));
}

void PerformanceMeassurement::Print(const std::string& key, const std::string& print, int level)
{
    std::string line = "[PM]> ";
    for (int i = 0; i < level; ++i)
    {
        line += "\t> ";
    }
    line += key;
    line += " - ";
    line += print;
    Platform::Log::Info(line);
}

void PerformanceMeassurement::Clean()
{
    // Keys still running are dropped without a log line, and stopping them later does nothing.
    s_dictionary.clear();
    s_watchPool = {};
}

} // namespace Core::Utils
