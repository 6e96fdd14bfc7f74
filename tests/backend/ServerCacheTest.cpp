/*
 * Checks what the server cache keeps on disk and how it answers requests, by running the client
 * against a live test backend and then starting it again on the same files. A pause or an explicit
 * write saves objects, views and waiting requests to the newest snapshot, and the earlier file
 * moves to a second name. The next start loads that snapshot, or mixes it with the packaged one or
 * with change files when the stored app version differs. Files, preferences and backend replies
 * therefore have to be in place before the first Client() call of a run, because the start reads
 * them.
 */
#include "BackendFixture.h"

#include "backend/CacheSnapshotFile.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/Application.h"
#include "core/JSON.h"
#include "platform/Assets.h"

#include <fstream>

using Grovik::CacheSnapshotFile;
using Grovik::QueueStatus;
using Grovik::Server;
using TestSupport::BackendCall;
using TestSupport::ContentReply;

namespace
{

class CachedLevel : public Grovik::ServerObjectDocument
{
public:
    Grovik::ServerString categoryId;
    int32_t index = 0;

protected:
    void AddMappings() override
    {
        ServerObjectDocument::AddMappings();
        AddMapping("category_id", &CachedLevel::categoryId);
        AddMapping("index", &CachedLevel::index);
    }
};

// A class of its own for the type name "bank", so that tests can tell the bank, which survives an
// app update, from ordinary levels.
class CachedBank : public CachedLevel
{
};

// The document in the form the server sends it. The category is the same for all of them, which
// the search and the change file tests rely on.
JsonTable Level(const std::string& id, int64_t updatedOn, int index = 0, const std::string& type = "cached_level")
{
    return JsonTable{{"object_type", JsonValue(type)},      {"object_id", JsonValue(id)},
                     {"updated_on", JsonValue(updatedOn)}, {"category_id", JsonValue("spiral")},
                     {"index", JsonValue(index)}};
}

// Wraps documents in the reply form: hits keyed by object_id, and an order list that follows the
// argument order.
JsonTable Resources(const std::vector<JsonTable>& hits)
{
    JsonTable table;
    JsonList order;
    for (const JsonTable& hit : hits)
    {
        table.Set(hit.Get("object_id").AsString(), JsonValue(hit));
        order.emplace_back(hit.Get("object_id").AsString());
    }
    return JsonTable{{"hits", JsonValue(table)}, {"order", JsonValue(order)}};
}

std::string Encode(const JsonTable& table)
{
    return JSON::JsonEncode(JsonValue(table)).value();
}

// Creates the missing folders first, as the assets folder starts empty. Binary mode keeps the
// bytes exactly as given, since text mode may change line ends on some platforms.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. If reading or
// decoding fails, the test is marked as failed and gets an empty table, so the caller's checks go
// on without a crash.
JsonTable ReadSnapshot(const std::filesystem::path& file)
{
    auto bytes = CacheSnapshotFile::ReadFile(file);
    EXPECT_TRUE(bytes) << file;
    auto payload = bytes ? Grovik::ServerCache::DecodeSnapshot(*bytes) : std::nullopt;
    EXPECT_TRUE(payload) << file;
    return payload.value_or(JsonTable());
}

class ServerCacheTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        Grovik::ServerObjectFactory::RegisterType<CachedLevel>("cached_level");
        Grovik::ServerObjectFactory::RegisterType<CachedBank>("bank");
        m_assets = std::make_unique<TempDir>("zorblit-server-cache-assets");
        // The assets root is shared by the whole process, so the old one is remembered here and
        // put back in TearDown.
        m_previousAssets = Platform::Assets::Root();
        Platform::Assets::SetRoot(m_assets->Path());
    }
    void TearDown() override
    {
        BackendFixture::TearDown();
        // The root is set back before the folder is deleted, so it does not name a folder that no
        // longer exists.
        Platform::Assets::SetRoot(m_previousAssets);
        m_assets.reset();
    }

    // A created player whose stored version is the running one (or the given one).
    void StorePlayer(const std::string& version = Core::Utils::Application::GetApplicationVersion())
    {
        StoreIdentity();
        // The start compares this value with the running version. A different one, such as
        // "0.0.1", makes the next start an app update.
        Platform::Preferences::Shared().SetString("authGameEditionVersion", version);
    }

    // Stands for quitting and starting the app. Files, preferences and the backend's call counts
    // outlast it, but a Server pointer taken earlier must not be used again; call Client() for the
    // new one.
    void Restart() { Platform::Engine::Get().Reset(); }

    // The build's first-start snapshot: one level.
    void PackageSnapshotOfLevelOne()
    {
        WriteBytes(m_assets->Path() / "Configs" / "grovik_cache_serialized",
                   CacheSnapshotFile::Frame(Encode(JsonTable{
                       {"cached_objects", JsonValue(JsonTable{{"level-1", JsonValue(Level("level-1", 1, 1))}})},
                       {"cached_queue", JsonValue(JsonTable())},
                       {"cached_requests", JsonValue(JsonTable())}})));
    }

    // Path of a file in the device's data folder, as opposed to the packaged assets.
    std::filesystem::path Data(const std::string& name) const { return m_folder->Path() / name; }

    std::unique_ptr<TempDir> m_assets;
    std::filesystem::path m_previousAssets;
};

} // namespace

