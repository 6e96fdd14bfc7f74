/*
 * Checks scheduling and cancelling of local notifications through static calls, reading the
 * outcome from the shared scheduler behind them. Pending notifications are also kept in a file in
 * the data folder, so each test gets a temporary folder and a fresh scheduler. Resetting the
 * scheduler while the folder stays the same plays the part of an app restart.
 */
#include "core/LocalPushNotification.h"

#include "platform/App.h"
#include "platform/LocalNotificationScheduler.h"
#include "platform/Log.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using Core::Notifications::LocalPushNotification;
using Platform::LocalNotificationScheduler;

namespace
{

class LocalPushNotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the reset, so that a scheduler created afterwards uses this test's folder.
        Platform::App::SetDataPath(m_dir.Path());
        LocalNotificationScheduler::ResetShared();
        m_logHandle = Platform::Log::AddListener([this](Platform::LogLevel level, const std::string& text) {
            if (level == Platform::LogLevel::Warning)
            {
                m_warnings.push_back(text);
            }
        });
    }
    void TearDown() override
    {
        // The listener holds a pointer to this fixture and must be gone before the fixture is.
        Platform::Log::RemoveListener(m_logHandle);
        LocalNotificationScheduler::ResetShared();
    }

    TempDir m_dir;
    uint64_t m_logHandle = 0;
    std::vector<std::string> m_warnings;
};

TEST_F(LocalPushNotificationTest, DelaysBecomeWholeSecondsAndNegativeOnesFireAtOnce)
{
    struct Case
    {
        int64_t milliseconds;
        int64_t seconds;
    };
    // Seconds are cut off, not rounded: 1999 ms gives 1. Negative delays are raised to 0; plain
    // division would turn -5000 into -5.
    for (const Case& c : {Case{1999, 1}, Case{999, 0}, Case{0, 0}, Case{3600000, 3600}, Case{-1, 0},
                          Case{-5000, 0}, Case{INT64_MIN, 0}})
    {
        int id = LocalPushNotification::SendLocalPushNotification(c.milliseconds, "T", "B", "key");
        // Notifications from earlier rounds stay pending, so the newest one is looked up at the
        // back.
        const auto& pending = LocalNotificationScheduler::Shared().Pending();
        ASSERT_FALSE(pending.empty());
        EXPECT_EQ(pending.back().id, id);
        EXPECT_EQ(pending.back().delaySeconds, c.seconds) << c.milliseconds << " ms";
    }
}

TEST_F(LocalPushNotificationTest, NotificationsAreSilentWithTheBellInTransparentBlackAndLogged)
{
    int id = LocalPushNotification::SendLocalPushNotification(90500, "Come back!", "The rings are waiting", "k");
    const Platform::LocalNotification& n = LocalNotificationScheduler::Shared().Pending().back();
    EXPECT_EQ(n.title, "Come back!");
    EXPECT_EQ(n.body, "The rings are waiting");
    EXPECT_TRUE(n.silent);
    EXPECT_EQ(n.icon, Platform::NotificationIcon::Bell);
    EXPECT_EQ(n.iconColor, (Platform::NotificationColor{0, 0, 0, 0}));
    // Compares the whole list, so an extra warning fails too. 90500 ms is logged as 90, after the
    // cut to seconds.
    EXPECT_EQ(m_warnings, (std::vector<std::string>{"Set NOTIFICATION 90", "Notification Send with ID: " +
                                                                               std::to_string(id)}));

    // Reads the file directly: the notification has to be on disk right after scheduling, with no
    // separate save.
    std::ifstream in(m_dir.Path() / LocalNotificationScheduler::FILE_NAME);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"title\": \"Come back!\""), std::string::npos);
}

TEST_F(LocalPushNotificationTest, CancellingAllAtStartRemovesWhatAnEarlierRunScheduled)
{
    LocalPushNotification::SendLocalPushNotification(60000, "a", "b");
    int kept = LocalPushNotification::SendLocalPushNotification(120000, "c", "d");
    // Cancels the first notification, relying on ids being handed out one after another.
    LocalPushNotification::CancelLocalNotification("unused", kept - 1);
    ASSERT_EQ(LocalNotificationScheduler::Shared().Pending().size(), 1u);

    LocalNotificationScheduler::ResetShared(); // a new run
    // The remaining notification can only come from the file now.
    ASSERT_EQ(LocalNotificationScheduler::Shared().Pending().size(), 1u);
    LocalPushNotification::CancelAllLocalNotifications();
    EXPECT_TRUE(LocalNotificationScheduler::Shared().Pending().empty());
    // Another restart shows that cancelling also emptied the file, not just the list in memory.
    LocalNotificationScheduler::ResetShared();
    EXPECT_TRUE(LocalNotificationScheduler::Shared().Pending().empty());
}

} // namespace
