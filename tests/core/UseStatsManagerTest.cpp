/*
 * Plays an app's life against a clock set by hand and checks the boots, sessions, play counts and
 * time spans recorded on the way. Date reads m_now, so a test moves time by assigning to it and
 * spans come out exact to the millisecond. StartApp opens a session, PauseApp closes and stores
 * it, and ResumeApp opens the next. The figures are kept in preferences inside a temporary folder,
 * so they carry over when RestartApp tears the managers down and starts them again.
 */
#include "core/UseStatsManager.h"

#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include "platform/App.h"
#include "platform/Preferences.h"

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

using Core::UseStatsManager;
using Core::Utils::Date;
using Core::Utils::SaveDataManager;

namespace
{

constexpr int64_t T0 = 1700000000000; // 2023-11-14 22:13:20 UTC

class UseStatsManagerTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        Platform::Preferences::OpenShared(m_dir.Path());
        m_now = T0;
        // Must be in place before StartApp, which stamps the install and session times. The lambda
        // captures the fixture, so TearDown resets the clock.
        Date::SetClockForTesting([this] { return m_now; });
    }
    void TearDown() override
    {
        // The clock and the preferences are still in place here, so managers that shut down in
        // this call can use them.
        KernelFixture::TearDown();
        Date::ResetClockForTesting();
        if (Platform::Preferences::IsSharedOpen())
        {
            Platform::Preferences::CloseShared();
        }
        // TZ belongs to the whole process, so a changed zone would carry over into later tests.
        if (m_savedTz)
        {
            RestoreTimeZone();
        }
    }

    // The app is started: the manager is created and, at its first frame, the first session opens.
    void StartApp()
    {
        // The save-data store comes first because the statistics are read and written through it.
        SaveDataManager::Instance()->Touch();
        UseStatsManager::Instance()->Touch();
        Frames(1);
    }
    // The app goes to the background: the save-data store's pause hook closes the session.
    void PauseApp() { Platform::App::Pause(); }
    void ResumeApp() { Platform::App::Resume(); }
    // The pause comes first so that the open session is closed and stored. The engine reset then
    // drops the managers, and reopening the preferences makes the next start read its figures back
    // from the folder.
    void RestartApp()
    {
        PauseApp();
        Platform::Engine::Get().Reset();
        Platform::App::ResetForTesting();
        Platform::Preferences::CloseShared();
        Platform::Preferences::OpenShared(m_dir.Path());
        StartApp();
    }

    void SetTimeZone(const char* tz)
    {
        // Only the first call remembers the zone, so a second change can't overwrite the original.
        // The marker "\x01" means TZ was not set at all, which differs from being set to an empty
        // text.
        if (!m_savedTz)
        {
            const char* current = std::getenv("TZ");
            m_savedTz = current != nullptr ? std::string(current) : std::string("\x01");
        }
        setenv("TZ", tz, 1);
        // The C library picks up a changed TZ for local time through this call.
        tzset();
    }
    void RestoreTimeZone()
    {
        if (*m_savedTz == "\x01")
        {
            unsetenv("TZ");
        }
        else
        {
            setenv("TZ", m_savedTz->c_str(), 1);
        }
        tzset();
    }

    TempDir m_dir{"zorblit-usestats"};
    int64_t m_now = T0;
    std::optional<std::string> m_savedTz;
};

TEST_F(UseStatsManagerTest, TheFirstStartSetsTheInstallTimeAndCountsOneBootAndOneSession)
{
    StartApp();
    EXPECT_EQ(UseStatsManager::GetInstallTime(), T0);
    EXPECT_EQ(UseStatsManager::GetNumberOfBoots(), 1);
    EXPECT_EQ(UseStatsManager::GetNumberOfBootsThisVersion(), 1);
    EXPECT_EQ(UseStatsManager::GetNumberOfSessions(), 1);
    EXPECT_EQ(UseStatsManager::GetNumberOfSessionsThisVersion(), 1);
    EXPECT_EQ(UseStatsManager::GetSessionStartTime(), T0);
    EXPECT_TRUE(UseStatsManager::Instance()->IsSessionOpen());

    // One hour later. The restart adds a boot and a session but must leave the install time alone.
    m_now = T0 + 3600000;
    RestartApp();
    EXPECT_EQ(UseStatsManager::GetInstallTime(), T0);
    EXPECT_EQ(UseStatsManager::GetNumberOfBoots(), 2);
    EXPECT_EQ(UseStatsManager::GetNumberOfSessions(), 2);
    EXPECT_EQ(UseStatsManager::GetTimeSinceInstallTime(), 3600000);
}