TEST_F(ServerCacheTest, RestartRestoresObjectsViewsAndOnlyPendingSavedRequests)
{
    StorePlayer();
    const int64_t now = Core::Utils::Date::GetEpochTimeMills();
    s_live->Enqueue("GET", "zorblit/levels", ContentReply::Ok(Resources({Level("level-1", now, 4)})));
    s_live->Enqueue("POST", "quests", ContentReply::Ok());

    CallbackLog levels;
    auto levelRequest = MakeRequest("zorblit/levels");
    // Asks for the view of this reply to be part of the snapshot, which is checked below under the
    // request's key.
    levelRequest->cacheToDisk = true;
    const std::string levelKey = Queue(levelRequest, levels);
    CallbackLog settled;
    auto settledRequest = MakeRequest("quests", "POST");
    // This request is marked for saving as well, but it is answered before the pause, so it must
    // not appear in the saved queue.
    settledRequest->retryRequestFromDisk = true;
    Queue(settledRequest, settled);
    ASSERT_TRUE(PumpUntil([&] { return levels.Answers() > 0 && settled.Answers() > 0; }));
    ASSERT_EQ(levels.finished.size(), 1u);

    // A retry-from-disk request still waiting when the app pauses.
    Client()->PauseQueue();
    CallbackLog pending;
    auto pendingRequest = MakeRequest("bank", "POST");
    pendingRequest->retryRequestFromDisk = true;
    pendingRequest->uriObject = "bank-1";
    pendingRequest->requestData.args.Set("amount", JsonValue(25));
    Queue(pendingRequest, pending);
    // The snapshot is read right after this call, so the pause has to finish writing before it
    // returns.
    Client()->OnAppPause(true);

    const JsonTable written = ReadSnapshot(Data("grovik_cache.dat.gz1"));
    const JsonTable& queue = written.Get("cached_queue").AsTable();
    ASSERT_EQ(queue.Size(), 1u) << "the settled request is never saved";
    const JsonTable& record = queue.Get("saved_request_0").AsTable();
    std::vector<std::string> keys;
    for (const auto& [key, value] : record)
    {
        keys.push_back(key);
    }
    // Fixes both the names and their order in the file. The list compares in sequence, so moving a
    // field fails here as much as renaming it does.
    EXPECT_EQ(keys, (std::vector<std::string>{"method", "endpoint", "uri_object", "action", "request_hash", "utc_offset",
                                              "request_data"}));
    EXPECT_EQ(record.Get("method").AsString(), "POST");
    EXPECT_EQ(record.Get("endpoint").AsString(), "bank");
    EXPECT_EQ(record.Get("uri_object").AsString(), "bank-1");
    // The request set no action. The field is written as null and not left out.
    EXPECT_TRUE(record.Get("action").IsNull());
    EXPECT_EQ(record.Get("request_data").AsTable().Get("args").AsTable().Get("amount").AsInt(), 25);
    EXPECT_TRUE(written.Get("cached_requests").AsTable().Contains(levelKey));
    EXPECT_TRUE(written.Get("cached_objects").AsTable().Contains("level-1"));

    // The next start: frozen mode on, which the restored request ignores.
    Restart();
    Platform::Preferences::Shared().SetInt("freezeRequests", 1);
    // The backend keeps counting across the restart, so the calls made so far are noted and the
    // wait below looks for one more.
    const size_t bankCalls = s_live->CallsTo("bank/bank-1").size();
    // The reply is set up before Client() builds the new server, because the restored request may
    // go out as soon as that run is pumped.
    s_live->Enqueue("POST", "bank/bank-1", ContentReply::Ok());
    Server* restarted = Client();
    ASSERT_TRUE(restarted->GetRequestsFrozen());
    auto level = restarted->GetObjectFromCache<CachedLevel>("level-1");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->index, 4);
    ASSERT_TRUE(restarted->GetServerCache().GetRequest(levelKey));
    ASSERT_TRUE(PumpUntil([&] { return s_live->CallsTo("bank/bank-1").size() > bankCalls; }));
    const BackendCall call = s_live->CallsTo("bank/bank-1").back();
    EXPECT_EQ(call.requestDataTable.Get("args").AsTable().Get("amount").AsInt(), 25);

    // The restored view answers the same request again without the server.
    CallbackLog again;
    const size_t levelCalls = s_live->CallsTo("zorblit/levels").size();
    // An equal request made from scratch finds the restored view, as the key depends on the call
    // and not on the request object.
    Queue(MakeRequest("zorblit/levels"), again, 60000);
    // Checked without pumping, so the answer has to come inside the Queue call.
    ASSERT_EQ(again.finished.size(), 1u);
    EXPECT_EQ(again.finished[0]->GetHit<CachedLevel>("level-1")->index, 4);
    // Gives a call that should not happen time to reach the backend before the count is compared.
    PumpFor(1.0);
    EXPECT_EQ(s_live->CallsTo("zorblit/levels").size(), levelCalls);
}

