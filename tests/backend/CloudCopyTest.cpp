/*
 * Tests how the save-data store exchanges its buckets with the cloud, against a scripted backend.
 * A test usually delivers a settings document first, which switches cloud saving on or off, then
 * writes local values through SaveDataManager, starts a load or a save through the store's hooks
 * and pumps until the request queue is empty. It then compares the local values, the calls the
 * backend has listed and the records it holds. Store, call list and records outlive the rows of a
 * table test, so rows reset what they count and set the values they depend on.
 */
#include "backend/BackendFixture.h"

#include "backend/GrovikSaveDataManager.h"
#include "core/JSON.h"
#include "core/savedata/Buckets.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Core::Utils::BucketBase;
using Core::Utils::BucketBank;
using Core::Utils::BucketProgress;
using Core::Utils::SaveDataManager;
using TestSupport::BackendCall;
using TestSupport::ContentReply;
using TestSupport::TestReply;

namespace
{

constexpr const char* PLAYER = "player-7";
constexpr const char* KEY = "creation-key-7";
// The slash at the end lets a bucket key be appended directly, while the legacy name below is a
// complete endpoint. Both start with player-game, the prefix StorageCalls counts by.
constexpr const char* MULTI = "player-game-multi-storage/";
constexpr const char* LEGACY = "player-game_storage";

// A store with its two server hooks callable, as the store itself would call them.
template <class Base>
class Exposed : public Base
{
public:
    // Base depends on the template parameter, so the word template is needed for GetTypedInstance
    // to be read as a template. MakeStore checks the result for null.
    static Exposed* Instance() { return Base::template GetTypedInstance<Exposed>(); }
    using Base::LoadFromServer;
    using Base::SaveToServer;
};

// A small store (the default bucket, progress, bank and one bucket that refuses cloud saving),
// so a load asks only a few buckets.
class SmallStore : public Grovik::GrovikSaveDataManager
{
protected:
    void CreateBuckets() override
    {
        m_bucketDefault = std::make_shared<Core::Utils::BucketDefault>();
        AddBucket(m_bucketDefault, false);
        AddBucket(std::make_shared<BucketProgress>(), false);
        AddBucket(std::make_shared<BucketBank>(), false);
        AddBucket(std::make_shared<Core::Utils::BucketAds>(), false);
    }
};

// Hides the concrete store type behind plain functions, so one fixture can drive the small store
// or the game's own without being a template itself.
struct StoreHooks
{
    Grovik::GrovikSaveDataManager* store = nullptr;
    std::function<void(std::function<void()>)> load;
    std::function<void()> save;
};

// Asks for the store's instance as its Exposed type and wraps the two server hooks. The lambdas
// hold the bare pointer, so they may be called only while that store exists.
template <class Base>
StoreHooks MakeStore()
{
    Exposed<Base>* store = Exposed<Base>::Instance();
    if (store == nullptr)
    {
        return {};
    }
    return StoreHooks{store, [store](std::function<void()> finished) { store->LoadFromServer(std::move(finished)); },
                      [store] { store->SaveToServer(); }};
}

// A bucket table as the client stores it in the cloud (the stored bucket record).
JsonTable CloudRecord(const JsonTable& table)
{
    return BucketBase::BuildCompressedData(table).value();
}

TestSupport::ContentReply SettingsReply(bool sendDataToServer)
{
    JsonTable document{{"object_id", JsonValue("settings")},
                       {"object_type", JsonValue("game")},
                       {"updated_on", JsonValue(1)},
                       {"saveDataManagerSettings", JsonValue(JsonTable{{"sendDataToServer", JsonValue(sendDataToServer)}})}};
    return ContentReply::Ok(JsonTable{{"hits", JsonValue(JsonTable{{"settings", JsonValue(document)}})},
                                      {"order", JsonValue(JsonList{JsonValue("settings")})}});
}

} // namespace

class CloudCopyTest : public BackendFixture
{
protected:
    // The identity is stored before the store is created, so a player already exists by then. A
    // fatal assertion here makes GoogleTest skip the test body, which may therefore use the three
    // instances without checking them.
    void SetUp() override
    {
        BackendFixture::SetUp();
        StoreIdentity(PLAYER, KEY);
        // The store first, so that it is the one store of the run.
        m_hooks = CreateStore();
        m_store = m_hooks.store;
        ASSERT_NE(m_store, nullptr);
        ASSERT_NE(ZorblitServer::Instance(), nullptr);
        ASSERT_NE(ZorblitGameSettingsManager::Instance(), nullptr);
    }

