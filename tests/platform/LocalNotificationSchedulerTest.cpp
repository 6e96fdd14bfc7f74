/*
 * Checks that the notification scheduler keeps its in-memory lists and its JSON listing on disk in
 * step. Tests schedule and cancel, then look at Pending and Cancelled, at the raw text of the
 * listing, or at the listing parsed as JSON. A second scheduler opened on the same path stands for
 * a later run of the program, so whatever it knows must have come through the file.
 */
#include "platform/LocalNotificationScheduler.h"

#include "core/JSON.h"

#include "platform/App.h"
#include "platform/AtomicFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Platform;

namespace
{

// Reads in binary mode so that escapes and UTF-8 bytes are compared exactly as stored. A missing
// file gives an empty string, just like an empty one, so tests of absence ask
// std::filesystem::exists instead.
std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

class LocalNotificationSchedulerTest : public ::testing::Test
{
protected:
    // Uses the scheduler's own file name, so the path also matches the listing that the shared
    // scheduler writes once the data path is set to this folder.
    std::filesystem::path File() const { return m_dir.Path() / LocalNotificationScheduler::FILE_NAME; }

    TempDir m_dir;
};

TEST_F(LocalNotificationSchedulerTest, RecordsScheduledAndCancelledNotificationsWithTheirFields)
{
    LocalNotificationScheduler scheduler(File());
    int first = scheduler.Schedule(60, "Title", "Body", NotificationIcon::Bell, {0, 0, 0, 0}, true);
    int second = scheduler.Schedule(-5, "Now", "Soon", NotificationIcon::Star, {1, 0.5f, 0, 1}, false);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);

    ASSERT_EQ(scheduler.Pending().size(), 2u);
    const LocalNotification& a = scheduler.Pending()[0];
    EXPECT_EQ(a.id, first);
    EXPECT_EQ(a.delaySeconds, 60);
    EXPECT_EQ(a.title, "Title");
    EXPECT_EQ(a.body, "Body");
    EXPECT_EQ(a.icon, NotificationIcon::Bell);
    EXPECT_TRUE(a.silent);
    // The exact difference of 60 * 1000 ms holds only if both times derive from a single clock
    // reading.
    EXPECT_EQ(a.fireAtMs - a.scheduledAtMs, 60000);
    // A negative delay fires at once.
    EXPECT_EQ(scheduler.Pending()[1].delaySeconds, 0);

    EXPECT_TRUE(scheduler.Cancel(first));
    EXPECT_FALSE(scheduler.Cancel(first));
    EXPECT_FALSE(scheduler.Cancel(12345));
    ASSERT_EQ(scheduler.Pending().size(), 1u);
    scheduler.CancelAll();
    EXPECT_TRUE(scheduler.Pending().empty());
    // Ids appear in the order of cancelling: the first through Cancel, the second through
    // CancelAll. The two refused calls above leave no entry.
    EXPECT_EQ(scheduler.Cancelled(), (std::vector<int>{first, second}));
}