TEST_F(ServerCacheTest, ARetryFromDiskRequestIsKeptAcrossFailedRunsUntilTheServerAnswersIt)
{
    StorePlayer();
    const std::string endpoint = "analytics_events";
    // Each call is dropped without a reply, which is how being offline looks to the client.
    s_live->SetHandler("POST", endpoint, [](const BackendCall&) { return TestSupport::TestReply::Drop(); });
    // Not a plain read: it pauses the app first, so that the snapshot on disk matches the queue at
    // this moment.
    auto savedRecords = [&] {
        Client()->OnAppPause(true);
        std::vector<JsonTable> records;
        // Held in a local so that the table lives as long as the loop that walks through it.
        const JsonTable snapshot = ReadSnapshot(Data("grovik_cache.dat.gz1"));
        for (const auto& [key, record] : snapshot.Get("cached_queue").AsTable())
        {
            records.push_back(record.AsTable());
        }
        return records;
    };
    // Finds the item by endpoint, since the test holds no key for an item restored after a
    // restart. It asks for Client() at each call, so it works in the new run too, and returns null
    // until the item is in the queue.
    auto queuedItem = [&]() -> std::shared_ptr<Grovik::QueueItem> {
        for (const auto& [key, item] : Client()->GetRequestQueue())
        {
            if (item->request->endpoint == endpoint)
            {
                return item;
            }
        }
        return nullptr;
    };

    // New in this run, offline: the caller hears of the failure, the request stays saved and
    // is not sent again in this run.
    auto request = MakeRequest(endpoint, "POST");
    request->retryRequestFromDisk = true;
    request->requestData.args.Set("page", JsonValue(1));
    CallbackLog log;
    Queue(request, log);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(log.ErrorCode(), -101);
    const size_t sendsOfTheRun = s_live->CallsTo(endpoint).size();
    // Long enough for another attempt to show if the failed request were still being retried in
    // this run.
    PumpFor(12.0, 0.1);
    EXPECT_EQ(s_live->CallsTo(endpoint).size(), sendsOfTheRun);
    std::vector<JsonTable> saved = savedRecords();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Get("request_data").AsTable().Get("args").AsTable().Get("page").AsInt(), 1);
    // The exact text of the last send, compared after two restarts. It can match just if the saved
    // record brings back everything that goes into that text.
    const std::string signedText = s_live->CallsTo(endpoint).back().requestData;

    // Restored at the next start and still offline: tried three times again, kept again.
    Restart();
    // Checks for null first, as the item may not be there yet. Reaching ERROR means that the
    // attempts of this run are used up, while the item stays in the queue and can be saved again.
    ASSERT_TRUE(PumpUntil([&] { auto item = queuedItem(); return item && item->status == QueueStatus::ERROR; },
                          std::chrono::seconds(20)));
    EXPECT_GT(s_live->CallsTo(endpoint).size(), sendsOfTheRun);
    EXPECT_EQ(savedRecords().size(), 1u);

    // Online at the start after: answered once, then gone from the snapshots.
    s_live->SetHandler("POST", endpoint, [](const BackendCall&) { return TestSupport::TestBackend::Content(ContentReply::Ok(), 1); });
    Restart();
    // A finished item can still be found in the queue. It is the status that keeps it out of the
    // next snapshot, as the last check shows.
    ASSERT_TRUE(PumpUntil([&] { auto item = queuedItem(); return item && item->status == QueueStatus::FINISHED; }));
    const BackendCall answered = s_live->CallsTo(endpoint).back();
    EXPECT_EQ(answered.requestData, signedText) << "every send carries the same signed text";
    EXPECT_TRUE(answered.signatureValid);
    EXPECT_TRUE(savedRecords().empty());
}

