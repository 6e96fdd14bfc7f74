#pragma once

#include "core/MonoSingleton.h"
#include "core/utils/DateTime.h"

#include <cstdint>

namespace Core
{

// How the player uses the app: starts ("boots"), sessions (each return to the foreground), the
// install time, the current session's start and end, the total time spent in sessions, plays
// and interstitials watched. Every value lives in the save-data store.
//
// A session runs from a resume to the pause that ends it and is added to the total once: a
// second pause without a resume between adds nothing.
class UseStatsManager : public MonoSingleton<UseStatsManager>
{
public:
    static constexpr const char* STATS_INSTALL_TIME = "stats_install_time";
    static constexpr const char* STATS_BOOT_COUNT = "stats_boot_count";
    static constexpr const char* STATS_BOOT_COUNT_THIS_VERSION = "stats_boot_count_this_version";
    static constexpr const char* STATS_SESSION_COUNT = "stats_session_count";
    static constexpr const char* STATS_SESSION_COUNT_THIS_VERSION = "stats_session_count_this_version";
    static constexpr const char* STATS_SESSION_START_TIME = "stats_session_start_time";
    static constexpr const char* STATS_SESSION_FINISHED_TIME_STAMP = "stats_session_finished_time_stamp";
    static constexpr const char* ACCUMULATIVE_SESSION_TIME = "accumulative_session_time";
    static constexpr const char* TOTAL_NUMBER_OF_PLAYS = "total_number_of_plays";
    static constexpr const char* INTERSTITIALS_WATCHED = "interstitials_watched";

    // Called by the save-data store's pause hook before it writes: closes the running session,
    // if one is open (finished time stamp, session length added to the total).
    static void SaveDataForApplicationPause();

    static int GetNumberOfBoots();
    static int GetNumberOfBootsThisVersion();
    static int GetNumberOfSessions();
    static int GetNumberOfSessionsThisVersion();
    static int GetTotalNumberOfPlays();
    static int GetInterstitialsWatched();
    static int64_t GetInstallTime();
    static int64_t GetSessionStartTime();
    static int64_t GetLastSessionFinishedTimeStamp();
    // Milliseconds since the session start (never negative).
    static int64_t GetTimeSinceSessionStartTime();
    // Milliseconds since the install time (never negative).
    static int64_t GetTimeSinceInstallTime();
    // The stored total plus the running part of an open session, in milliseconds.
    static int64_t GetAccumulativeSessionTime();
    static int64_t GetAccumulativeSessionTimeSeconds();
    // The install time as a UTC date and time.
    static Utils::DateTime DateTimeSinceInstall();
    // Whole days from the install to now, both read in local time.
    static int NumberOfDaysSinceInstall();
    // Calendar days from the local date of the install to the local date of today.
    static int NumberOfDaysSinceInstallIgnoringTime();
    static void RecordANewPlay();

    bool IsSessionOpen() const { return m_sessionOpen; }

    // Resume (false): counts a session and opens it. Pause (true): nothing here; the store's
    // pause hook closes the session before it writes.
    void OnAppPause(bool paused) override;

protected:
    // Install time on the first start, then one more boot.
    void Init() override;

private:
    void CloseSession();

    bool m_sessionOpen = false;
};

} // namespace Core