// The first session gives 5000 ms and the second, from 20000 to 21999, gives 1999. The total is
// 6999, and the 15000 ms in between are left out. In seconds that is 6, because the division cuts
// off the rest.
TEST_F(UseStatsManagerTest, EachSessionIsAddedOnceAcrossPausesAndResumes)
{
    StartApp();
    m_now = T0 + 5000;
    EXPECT_EQ(UseStatsManager::GetAccumulativeSessionTime(), 5000);
    PauseApp();
    // Read straight from the store, because the getter also adds the running session. The stored
    // total moves only when a session is closed.
    EXPECT_EQ(SaveDataManager::GetLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME, -1), 5000);
    EXPECT_EQ(UseStatsManager::GetLastSessionFinishedTimeStamp(), T0 + 5000);
    EXPECT_FALSE(UseStatsManager::Instance()->IsSessionOpen());

    // A second pause without a resume adds nothing, and the time in the background is not counted.
    m_now = T0 + 9000;
    PauseApp();
    // Called directly as well, so the rule that a closed session is not added twice is tested on
    // the manager itself and not only through the app's pause.
    UseStatsManager::SaveDataForApplicationPause();
    EXPECT_EQ(UseStatsManager::GetAccumulativeSessionTime(), 5000);
    EXPECT_EQ(UseStatsManager::GetLastSessionFinishedTimeStamp(), T0 + 5000);

    m_now = T0 + 20000;
    ResumeApp();
    EXPECT_EQ(UseStatsManager::GetNumberOfSessions(), 2);
    EXPECT_EQ(UseStatsManager::GetSessionStartTime(), T0 + 20000);
    m_now = T0 + 21999;
    EXPECT_EQ(UseStatsManager::GetTimeSinceSessionStartTime(), 1999);
    EXPECT_EQ(UseStatsManager::GetAccumulativeSessionTime(), 6999);
    EXPECT_EQ(UseStatsManager::GetAccumulativeSessionTimeSeconds(), 6);
    PauseApp();
    EXPECT_EQ(SaveDataManager::GetLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME, -1), 6999);
}

TEST_F(UseStatsManagerTest, AClockThatWentBackCountsNoNegativeSpan)
{
    StartApp();
    m_now = T0 + 10000;
    PauseApp();
    m_now = T0 + 20000;
    ResumeApp();
    // The second session began at 20000, so its span would be -5000. It is held at 0, and the
    // total stays at 10000 instead of falling to 5000.
    m_now = T0 + 15000; // the device clock was set back
    EXPECT_EQ(UseStatsManager::GetTimeSinceSessionStartTime(), 0);
    EXPECT_EQ(UseStatsManager::GetAccumulativeSessionTime(), 10000);
    PauseApp();
    EXPECT_EQ(UseStatsManager::GetAccumulativeSessionTime(), 10000);

    SaveDataManager::SetLong(UseStatsManager::STATS_INSTALL_TIME, T0 + 99999999);
    EXPECT_EQ(UseStatsManager::GetTimeSinceInstallTime(), 0);
}

TEST_F(UseStatsManagerTest, PlaysAndInterstitialsAreCounted)
{
    StartApp();
    EXPECT_EQ(UseStatsManager::GetTotalNumberOfPlays(), 0);
    UseStatsManager::RecordANewPlay();
    UseStatsManager::RecordANewPlay();
    EXPECT_EQ(UseStatsManager::GetTotalNumberOfPlays(), 2);
    // Written to the key directly, to check that the getter reads that same key.
    SaveDataManager::SetInt(UseStatsManager::INTERSTITIALS_WATCHED, 3);
    EXPECT_EQ(UseStatsManager::GetInterstitialsWatched(), 3);
}