TEST_F(LocalNotificationSchedulerTest, TheListingIsRewrittenOnEveryChangeWithEscapedTexts)
{
    LocalNotificationScheduler scheduler(File());
    EXPECT_FALSE(std::filesystem::exists(File()));

    int id = scheduler.Schedule(3600, "Say \"hi\"\\now", "line1\nline2\ttab\x01 caf\xc3\xa9", NotificationIcon::Bell,
                                {0, 0, 0, 0}, true);
    std::string text = ReadAll(File());
    EXPECT_NE(text.find("\"id\": " + std::to_string(id)), std::string::npos);
    EXPECT_NE(text.find("\"delay_seconds\": 3600"), std::string::npos);
    EXPECT_NE(text.find("\"title\": \"Say \\\"hi\\\"\\\\now\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"body\": \"line1\\nline2\\ttab\\u0001 caf\xc3\xa9\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"icon\": \"bell\""), std::string::npos);
    EXPECT_NE(text.find("\"icon_color\": [0, 0, 0, 0]"), std::string::npos);
    EXPECT_NE(text.find("\"silent\": true"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(File().string() + Platform::AtomicFile::TEMPORARY_SUFFIX));

    scheduler.CancelAll();
    text = ReadAll(File());
    // Cancelling everything writes an empty list; the listing is not deleted.
    EXPECT_NE(text.find("\"notifications\": []"), std::string::npos) << text;
}

TEST_F(LocalNotificationSchedulerTest, TheListingIsJsonThatAnyReaderTakesBackToTheSameValues)
{
    LocalNotificationScheduler scheduler(File());
    // The space after \x1f is needed: a hex escape takes in all hex digits that follow, so the "e"
    // of "end" would become part of it.
    const std::string title = "Quote \" slash \\ tab \t nul-free \x1f end";
    const std::string body = "multi\nline caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87";
    int first = scheduler.Schedule(30, title, body, NotificationIcon::Bell, {0, 0, 0, 0}, true);
    int second = scheduler.Schedule(90, "b", "", NotificationIcon::Star, {0.5f, 0.25f, 1, 1}, false);

    bool success = false;
    // Parsed with the general JSON decoder, so the listing is checked apart from the scheduler's
    // own reading of it.
    JsonValue listing = JSON::JsonDecode(ReadAll(File()), success);
    ASSERT_TRUE(success && listing.IsTable());
    const JsonList& items = listing.AsTable().Get("notifications").AsList();
    ASSERT_EQ(items.size(), 2u);
    const JsonTable& a = items[0].AsTable();
    EXPECT_EQ(a.Get("id").AsInt(), first);
    EXPECT_EQ(a.Get("delay_seconds").AsInt(), 30);
    EXPECT_EQ(a.Get("title").AsString(), title);
    EXPECT_EQ(a.Get("body").AsString(), body);
    EXPECT_EQ(a.Get("icon").AsString(), "bell");
    EXPECT_TRUE(a.Get("silent").AsBool());
    const JsonTable& b = items[1].AsTable();
    EXPECT_EQ(b.Get("id").AsInt(), second);
    EXPECT_EQ(b.Get("icon").AsString(), "star");
    EXPECT_FALSE(b.Get("silent").AsBool());
    EXPECT_EQ(b.Get("icon_color").AsList().size(), 4u);
}

TEST_F(LocalNotificationSchedulerTest, ALaterRunReadsThePendingListingBackAndCanCancelIt)
{
    int id = 0;
    {
        // The inner scope ends this scheduler before the next one opens the file. Its first
        // notification is cancelled, so it must not come back, yet it has used up an id.
        LocalNotificationScheduler earlier(File());
        earlier.Schedule(10, "gone", "", NotificationIcon::Bell, {}, true);
        earlier.CancelAll();
        // The colour parts 1, 0.25 and 0 are exact in binary, so they can be compared for equality
        // after the trip through text.
        id = earlier.Schedule(7200, "Come \"back\"", "caf\xc3\xa9\n", NotificationIcon::Clock, {1, 0.25f, 0, 1},
                              true);
    }
    LocalNotificationScheduler later(File());
    ASSERT_EQ(later.Pending().size(), 1u);
    const LocalNotification& n = later.Pending()[0];
    EXPECT_EQ(n.id, id);
    EXPECT_EQ(n.delaySeconds, 7200);
    EXPECT_EQ(n.title, "Come \"back\"");
    EXPECT_EQ(n.body, "caf\xc3\xa9\n");
    EXPECT_EQ(n.icon, NotificationIcon::Clock);
    EXPECT_EQ(n.iconColor, (NotificationColor{1, 0.25f, 0, 1}));
    EXPECT_TRUE(n.silent);

    // Ids are not reused across runs, also not the cancelled ones.
    int next = later.Schedule(1, "x", "y", NotificationIcon::Bell, {}, true);
    EXPECT_GT(next, id);
    later.CancelAll();
    EXPECT_TRUE(LocalNotificationScheduler(File()).Pending().empty());
}

TEST_F(LocalNotificationSchedulerTest, AnUnreadableListingIsKeptAsideAndTheSchedulerStartsEmpty)
{
    // In turn: an empty file, cut-off JSON, an array at the top, a number where the list belongs,
    // and \q, which is no JSON escape. Each pass also expects the copy kept aside by the previous
    // one to be replaced.
    for (const char* broken : {"", "{", "[1, 2]", "{\"notifications\": 5}", "{\"notifications\": [\"a\\q\"]}"})
    {
        {
            // The block closes the stream, so the bytes are on file before the scheduler opens it.
            std::ofstream out(File(), std::ios::binary | std::ios::trunc);
            out << broken;
        }
        LocalNotificationScheduler scheduler(File());
        EXPECT_TRUE(scheduler.Pending().empty()) << broken;
        EXPECT_EQ(ReadAll(File().string() + ".unreadable"), broken);
        EXPECT_FALSE(std::filesystem::exists(File())) << broken;
    }
}

TEST_F(LocalNotificationSchedulerTest, TheSharedSchedulerListsInTheDataFolderAndReopensAsANewRun)
{
    App::SetDataPath(m_dir.Path());
    // Drops a shared scheduler left from earlier use, so that the next Shared() call opens its
    // listing under the data path just set.
    LocalNotificationScheduler::ResetShared();
    int id = LocalNotificationScheduler::Shared().Schedule(5, "a", "b", NotificationIcon::Bell, {}, true);
    EXPECT_TRUE(std::filesystem::exists(File()));
    LocalNotificationScheduler::ResetShared();
    ASSERT_EQ(LocalNotificationScheduler::Shared().Pending().size(), 1u);
    EXPECT_EQ(LocalNotificationScheduler::Shared().Pending()[0].id, id);
    // Leaves no shared scheduler tied to this test's temporary folder for later tests.
    LocalNotificationScheduler::ResetShared();
}

} // namespace