    // Called from SetUp and not from a constructor, where an override in a derived fixture would
    // not be reached yet.
    virtual StoreHooks CreateStore() { return MakeStore<SmallStore>(); }

    // The settings document as the backend sends it.
    void TakeSettings(bool sendDataToServer)
    {
        s_live->Enqueue("GET", "games-settings", SettingsReply(sendDataToServer));
        ZorblitGameSettingsManager* manager = ZorblitGameSettingsManager::Instance();
        manager->GetGameSettings();
        ASSERT_TRUE(PumpUntil([&] { return !manager->IsRequestSent(); }));
        ASSERT_TRUE(manager->HasSettings());
        ASSERT_EQ(m_store->CloudSaveEnabled(), sendDataToServer);
        s_live->ForgetCalls();
    }

    // Forgets the backend's calls and scripted replies; the player and its stored data stay.
    void ForgetCalls() { s_live->ForgetCalls(); }

    // Runs until the queue has answered everything queued so far.
    void Drain()
    {
        // One empty queue does not prove that the work is done: an answer can lead to new
        // requests, as in a load, which asks for the legacy copy before the buckets. The second
        // round gives such follow-up requests time to be queued and answered.
        PumpFor(1.0);
        ASSERT_TRUE(PumpUntil([this] { return Client()->GetRequestQueue().Size() == 0; }));
        PumpFor(1.0);
        ASSERT_TRUE(PumpUntil([this] { return Client()->GetRequestQueue().Size() == 0; }));
    }

    void Load()
    {
        // Counts the runs of the finish action, so a second run shows up. Tests that load in a
        // loop set the counter to zero first.
        m_hooks.load([this] { ++m_finished; });
        Drain();
    }

    void Save()
    {
        m_hooks.save();
        Drain();
        // Holds after failed uploads too: an upload that got an error is no longer pending, it
        // only leaves its bucket marked.
        EXPECT_EQ(m_store->PendingUploadCount(), 0u);
    }