TEST_F(ServerCacheTest, AppUpdateKeepsTheBankAndSavedRequestsAndTakesThePackagedRest)
{
    // The old version's snapshot.
    JsonTable oldObjects{{"bank-1", JsonValue(Level("bank-1", 9000, 77, "bank"))},
                         {"level-1", JsonValue(Level("level-1", 9000, 1))}};
    // Has the same seven fields that a pause writes, so the start reads it like a record of its
    // own.
    JsonTable savedRequest{{"method", JsonValue("PUT")},
                           {"endpoint", JsonValue("inventory")},
                           {"uri_object", JsonValue()},
                           {"action", JsonValue()},
                           {"request_hash", JsonValue()},
                           {"utc_offset", JsonValue(0)},
                           {"request_data", JsonValue(JsonTable{{"args", JsonValue(JsonTable{{"item", JsonValue("ball")}})},
                                                                {"time", JsonValue(int64_t{1700000000000})},
                                                                {"uri", JsonValue()}})}};
    // A view saved by the old version that points at level-1. After the update both the view and
    // that level have to be gone.
    JsonTable oldViews{{"old-key", JsonValue(JsonTable{{"creation_time", JsonValue(1)},
                                                       {"creation_key", JsonValue()},
                                                       {"order", JsonValue(JsonList{JsonValue("level-1")})},
                                                       {"hit_ids", JsonValue(JsonList{JsonValue("level-1")})},
                                                       {"helper_object_ids", JsonValue(JsonList{})}})}};
    WriteBytes(Data("grovik_cache.dat.gz1"),
               CacheSnapshotFile::Frame(Encode(JsonTable{{"cached_objects", JsonValue(oldObjects)},
                                                         {"cached_queue", JsonValue(JsonTable{{"saved_request_0", JsonValue(savedRequest)}})},
                                                         {"cached_requests", JsonValue(oldViews)}})));
    // The packaged snapshot of the new version.
    JsonTable packagedObjects{{"bank-1", JsonValue(Level("bank-1", 1, 0, "bank"))},
                              {"level-2", JsonValue(Level("level-2", 1, 2))}};
    // The packaged bank-1 differs from the old one, with index 0 against 77, so the value read
    // later tells which of them was kept. The level-2 object exists just in this file.
    WriteBytes(m_assets->Path() / "Configs" / "grovik_cache_serialized",
               CacheSnapshotFile::Frame(Encode(JsonTable{{"cached_objects", JsonValue(packagedObjects)},
                                                         {"cached_queue", JsonValue(JsonTable())},
                                                         {"cached_requests", JsonValue(JsonTable())}})));
    // Done after both snapshots are written and before Client(), so that the start sees an update
    // with all its files in place.
    StorePlayer("0.0.1");
    s_live->Enqueue("PUT", "inventory", ContentReply::Ok());

    Server* client = Client();
    ASSERT_TRUE(client->IsNewVersion());
    auto bank = client->GetObjectFromCache<CachedBank>("bank-1");
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->index, 77) << "the old bank replaces the packaged one";
    EXPECT_TRUE(client->GetObjectFromCache("level-2"));
    // Ordinary objects come from the package alone after an update: level-1 was in the old
    // snapshot and not in the new one.
    EXPECT_FALSE(client->GetObjectFromCache("level-1"));
    EXPECT_FALSE(client->GetServerCache().GetRequest("old-key"));

    // The rebuilt cache is on disk at once, the saved request with it while it waits.
    const JsonTable written = ReadSnapshot(Data("grovik_cache.dat.gz1"));
    // Read before any pumping, so it shows what the start itself wrote. If the app were closed
    // now, the bank and the waiting request would still be on disk.
    EXPECT_EQ(written.Get("cached_objects").AsTable().Get("bank-1").AsTable().Get("index").AsInt(), 77);
    EXPECT_EQ(written.Get("cached_queue").AsTable().Size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !s_live->CallsTo("inventory").empty(); }));
    EXPECT_EQ(s_live->CallsTo("inventory")[0].requestDataTable.Get("args").AsTable().Get("item").AsString(), "ball");
}