TEST_F(UseStatsManagerTest, CountersStopAtTheirMaximumInsteadOfWrapping)
{
    constexpr int INT_TOP = std::numeric_limits<int>::max();
    constexpr int64_t LONG_TOP = std::numeric_limits<int64_t>::max();
    StartApp();
    for (const char* key : {UseStatsManager::STATS_BOOT_COUNT, UseStatsManager::STATS_BOOT_COUNT_THIS_VERSION,
                            UseStatsManager::STATS_SESSION_COUNT, UseStatsManager::STATS_SESSION_COUNT_THIS_VERSION,
                            UseStatsManager::TOTAL_NUMBER_OF_PLAYS})
    {
        SaveDataManager::SetInt(key, INT_TOP);
    }
    // Ten below the top, so adding the 5000 ms session would overflow, which is undefined for
    // signed integers in C++. The sum has to be limited before it is formed.
    SaveDataManager::SetLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME, LONG_TOP - 10);
    m_now = T0 + 5000;
    EXPECT_EQ(UseStatsManager::GetAccumulativeSessionTime(), LONG_TOP) << "the running session included";
    // Closes the session and starts again, which tries to add one to the boot and session counters
    // that are already at their maximum.
    RestartApp();
    UseStatsManager::RecordANewPlay();
    EXPECT_EQ(UseStatsManager::GetNumberOfBoots(), INT_TOP);
    EXPECT_EQ(UseStatsManager::GetNumberOfBootsThisVersion(), INT_TOP);
    EXPECT_EQ(UseStatsManager::GetNumberOfSessions(), INT_TOP);
    EXPECT_EQ(UseStatsManager::GetNumberOfSessionsThisVersion(), INT_TOP);
    EXPECT_EQ(UseStatsManager::GetTotalNumberOfPlays(), INT_TOP);
    EXPECT_EQ(SaveDataManager::GetLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME, 0), LONG_TOP);
    EXPECT_EQ(UseStatsManager::GetAccumulativeSessionTimeSeconds(), LONG_TOP / 1000);
}

TEST_F(UseStatsManagerTest, DaysSinceInstallReadBothTimesInLocalTime)
{
    StartApp();
    // POSIX zone offsets are written the opposite way round from the usual UTC+2, so the minus
    // sign means east.
    SetTimeZone("ZZZ-2"); // two hours east of UTC
    struct Case
    {
        int64_t installUtc; // ms
        int64_t nowUtc;
        int days;
        int calendarDays;
    };
    const int64_t day = Date::MS_IN_DAYS;
    const int64_t hour = 3600000;
    const int64_t midnight = 1700006400000; // 2023-11-15 00:00 UTC
    // The first number counts full 24-hour days and the second counts local midnights passed. In
    // the second case both times fall on the 14th in UTC, so only local time gives 1. In the last,
    // 22:00 local on the 15th to 01:00 on the 17th is 27 hours: 1 full day but 2 calendar days.
    const Case cases[] = {
        // Installed 23:00 UTC (01:00 local, next day), half an hour later: the same local day.
        {midnight - hour, midnight - hour / 2, 0, 0},
        // Installed 21:30 UTC (23:30 local), an hour later it is 00:30 local: a new calendar day.
        {midnight - 150 * 60000, midnight - 90 * 60000, 0, 1},
        {midnight, midnight + 3 * day + hour, 3, 3},
        {midnight + 20 * hour, midnight + day + 23 * hour, 1, 2},
    };
    for (const Case& c : cases)
    {
        SaveDataManager::SetLong(UseStatsManager::STATS_INSTALL_TIME, c.installUtc);
        m_now = c.nowUtc;
        EXPECT_EQ(UseStatsManager::NumberOfDaysSinceInstall(), c.days) << c.installUtc << " " << c.nowUtc;
        EXPECT_EQ(UseStatsManager::NumberOfDaysSinceInstallIgnoringTime(), c.calendarDays)
            << c.installUtc << " " << c.nowUtc;
    }
    SaveDataManager::SetLong(UseStatsManager::STATS_INSTALL_TIME, midnight - hour);
    // Unlike the day counts, this value stays in UTC: 23:00 on the 14th, where local time would
    // read 01:00 on the 15th.
    Core::Utils::DateTime install = UseStatsManager::DateTimeSinceInstall();
    EXPECT_EQ(install.Kind(), Core::Utils::DateTimeKind::Utc);
    EXPECT_EQ(install.Hour(), 23);
    EXPECT_EQ(install.Day(), 14);
}

} // namespace
