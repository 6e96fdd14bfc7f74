#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <queue>
#include <string>

namespace Core::Utils
{

// Named stopwatches for timing log lines. Main thread only.
class PerformanceMeassurement
{
public:
    struct WatchObject
    {
        std::chrono::steady_clock::time_point started;
        int level = 0;
    };

    // Logs "Start" for the key and starts timing it. False (and an error line) when the key is
    // already being timed.
    static bool AddWatch(const std::string& key, int level = 0);
    // Logs the whole milliseconds since AddWatch of the key and stops timing it; nothing for a
    // key that is not timed.
    static void StopWatchAndPrint(const std::string& key);
    // Logs "[PM]> ", `level` times "\t> ", then the key, " - " and the text.
    static void Print(const std::string& key, const std::string& print, int level = 0);
    static void Clean();

private:
    static inline std::queue<std::unique_ptr<WatchObject>> s_watchPool;
    static inline std::map<std::string, std::unique_ptr<WatchObject>> s_dictionary;
};

} // namespace Core::Utils