TEST_F(ServerCacheTest, FrozenAppUpdateKeepsTheOldSnapshotAndAppliesChangeFilesInOrder)
{
    JsonTable oldObjects{{"level-1", JsonValue(Level("level-1", 9000, 1))}, {"level-2", JsonValue(Level("level-2", 9000, 2))}};
    WriteBytes(Data("grovik_cache.dat.gz1"),
               CacheSnapshotFile::Frame(Encode(JsonTable{{"cached_objects", JsonValue(oldObjects)},
                                                         {"cached_queue", JsonValue(JsonTable())},
                                                         {"cached_requests", JsonValue(JsonTable())}})));
    // The list names one version per line, and each name is also the name of a change file in the
    // same folder.
    WriteBytes(m_assets->Path() / "Configs" / "Diffs" / "DiffVersions", "0.0.2\n0.0.3\n");
    // The changes hold just the index of each level. The other fields are left out on purpose, to
    // see that they survive.
    WriteBytes(m_assets->Path() / "Configs" / "Diffs" / "0.0.2",
               Encode(JsonTable{{"cached_objects", JsonValue(JsonTable{{"level-1", JsonValue(JsonTable{{"index", JsonValue(10)}})},
                                                                        {"level-2", JsonValue(JsonTable{{"index", JsonValue(20)}})}})}}));
    // Changes level-1 a second time, so the result depends on the order: 11 if this file is
    // applied last, 10 if the files are swapped.
    WriteBytes(m_assets->Path() / "Configs" / "Diffs" / "0.0.3",
               Encode(JsonTable{{"cached_objects", JsonValue(JsonTable{{"level-1", JsonValue(JsonTable{{"index", JsonValue(11)}})}})}}));
    StorePlayer("0.0.1");
    // Has to be set before the start. With requests frozen, the update keeps the old objects and
    // changes them in place, while the unfrozen update above drops ordinary ones.
    Platform::Preferences::Shared().SetInt("freezeRequests", 1);

    Server* client = Client();
    ASSERT_TRUE(client->GetRequestsFrozen());
    // The index goes from 1 in the old snapshot to 10 with the first file and to 11 with the
    // second.
    EXPECT_EQ(client->GetObjectFromCache<CachedLevel>("level-1")->index, 11);
    EXPECT_EQ(client->GetObjectFromCache<CachedLevel>("level-2")->index, 20);
    // The change file did not mention this field. It still has its old value, so changes are
    // merged field by field and do not replace the document.
    EXPECT_EQ(client->GetObjectFromCache<CachedLevel>("level-2")->categoryId, Grovik::ServerString("spiral"));
}

