/*
 * Sends analytics events through Dispatcher and Handler against the loopback backend, then checks
 * which batches arrive and what is left on disk. Two stores hold records outside the network: the
 * unsent list read by Recorded(), and numbered page files whose count sits in the preferences.
 * Without a user id a flush writes a page; with one it sends a request. A game settings update
 * uploads waiting pages once a player exists, so the order of PlayerCreated(),
 * Handler::Initialize() and that update decides each outcome.
 */
#include "AnalyticsFixture.h"

#include "ads/AnalyticLocalStorage.h"
#include "core/utils/FileUtils.h"
#include "platform/App.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

using Core::Analytics::AnalyticLocalStorage;
using Core::Analytics::Dispatcher;
using Core::Analytics::Handler;
using Grovik::Utils::GrovikEvents;
using TestSupport::BackendCall;
using TestSupport::ContentReply;

namespace
{

class BackendAnalyticsTest : public AnalyticsFixture
{
protected:
    void SetUp() override
    {
        AnalyticsFixture::SetUp();
        s_live->SetHandler("POST", "analytics_events", [](const BackendCall&) {
            return TestSupport::TestBackend::Content(ContentReply::Ok(), 0);
        });
    }

    // The "events" of every batch that reached the backend, in arrival order.
    static std::vector<JsonList> Batches()
    {
        std::vector<JsonList> batches;
        for (const BackendCall& call : s_live->CallsTo("analytics_events"))
        {
            // These checks run on each read, so a test that polls through Batches() also verifies
            // method and signature. A failed check is reported but the batch is still returned.
            EXPECT_EQ(call.http.method, "POST");
            EXPECT_TRUE(call.signatureValid);
            batches.push_back(call.requestDataTable.Get("args").AsTable().Get("events").AsList());
        }
        return batches;
    }

    static std::vector<std::string> Names(const JsonList& batch)
    {
        std::vector<std::string> names;
        for (const JsonValue& record : batch)
        {
            names.push_back(record["event_type"].AsString());
        }
        return names;
    }

    // A missing key reads as 0, so "never stored" and "fully uploaded" look the same here.
    static int StoredPageCount()
    {
        return Platform::Preferences::Shared().GetInt(AnalyticLocalStorage::PREFS_KEY, 0);
    }

    // Looks at the file alone, not at the stored count, so tests can catch the two disagreeing.
    static bool PageExists(int page) { return std::filesystem::exists(AnalyticLocalStorage::PagePath(page)); }

    // Writes the file without touching the stored count; the test must set PREFS_KEY itself for
    // the page to be picked up. The temporary stream closes at the end of the statement, so the
    // bytes are on disk on return.
    static void WritePage(int page, const std::string& bytes)
    {
        std::ofstream(AnalyticLocalStorage::PagePath(page), std::ios::binary) << bytes;
    }

    // The player exists from now on, as after its creation.
    void PlayerCreated()
    {
        // The identity has to be stored first, because the client loads it back from the
        // preferences. A failed assertion here leaves only this helper; the calling test carries
        // on.
        StoreIdentity();
        ASSERT_TRUE(Client()->LoadFromPlayerPreferences());
    }
};

} // namespace

TEST_F(BackendAnalyticsTest, TheThirtiethRecordSendsOneBatchOfThirtyInOrder)
{
    PlayerCreated();
    Handler::Initialize(std::string("player-7"));
    // 29 records stop one short of a full batch.
    for (int i = 0; i < 29; ++i)
    {
        Dispatcher::SendEvent("e" + std::to_string(i), "index", JsonValue(i));
    }
    PumpFor(1.5);
    EXPECT_TRUE(Batches().empty()) << "nothing is sent per event";

    // e29 is the thirtieth record and triggers the send. e30 follows before any frame is pumped,
    // which shows that the batch is fixed at that moment and doesn't pick up later records.
    Dispatcher::SendEvent("e29", "index", JsonValue(29));
    Dispatcher::SendEvent("e30", "index", JsonValue(30));
    ASSERT_TRUE(PumpUntil([] { return s_live->CallsTo("analytics_events").size() == 1; }));
    const std::vector<JsonList> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].size(), 30u);
    for (int i = 0; i < 30; ++i)
    {
        // Position, order, name and parameter must agree: at i = 7 the record has order 7, type
        // "e7" and index 7. The default of -1 makes an absent number fail, even at i = 0.
        const JsonValue& record = batches[0][static_cast<size_t>(i)];
        EXPECT_EQ(record["order"].AsInt(-1), i);
        EXPECT_EQ(record["event_type"].AsString(), "e" + std::to_string(i));
        EXPECT_EQ(record["parameters"]["index"].AsInt(-1), i);
        EXPECT_TRUE(record["device_time_ms"].IsLong());
        EXPECT_TRUE(record["cumulative_session_time"].IsInteger());
    }
    EXPECT_FALSE(s_live->CallsTo("analytics_events")[0].requestDataTable.Get("args").AsTable().Contains(
        "force_record_analytics"));
    EXPECT_EQ(Recorded(), std::vector<std::string>{"e30"}) << "the 31st waits for the next flush";
    EXPECT_FALSE(PageExists(0)) << "with a player nothing goes to disk";
}