    static std::vector<BackendCall> Calls(const std::string& method, const std::string& endpoint)
    {
        std::vector<BackendCall> found;
        for (const BackendCall& call : s_live->CallsTo(endpoint))
        {
            if (call.http.method == method)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    static size_t StorageCalls()
    {
        size_t count = 0;
        for (const BackendCall& call : s_live->Calls())
        {
            // With start position 0, rfind can match at the very beginning only, which makes it a
            // prefix test: player-game_storage gives 0 and counts one, games-settings gives npos
            // and counts none.
            count += call.endpoint.rfind("player-game", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // The bucket table the backend holds for a bucket.
    static std::optional<JsonTable> CloudTable(const std::string& bucket)
    {
        std::optional<JsonTable> record = s_live->StoredDataOf(PLAYER, bucket);
        // Empty in two cases: the backend has no record, or the record cannot be decompressed.
        return record ? BucketBase::BuildDecompressedData(*record) : std::nullopt;
    }

    BucketBase& Bucket(const std::string& key)
    {
        BucketBase* bucket = m_store->GetBucket(key);
        EXPECT_NE(bucket, nullptr) << key;
        return *bucket;
    }

    StoreHooks m_hooks;
    Grovik::GrovikSaveDataManager* m_store = nullptr;
    int m_finished = 0;
};

// Each row gives a local and a cloud value for one key, loads, and reads the local value back. The
// rows pin three rules: progress keeps a local value even if the cloud's is greater, a bank amount
// takes the greater of the two, and a value missing locally comes from the cloud.
TEST_F(CloudCopyTest, CloudCopiesMergeIntoTheLocalBuckets)
{
    TakeSettings(true);
    struct Case
    {
        const char* name;
        std::string bucket;
        std::string key;
        std::string subKey;
        std::optional<int> local;
        // The bucket's cloud record; none: the record below is used as it stands.
        std::optional<int> cloud;
        int expected;
    };
    const std::string level = BucketProgress::CURRENT_LEVEL;
    const std::string high = BucketProgress::HIGH_SCORE;
    const std::string score = BucketProgress::SCORE;
    const std::string bank = BucketBank::BANK_CURRENCY_AMOUNT;
    const std::vector<Case> cases = {
        {"local ahead of the cloud stays", BucketProgress::BUCKET_NAME, level, "", 12, 3, 12},
        {"local behind the cloud still stays", BucketProgress::BUCKET_NAME, high, "", 100, 900, 100},
        {"absent locally: the cloud's value is taken", BucketProgress::BUCKET_NAME, score, "", std::nullopt, 40, 40},
        {"bank amount: a greater cloud amount wins", BucketBank::BUCKET_NAME, bank, "0", 10, 50, 50},
        {"bank amount: a greater local amount stays", BucketBank::BUCKET_NAME, bank, "0", 70, 50, 70},
        {"unreadable cloud record: nothing taken", BucketProgress::BUCKET_NAME, score, "", std::nullopt, std::nullopt, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rows share keys and the store. The third row leaves 40 under the score key, and without
        // this delete the last row would find 40 instead of -1.
        SaveDataManager::DeleteKey(c.key, c.subKey);
        if (c.local)
        {
            SaveDataManager::SetInt(c.key, c.subKey, *c.local);
        }
        if (c.cloud)
        {
            // The record's key is key and sub key joined without a separator, so the bank rows are
            // stored under the currency name followed by 0.
            s_live->SetStoredData(PLAYER, c.bucket, CloudRecord(JsonTable{{c.key + c.subKey, JsonValue(*c.cloud)}}));
        }
        else
        {
            s_live->SetStoredData(PLAYER, c.bucket,
                                  JsonTable{{"version", JsonValue("1")},
                                            {"compressed", JsonValue(true)},
                                            {"data", JsonValue("not base64 of gzip")}});
        }
        m_finished = 0;
        Load();
        EXPECT_EQ(m_finished, 1);
        EXPECT_EQ(SaveDataManager::GetInt(c.key, c.subKey, -1), c.expected);
    }
}

// The game's own store, with all its buckets.
class CloudCopyGameStoreTest : public CloudCopyTest
{
protected:
    StoreHooks CreateStore() override { return MakeStore<ZorblitSaveManager>(); }
};

TEST_F(CloudCopyGameStoreTest, LoadAsksEveryBucketOnceAndFinishesOnceAlsoWhenAnswersFail)
{
    TakeSettings(true);
    SaveDataManager::SetInt(BucketProgress::CURRENT_LEVEL, 5);
    // A good record that must not arrive: the 502 queued below answers the request for this bucket
    // in its place, so the score read at the end is -1 and not 77.
    s_live->SetStoredData(PLAYER, BucketProgress::BUCKET_NAME, CloudRecord(JsonTable{{"SCORE", JsonValue(77)}}));
    s_live->Enqueue("GET", LEGACY, ContentReply::Code(500, "Legacy storage down"));
    s_live->Enqueue("GET", std::string(MULTI) + BucketBank::BUCKET_NAME, ContentReply::Code(500, "Bucket down"));
    s_live->Enqueue("GET", std::string(MULTI) + BucketProgress::BUCKET_NAME, TestReply::Text(502, "<html>bad gateway"));
    SaveDataManager::SetInt(BucketBank::BANK_CURRENCY_AMOUNT, "0", 10);

    Load();

    EXPECT_EQ(m_finished, 1);
    const std::vector<BackendCall> calls = s_live->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().endpoint, LEGACY) << "the legacy copy is asked first";
    for (const std::shared_ptr<BucketBase>& bucket : m_store->GetBuckets())
    {
        EXPECT_EQ(Calls("GET", MULTI + bucket->GetBucketKey()).size(), 1u) << bucket->GetBucketKey();
        // Expected for the buckets with error replies as well, so the flag says that a request was
        // answered, not that data came.
        EXPECT_TRUE(bucket->GetRecievedServerDataFlag()) << bucket->GetBucketKey();
    }
    // One request per bucket plus the legacy one; the settings request was already dropped from
    // the list.
    EXPECT_EQ(calls.size(), m_store->GetBuckets().size() + 1);
    // Failed answers change nothing.
    EXPECT_EQ(SaveDataManager::GetInt(BucketProgress::CURRENT_LEVEL, -1), 5);
    EXPECT_EQ(SaveDataManager::GetInt(BucketProgress::SCORE, -1), -1);
    EXPECT_EQ(SaveDataManager::GetInt(BucketBank::BANK_CURRENCY_AMOUNT, "0", -1), 10);

    Drain();
    EXPECT_EQ(m_finished, 1) << "the finish action runs once";
}

// The backend keeps its stored data when ForgetCalls runs, so the row without a copy has to come
// first; after the others a copy would exist.
TEST_F(CloudCopyTest, LegacyCopyIsTakenOverOnceAndMarkedCleared)
{
    TakeSettings(true);
    struct Case
    {
        const char* name;
        std::optional<JsonTable> legacy;
        bool cleared;
    };
    const std::vector<Case> cases = {
        {"no copy", std::nullopt, false},
        {"unmarked copy", JsonTable{{"CURRENT_LEVEL", JsonValue(3)}}, true},
        {"copy marked as taken over", JsonTable{{"LECACY_DATA_CLEARED", JsonValue(true)}, {"CURRENT_LEVEL", JsonValue(3)}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForgetCalls();
        if (c.legacy)
        {
            s_live->SetStoredData(PLAYER, "", *c.legacy);
        }
        m_finished = 0;
        Load();
        EXPECT_EQ(m_finished, 1);
        const std::vector<BackendCall> clears = Calls("PUT", LEGACY);
        ASSERT_EQ(clears.size(), c.cleared ? 1u : 0u);
        if (c.cleared)
        {
            // The upload holds the mark and nothing else: CURRENT_LEVEL of the old copy is not
            // sent back.
            EXPECT_EQ(JSON::JsonEncode(clears[0].requestDataTable.Get("args").AsTable().Get("stored_data")).value_or(""),
                      R"({"LECACY_DATA_CLEARED":true})");
            EXPECT_TRUE(s_live->StoredDataOf(PLAYER, "")->Contains("LECACY_DATA_CLEARED"));
        }
    }
}

// Each row changes the level, saves against a backend that stores or fails, then saves again
// against a working one. The mark has to stay up until an upload was accepted, otherwise one bad
// reply could keep a change from the cloud.
TEST_F(CloudCopyTest, CloudMarkIsClearedOnlyByASuccessfulUpload)
{
    TakeSettings(true);
    const std::string endpoint = std::string(MULTI) + BucketProgress::BUCKET_NAME;
    struct Case
    {
        const char* name;
        // How the backend answers every upload of the first save; none: it stores them.
        std::function<TestReply()> failure;
    };
    const std::vector<Case> cases = {
        {"stored", nullptr},
        {"content error",
         [] { return TestSupport::TestBackend::Content(ContentReply::Code(500, "Storage full"), 1); }},
        {"reply that is no JSON", [] { return TestReply::Text(500, "<html>oops"); }},
        {"connection dropped on every try", [] { return TestReply::Drop(); }},
    };
    int level = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForgetCalls();
        if (c.failure)
        {
            s_live->SetHandler("PUT", endpoint, [failure = c.failure](const BackendCall&) { return failure(); });
        }
        // A new number for each row, 11 to 14, so the bucket has really changed and the cloud
        // value checked below cannot stem from an earlier row.
        SaveDataManager::SetInt(BucketProgress::CURRENT_LEVEL, ++level);
        BucketBase& progress = Bucket(BucketProgress::BUCKET_NAME);
        ASSERT_TRUE(progress.NeedsSaveToCloud());

        Save();
        const bool stored = !c.failure;
        // At least one, as a dropped connection may be tried again within the same save.
        EXPECT_GE(Calls("PUT", endpoint).size(), 1u);
        EXPECT_EQ(progress.NeedsSaveToCloud(), !stored) << "a failed upload keeps the mark up";
        EXPECT_EQ(SaveDataManager::GetInt(BucketProgress::CURRENT_LEVEL, -1), level) << "local data is kept";

        // The backend works again: the next save sends what is still owed, and only that.
        ForgetCalls();
        // ForgetCalls has removed the failing handler along with the counted calls, so this upload
        // reaches the normal storage.
        Save();
        EXPECT_EQ(Calls("PUT", endpoint).size(), stored ? 0u : 1u);
        EXPECT_FALSE(progress.NeedsSaveToCloud());
        const std::optional<JsonTable> cloud = CloudTable(BucketProgress::BUCKET_NAME);
        ASSERT_TRUE(cloud);
        EXPECT_EQ(cloud->Get("CURRENT_LEVEL").AsInt(-1), level) << "the data reached the backend in the end";
        EXPECT_EQ(Calls("PUT", std::string(MULTI) + BucketBank::BUCKET_NAME).size(), 0u) << "unchanged buckets stay";
    }
}

// The first part calls the raw save hook, because Save would pump the queue and the upload would
// be over before the value changes.
TEST_F(CloudCopyTest, ChangesDuringAnUploadAreSentWithTheNextSave)
{
    TakeSettings(true);
    const std::string endpoint = std::string(MULTI) + BucketProgress::BUCKET_NAME;
    SaveDataManager::SetInt(BucketProgress::CURRENT_LEVEL, 1);
    m_hooks.save();
    m_hooks.save();
    EXPECT_EQ(m_store->PendingUploadCount(), 1u) << "the same content is not sent twice";
    // Changed while the upload travels: the mark stays up for the next save.
    SaveDataManager::SetInt(BucketProgress::CURRENT_LEVEL, 2);
    Drain();
    EXPECT_EQ(Calls("PUT", endpoint).size(), 1u);
    EXPECT_TRUE(Bucket(BucketProgress::BUCKET_NAME).NeedsSaveToCloud());
    // Still 1: the content was fixed when the save was called, and the later change to 2 does not
    // slip into the upload under way.
    EXPECT_EQ(CloudTable(BucketProgress::BUCKET_NAME)->Get("CURRENT_LEVEL").AsInt(), 1);

    Save();
    Save();
    // Counted from the start of the test: one upload of the value 1, one of the value 2, none for
    // the second Save.
    EXPECT_EQ(Calls("PUT", endpoint).size(), 2u) << "two saves without a change upload once";
    EXPECT_EQ(CloudTable(BucketProgress::BUCKET_NAME)->Get("CURRENT_LEVEL").AsInt(), 2);
}

TEST_F(CloudCopyTest, UploadedBucketsComeBackOnAnEmptyDevice)
{
    TakeSettings(true);
    SaveDataManager::SetInt(BucketProgress::CURRENT_LEVEL, 9);
    SaveDataManager::SetInt(BucketBank::BANK_CURRENCY_AMOUNT, "0", 250);
    SaveDataManager::SetInt(Core::Utils::BucketAds::ADS_WATCHED, 4);
    Save();
    EXPECT_EQ(Calls("PUT", std::string(MULTI) + Core::Utils::BucketAds::BUCKET_NAME).size(), 0u)
        << "a bucket that refuses cloud saving is never uploaded";

    // Deleting the local values plays the empty device. The load can then take 9 and 250 from the
    // cloud by the rule for values missing locally.
    SaveDataManager::DeleteKey(BucketProgress::CURRENT_LEVEL);
    SaveDataManager::DeleteKey(BucketBank::BANK_CURRENCY_AMOUNT, "0");
    Load();
    EXPECT_EQ(m_finished, 1);
    EXPECT_EQ(SaveDataManager::GetInt(BucketProgress::CURRENT_LEVEL, -1), 9);
    EXPECT_EQ(SaveDataManager::GetInt(BucketBank::BANK_CURRENCY_AMOUNT, "0", -1), 250);
}

TEST_F(CloudCopyTest, WithoutPermissionFromTheSettingsNothingIsSent)
{
    struct Case
    {
        const char* name;
        bool fetchSettings;
    };
    // The order matters: the first row needs the state before a settings document was fetched,
    // which the second row ends.
    for (const Case& c : {Case{"default document only", false}, Case{"settings say no", true}})
    {
        SCOPED_TRACE(c.name);
        if (c.fetchSettings)
        {
            TakeSettings(false);
        }
        ForgetCalls();
        SaveDataManager::SetInt(BucketProgress::CURRENT_LEVEL, 3);
        m_finished = 0;
        Load();
        m_hooks.save();
        Drain();
        EXPECT_EQ(StorageCalls(), 0u);
        EXPECT_EQ(m_finished, 0) << "the finish action is never run";
        EXPECT_TRUE(Bucket(BucketProgress::BUCKET_NAME).NeedsSaveToCloud()) << "still owed for when it is allowed";
    }
}