TEST_F(ServerCacheTest, FreshnessDecidesBetweenTheFinishedAndTheCacheCallback)
{
    StorePlayer();
    Server* client = Client();
    const int64_t now = client->GetServerAdjustedEpochTimeMills();
    auto settings = Grovik::MakeServerObject<CachedLevel>();
    // The document is dated 10 seconds back on the server's clock. That age is what the time-outs
    // below are measured against.
    settings->ParseResponse(Level("settings", now - 10000), true);
    client->GetServerCache().SetObject("settings", settings);

    struct Case
    {
        const char* name;
        int64_t timeout;
        bool fresh;
    };
    // The document is 10000 ms old: a time-out of 60000 covers it, 5000 does not, and 0 covers
    // nothing.
    const std::vector<Case> cases = {
        {"within the time-out", 60000, true},
        {"older than the time-out", 5000, false},
        {"time-out of zero", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t calls = s_live->CallsTo("games-settings").size();
        // The fresh case leaves its reply uncollected. The next case enqueues the same content, so
        // it does not matter which of the two it gets.
        s_live->Enqueue("GET", "games-settings", ContentReply::Ok(Resources({Level("settings", now - 10000)})));
        auto request = MakeRequest("games-settings");
        // Names the cached objects that can answer this request, so the cache can build a view
        // although no earlier reply for this call is stored.
        request->cacheObjectIDs = std::vector<std::string>{"settings"};
        // A different argument gives each case a call of its own, so that no case is answered by
        // the queue item or view of the one before.
        request->requestData.args.Set("case", JsonValue(c.name));
        CallbackLog log;
        Queue(request, log, c.timeout);
        if (c.fresh)
        {
            ASSERT_EQ(log.finished.size(), 1u);
            EXPECT_TRUE(log.cached.empty());
            // A view built from the cache takes its time from the document it holds, not from the
            // moment it was built.
            EXPECT_EQ(log.finished[0]->GetCreationTime(), now - 10000);
            PumpFor(1.0);
            EXPECT_EQ(s_live->CallsTo("games-settings").size(), calls) << "a fresh answer is not sent";
        }
        else
        {
            ASSERT_EQ(log.cached.size(), 1u);
            EXPECT_TRUE(log.finished.empty());
            // Compares with the stored object itself and not by value: the cache callback hands
            // out the document that is in the cache.
            EXPECT_EQ(log.cached[0]->GetHit<CachedLevel>("settings"), settings);
            // The stale answer is just the first step. The request still goes to the server, and
            // the finished or error callback follows.
            ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
            EXPECT_EQ(s_live->CallsTo("games-settings").size(), calls + 1);
        }
    }

    // A search that matches nothing, with nothing named and no stored view: no callback at all.
    auto search = MakeRequest("zorblit/levels");
    search->hitCacheSearch = std::make_shared<Grovik::CacheSearchCriteria>(Grovik::CacheSearchCriteria::Of<CachedLevel>());
    search->hitCacheSearch->fieldData["category_id"] = "endless";
    // Keeps the request from being sent, so that any callback here could come from the cache
    // alone.
    search->onlyUseCache = true;
    CallbackLog none;
    Queue(search, none, 60000);
    EXPECT_TRUE(none.finished.empty() && none.cached.empty());

    // The same search by a value the document holds answers from the cache.
    auto found = MakeRequest("zorblit/levels");
    found->hitCacheSearch = std::make_shared<Grovik::CacheSearchCriteria>(Grovik::CacheSearchCriteria::Of<CachedLevel>());
    found->hitCacheSearch->fieldData["category_id"] = "spiral";
    found->onlyUseCache = true;
    CallbackLog hit;
    Queue(found, hit, 60000);
    ASSERT_EQ(hit.finished.size(), 1u);
    // The search goes through the cached documents, so it finds the one document with this
    // category although the request names no ids.
    EXPECT_EQ(hit.finished[0]->GetOrder(), std::vector<std::string>{"settings"});
}

TEST_F(ServerCacheTest, FirstStartWritesThePackagedSnapshotAndThreadedWritesKeepTheNewestCapture)
{
    PackageSnapshotOfLevelOne();
    Server* client = Client();
    // No player was stored in this test, which is what makes the start a new installation that
    // takes its data from the package.
    ASSERT_TRUE(client->IsNewInstallation());
    ASSERT_TRUE(client->GetObjectFromCache("level-1"));
    EXPECT_TRUE(ReadSnapshot(Data("grovik_cache.dat.gz1")).Get("cached_objects").AsTable().Contains("level-1"))
        << "the first start writes the packaged snapshot to the device at once";

    // A threaded write, then a synchronous one (as at pause) of a newer cache: whichever gets the
    // lock first, the newest file ends with the newer capture.
    auto added = Grovik::MakeServerObject<CachedLevel>();
    added->ParseResponse(Level("level-2", 5, 2), true);
    // Marks the object to be part of the snapshot, as these objects are made by hand and not by a
    // request that asks for it.
    added->SetWriteToDisk(true);
    // Captures the cache without level-2. The object is added after this line and before the
    // synchronous write, so the two captures differ and the file shows which one ended up as the
    // newest.
    client->WriteOutCache(true);
    client->GetServerCache().SetObject("level-2", added);
    client->WriteOutCache(false);
    // Waits for the thread to end before reading. Otherwise an older capture that lands late could
    // replace the file after the check.
    ASSERT_TRUE(PumpUntil([&] { return !client->GetServerCache().IsThreadedWriteRunning(); }));
    Frames(2);
    EXPECT_TRUE(ReadSnapshot(Data("grovik_cache.dat.gz1")).Get("cached_objects").AsTable().Contains("level-2"));

    // A threaded write on its own ends on disk.
    auto third = Grovik::MakeServerObject<CachedLevel>();
    third->ParseResponse(Level("level-3", 5, 3), true);
    third->SetWriteToDisk(true);
    client->GetServerCache().SetObject("level-3", third);
    client->WriteOutCache(true);
    ASSERT_TRUE(PumpUntil([&] { return !client->GetServerCache().IsThreadedWriteRunning(); }));
    EXPECT_TRUE(ReadSnapshot(Data("grovik_cache.dat.gz1")).Get("cached_objects").AsTable().Contains("level-3"));
    // The earlier snapshot moved to the second file when the new one was written, and it still
    // holds level-2.
    EXPECT_TRUE(ReadSnapshot(Data("grovik_cache.dat.gz2")).Get("cached_objects").AsTable().Contains("level-2"));
}

TEST_F(ServerCacheTest, APauseWritesTheSnapshotOnlyWhenTheCacheChanged)
{
    PackageSnapshotOfLevelOne();
    // Gives a value that tells one written file from another, and an empty one when there is no
    // file. Comparing it before and after a pause shows whether the pause wrote anything.
    const auto newest = [&] { return CacheSnapshotFile::Identify(Data("grovik_cache.dat.gz1")); };
    const auto previous = [&] { return CacheSnapshotFile::Identify(Data("grovik_cache.dat.gz2")); };
    // Changes the cache without a request, so the next pause has something new to save.
    const auto add = [&](const std::string& id, int index) {
        auto level = Grovik::MakeServerObject<CachedLevel>();
        level->ParseResponse(Level(id, 5, index), true);
        level->SetWriteToDisk(true);
        Client()->GetServerCache().SetObject(id, level);
    };

    // The first start writes the packaged snapshot once; quitting right after writes nothing.
    Client();
    const auto firstWrite = newest();
    ASSERT_TRUE(firstWrite);
    Client()->OnAppPause(true);
    Client()->OnAppPause(false);
    EXPECT_EQ(newest(), firstWrite);
    // A single write has happened so far, so nothing has been moved to the second name yet.
    EXPECT_FALSE(previous());

    // A change is written at the next pause, rotating the newest file as ever.
    add("level-2", 2);
    Client()->OnAppPause(true);
    Client()->OnAppPause(false);
    const auto secondWrite = newest();
    ASSERT_TRUE(secondWrite);
    EXPECT_NE(secondWrite, firstWrite);
    EXPECT_TRUE(ReadSnapshot(Data("grovik_cache.dat.gz1")).Get("cached_objects").AsTable().Contains("level-2"));
    // The second file is the snapshot from before the change, so level-2 must be missing there.
    EXPECT_FALSE(ReadSnapshot(Data("grovik_cache.dat.gz2")).Get("cached_objects").AsTable().Contains("level-2"));

    // The next run loads that snapshot and pauses without a change: nothing is written.
    Restart();
    ASSERT_TRUE(Client()->GetObjectFromCache("level-2"));
    // Taken before the pause, as a write would move the newest file here and change this value
    // too.
    const auto rotated = previous();
    Client()->OnAppPause(true);
    Client()->OnAppPause(false);
    EXPECT_EQ(newest(), secondWrite);
    EXPECT_EQ(previous(), rotated);

    // A newest file that went away, or that another hand rewrote, is written again.
    std::filesystem::remove(Data("grovik_cache.dat.gz1"));
    // The cache in memory has not changed since the last write, so it is the missing file that
    // makes this pause write.
    Client()->OnAppPause(true);
    Client()->OnAppPause(false);
    ASSERT_TRUE(newest());
    EXPECT_TRUE(ReadSnapshot(Data("grovik_cache.dat.gz1")).Get("cached_objects").AsTable().Contains("level-2"));
    // A valid snapshot with nothing in it. The pause has to notice that this is not the file it
    // wrote, and put back the one with level-2, which the running client still holds.
    WriteBytes(Data("grovik_cache.dat.gz1"), CacheSnapshotFile::Frame(Encode(JsonTable{
                                                 {"cached_objects", JsonValue(JsonTable())},
                                                 {"cached_queue", JsonValue(JsonTable())},
                                                 {"cached_requests", JsonValue(JsonTable())}})));
    Client()->OnAppPause(true);
    Client()->OnAppPause(false);
    EXPECT_TRUE(ReadSnapshot(Data("grovik_cache.dat.gz1")).Get("cached_objects").AsTable().Contains("level-2"));

    // An explicit write always writes.
    const auto beforeExplicit = newest();
    // Nothing has changed since the pause above wrote the file, so a pause would skip this write.
    // The value differs afterwards although the cache is the same.
    Client()->WriteOutCache(false);
    EXPECT_NE(newest(), beforeExplicit);
}