TEST_F(BackendAnalyticsTest, AFirstStartWithoutAPlayerKeepsAPageUntilThePlayerExists)
{
    // No user id: flushed records can't be sent and go to a page instead.
    Handler::Initialize(std::nullopt);
    Dispatcher::SendEvent("new_game_installation");
    Dispatcher::SendEvent("haptic_toggled", "status", JsonValue("on"));
    Handler::FlushSession(); // the pause
    ASSERT_TRUE(PageExists(0));
    EXPECT_EQ(StoredPageCount(), 1);
    bool ok = false;
    JsonValue page = JSON::JsonDecode(*::Utils::FileUtils::ReadTextFile(AnalyticLocalStorage::PagePath(0).string()), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Names(page.AsList()), (std::vector<std::string>{"new_game_installation", "haptic_toggled"}));

    // A settings update while no player exists: the page waits (a request now would never be sent).
    GrovikEvents::SendGameSettingsUpdatedEvent();
    // Gives a wrongly queued upload time to delete the page before the checks below.
    PumpFor(1.0);
    EXPECT_TRUE(PageExists(0));
    EXPECT_EQ(StoredPageCount(), 1);

    // The player is created: the handler starts again with its id, and the next update uploads.
    PlayerCreated();
    Handler::Initialize(std::string("player-7"));
    GrovikEvents::SendGameSettingsUpdatedEvent();
    // Checked before any pumping, so the page is removed inside the update call itself, not when
    // the backend replies.
    EXPECT_FALSE(PageExists(0)) << "deleted once its request is queued";
    EXPECT_EQ(StoredPageCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(Platform::App::DataPath() / "grovik_cache.dat.gz1"))
        << "the queue went to disk first";
    // The page's batch (the consent record that went out before the player existed made the
    // backend client report the new installation in a batch of its own).
    const auto pageUploads = [] {
        // Counts only batches holding "haptic_toggled". The total would be unreliable, and so
        // would "new_game_installation", since the client's own batch reports that one too.
        int uploads = 0;
        for (const JsonList& batch : Batches())
        {
            const std::vector<std::string> names = Names(batch);
            uploads += std::find(names.begin(), names.end(), "haptic_toggled") != names.end() ? 1 : 0;
        }
        return uploads;
    };
    ASSERT_TRUE(PumpUntil([&] { return pageUploads() == 1; }));
    const std::vector<JsonList> batches = Batches();
    const auto pageBatch = std::find_if(batches.begin(), batches.end(), [](const JsonList& batch) {
        const std::vector<std::string> names = Names(batch);
        return std::find(names.begin(), names.end(), "haptic_toggled") != names.end();
    });
    ASSERT_NE(pageBatch, batches.end());
    EXPECT_EQ(Names(*pageBatch), (std::vector<std::string>{"new_game_installation", "haptic_toggled"}));

    // With the count back at 0, this second update has no page to upload.
    GrovikEvents::SendGameSettingsUpdatedEvent();
    PumpFor(1.0);
    EXPECT_EQ(pageUploads(), 1) << "each page is uploaded once";
}

