/*
 * Keeps usage counters and times in the save-data store and derives durations and day counts from
 * them. Init records the install time and the boot, a resume opens a session, and the store's
 * pause hook closes it and adds its length to the total. The one piece of state held in memory is
 * m_sessionOpen, which decides whether there is a session to close or a running part to add. Times
 * are epoch milliseconds, and a value not yet stored reads as 0.
 */
#include "core/UseStatsManager.h"

#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/PrimitiveUtils.h"

#include <algorithm>

namespace Core
{

using Utils::Date;
using Utils::DateTime;
using Utils::SaveDataManager;

namespace
{

// Counters stop at their maximum rather than wrap to a negative count.
void Increment(const char* key)
{
    SaveDataManager::SetInt(key, PrimitiveUtils::SaturatingAdd(SaveDataManager::GetInt(key, 0), 1));
}

int64_t FloorDiv(int64_t value, int64_t divisor)
{
    int64_t quotient = value / divisor;
    // Integer division rounds toward zero, which would put the last moment before the epoch on day
    // 0: -1 / 86400000 is 0, but the floor is -1. The divisor must be positive.
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

void UseStatsManager::Init()
{
    // Zero stands for "not recorded", so the time is written on the first start and kept on later
    // ones.
    if (SaveDataManager::GetLong(STATS_INSTALL_TIME, 0) == 0)
    {
        SaveDataManager::SetLong(STATS_INSTALL_TIME, Date::GetEpochTimeMills());
    }
    Increment(STATS_BOOT_COUNT);
    Increment(STATS_BOOT_COUNT_THIS_VERSION);
}

void UseStatsManager::OnAppPause(bool paused)
{
    MonoSingleton<UseStatsManager>::OnAppPause(paused);
    if (paused)
    {
        return;
    }
    Increment(STATS_SESSION_COUNT);
    Increment(STATS_SESSION_COUNT_THIS_VERSION);
    SaveDataManager::SetLong(STATS_SESSION_START_TIME, Date::GetEpochTimeMills());
    m_sessionOpen = true;
}

void UseStatsManager::SaveDataForApplicationPause()
{
    // Without a manager no session was ever opened; nothing is created here.
    if (!IsInitialised())
    {
        return;
    }
    if (UseStatsManager* manager = Instance())
    {
        // Has to happen before the store writes, or the finish time and the new total would miss
        // that save.
        manager->CloseSession();
    }
}

void UseStatsManager::CloseSession()
{
    if (!m_sessionOpen)
    {
        return;
    }
    // Cleared first, so a second pause adds nothing: a session from 1000 to 61000 adds 60000 once.
    m_sessionOpen = false;
    int64_t now = Date::GetEpochTimeMills();
    SaveDataManager::SetLong(STATS_SESSION_FINISHED_TIME_STAMP, now);
    // If the device clock was set back during the session, the difference is negative and counts
    // as 0.
    int64_t length = std::max<int64_t>(0, now - GetSessionStartTime());
    SaveDataManager::SetLong(ACCUMULATIVE_SESSION_TIME,
                             PrimitiveUtils::SaturatingAdd(SaveDataManager::GetLong(ACCUMULATIVE_SESSION_TIME, 0), length));
}

int UseStatsManager::GetNumberOfBoots()
{
    return SaveDataManager::GetInt(STATS_BOOT_COUNT, 0);
}

int UseStatsManager::GetNumberOfBootsThisVersion()
{
    return SaveDataManager::GetInt(STATS_BOOT_COUNT_THIS_VERSION, 0);
}

int UseStatsManager::GetNumberOfSessions()
{
    return SaveDataManager::GetInt(STATS_SESSION_COUNT, 0);
}

int UseStatsManager::GetNumberOfSessionsThisVersion()
{
    return SaveDataManager::GetInt(STATS_SESSION_COUNT_THIS_VERSION, 0);
}

int UseStatsManager::GetTotalNumberOfPlays()
{
    return SaveDataManager::GetInt(TOTAL_NUMBER_OF_PLAYS, 0);
}

int UseStatsManager::GetInterstitialsWatched()
{
    return SaveDataManager::GetInt(INTERSTITIALS_WATCHED, 0);
}

int64_t UseStatsManager::GetInstallTime()
{
    return SaveDataManager::GetLong(STATS_INSTALL_TIME, 0);
}

int64_t UseStatsManager::GetSessionStartTime()
{
    return SaveDataManager::GetLong(STATS_SESSION_START_TIME, 0);
}

int64_t UseStatsManager::GetLastSessionFinishedTimeStamp()
{
    return SaveDataManager::GetLong(STATS_SESSION_FINISHED_TIME_STAMP, 0);
}

int64_t UseStatsManager::GetTimeSinceSessionStartTime()
{
    // With no session start stored this is the whole time since the epoch, so it means something
    // only after a resume.
    return std::max<int64_t>(0, Date::GetEpochTimeMills() - GetSessionStartTime());
}

int64_t UseStatsManager::GetTimeSinceInstallTime()
{
    return std::max<int64_t>(0, Date::GetEpochTimeMills() - GetInstallTime());
}

int64_t UseStatsManager::GetAccumulativeSessionTime()
{
    int64_t total = SaveDataManager::GetLong(ACCUMULATIVE_SESSION_TIME, 0);
    // IsInitialised is asked before Instance, so reading a statistic does not bring up the
    // manager.
    bool open = IsInitialised() && Instance() != nullptr && Instance()->m_sessionOpen;
    // An open session is not in the stored total yet, so adding its running part counts nothing
    // twice: 60000 stored and 5000 running give 65000.
    return open ? PrimitiveUtils::SaturatingAdd(total, GetTimeSinceSessionStartTime()) : total;
}

int64_t UseStatsManager::GetAccumulativeSessionTimeSeconds()
{
    // Drops the fraction: 1999 ms is 1 second.
    return GetAccumulativeSessionTime() / 1000;
}

DateTime UseStatsManager::DateTimeSinceInstall()
{
    // Gives the moment of the install, not a duration.
    return DateTime::UtcFromEpochMills(GetInstallTime());
}

int UseStatsManager::NumberOfDaysSinceInstall()
{
    DateTime now = DateTime::LocalFromEpochMills(Date::GetEpochTimeMills());
    DateTime install = DateTime::LocalFromEpochMills(GetInstallTime());
    // Counts full 24-hour spans: installed at 23:00 and asked at 01:00 the next day gives 0.
    return static_cast<int>((now - install) / Date::MS_IN_DAYS);
}

int UseStatsManager::NumberOfDaysSinceInstallIgnoringTime()
{
    DateTime today = DateTime::LocalFromEpochMills(Date::GetEpochTimeMills());
    DateTime install = DateTime::LocalFromEpochMills(GetInstallTime());
    // Each local time is reduced to its day number before subtracting, so the same 23:00 to 01:00
    // case gives 1.
    return static_cast<int>(FloorDiv(today.WallMills(), Date::MS_IN_DAYS) -
                            FloorDiv(install.WallMills(), Date::MS_IN_DAYS));
}

void UseStatsManager::RecordANewPlay()
{
    Increment(TOTAL_NUMBER_OF_PLAYS);
}

} // namespace Core