TEST_F(BackendAnalyticsTest, AReplacedProvidersPageIsStillUploadedOnce)
{
    Handler::Initialize(std::nullopt);
    Dispatcher::SendEvent("before_player");
    PlayerCreated();
    // The new player's initialisation flushes the old provider, which has no user id: a page.
    Handler::Initialize(std::string("player-7"));
    ASSERT_TRUE(PageExists(0));
    Dispatcher::SendEvent("after_player");
    // Uploads page 0 with "before_player"; the flush below then sends "after_player" from memory,
    // which makes two requests.
    GrovikEvents::SendGameSettingsUpdatedEvent();
    Handler::FlushSession();

    ASSERT_TRUE(PumpUntil([] { return s_live->CallsTo("analytics_events").size() == 2; }));
    // Leaves time for a surplus third request. The multiset below keeps duplicates, so a page sent
    // twice would fail the comparison.
    PumpFor(1.0);
    // The two requests may travel side by side: compare them in any order.
    std::multiset<std::vector<std::string>> batches;
    for (const JsonList& batch : Batches())
    {
        batches.insert(Names(batch));
    }
    EXPECT_EQ(batches, (std::multiset<std::vector<std::string>>{{"before_player"}, {"after_player"}}));
    EXPECT_EQ(StoredPageCount(), 0);
}

TEST_F(BackendAnalyticsTest, UnreadablePagesAreDeletedAndTheOthersStillGoOut)
{
    PlayerCreated();
    const std::string valid = R"([{"event_type": "kept", "order": 0, "parameters": null}])";
    // The explicit length is needed because the text starts with a zero byte, which would
    // otherwise end the string at once.
    WritePage(0, std::string("\x00\xff\x13garbage", 10));
    // Valid JSON of the wrong shape: an object where a list of records is expected.
    WritePage(1, R"({"event_type": "not a list"})");
    WritePage(2, valid);
    // Page 3 is missing.
    WritePage(4, R"([1, "two", {"event_type": "mixed", "order": 1}])");
    // An empty list is deleted like the others but produces no batch.
    WritePage(5, "[]");
    WritePage(9, valid); // beyond the count: not this store's
    // A count of 6 covers pages 0 to 5, so the gap at 3 must not stop the pass before 4 and 5.
    Platform::Preferences::Shared().SetInt(AnalyticLocalStorage::PREFS_KEY, 6);

    Handler::Initialize(std::string("player-7"));
    EXPECT_NO_THROW(GrovikEvents::SendGameSettingsUpdatedEvent());
    for (int page : {0, 1, 2, 4, 5})
    {
        EXPECT_FALSE(PageExists(page)) << page;
    }
    EXPECT_TRUE(PageExists(9));
    EXPECT_EQ(StoredPageCount(), 0);
    // Two batches are expected: page 2 whole, and page 4 reduced to its single real record.
    ASSERT_TRUE(PumpUntil([] { return s_live->CallsTo("analytics_events").size() == 2; }));
    std::multiset<std::vector<std::string>> batches;
    for (const JsonList& batch : Batches())
    {
        batches.insert(Names(batch));
    }
    // Entries that are not records are left out.
    EXPECT_EQ(batches, (std::multiset<std::vector<std::string>>{{"kept"}, {"mixed"}}));
}

TEST_F(BackendAnalyticsTest, AFailedPageWriteKeepsTheRecordsForTheNextFlush)
{
    Handler::Initialize(std::nullopt);
    Dispatcher::SendEvent("first");
    // A folder where the page must go: the write cannot replace it.
    std::filesystem::create_directory(AnalyticLocalStorage::PagePath(0));
    EXPECT_NO_THROW(Handler::FlushSession());
    // The record stays in memory and the count stays at 0, so the failed page leaves nothing half
    // registered.
    EXPECT_EQ(Recorded(), std::vector<std::string>{"first"});
    EXPECT_EQ(StoredPageCount(), 0);

    // With the folder gone the next flush uses page number 0 again, and the kept record is written
    // ahead of the new one.
    std::filesystem::remove(AnalyticLocalStorage::PagePath(0));
    Dispatcher::SendEvent("second");
    Handler::FlushSession();
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(StoredPageCount(), 1);
    bool ok = false;
    JsonValue page = JSON::JsonDecode(*::Utils::FileUtils::ReadTextFile(AnalyticLocalStorage::PagePath(0).string()), ok);
    EXPECT_EQ(Names(page.AsList()), (std::vector<std::string>{"first", "second"}));
}
