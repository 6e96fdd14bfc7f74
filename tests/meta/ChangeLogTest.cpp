/*
 * Drives the change log of currencies and items against a test backend and compares three views of
 * it: the pending records in memory, the preference store on disk and the uploads the backend
 * received. A recorded change takes the next index and is saved before its call returns; an armed
 * log then queues an upload of its whole pending list, and the index the backend acknowledges
 * decides which records are deleted. A restart stands for the next run: the log is rebuilt from
 * the store while the backend keeps what it has. Tests pump the queue before they look at the
 * backend's side. Case tables that compare records call FreshLogWithPlayer for each case, so
 * indexes start again at 1.
 */
#include "meta/EconomyFixture.h"

#include "backend/PlayerHandler.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitServer.h"
#include "support/SqlFile.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Type = MutationHistoryManager::ObjectType;
using TestSupport::UploadBehaviour;

namespace
{

// Start of a record's preference key: index 3 gives transhist_transaction_3. It has to match the
// keys the log writes, and the SQL triggers in the last test match on its beginning, transhist.
constexpr const char* RECORD = "transhist_transaction_";

std::string RecordKey(int index)
{
    return RECORD + std::to_string(index);
}

class ChangeLogTest : public EconomyFixture
{
protected:
    // A run of a fresh install that has a player: no log yet.
    void FreshLogWithPlayer()
    {
        // The engine goes down and open requests get up to five seconds to finish before the keys
        // are deleted, so that a late answer from the previous case does not write into the
        // cleared store.
        Platform::Engine::Get().Reset();
        Platform::HttpClient::Shared().WaitAll(std::chrono::seconds(5));
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        preferences.DeleteKey(MutationHistoryManager::MUTATION_INDEX);
        preferences.DeleteKey(MutationHistoryManager::LAST_MUTATION_INDEX);
        // Clears indexes 0 to 39. A case that records more would leave keys behind for the next
        // one; the disk check below ends at the same index.
        for (int index = 0; index < 40; ++index)
        {
            preferences.DeleteKey(RecordKey(index));
        }
        preferences.Save();
        s_live->Reset();
        // The lambda captures the fixture and not a time, so the backend reads m_now at each call
        // and follows when a test moves it.
        s_live->SetClock([this] { return m_now; });
        // With the identity stored before the log is first used, an armed change finds a player
        // and can upload.
        StoreIdentity(PLAYER);
    }

    // A spend of the currency "primer": it arms and queues an upload at once, which starts the
    // time threshold; later changes within it merge.
    void Prime() { ASSERT_TRUE(Log()->DoBankTransaction("primer", -1)); }

    // Every pending record stands on disk in its stored form, and nothing else does.
    void ExpectDiskHoldsThePendingRecords(const std::string& name)
    {
        auto disk = OnDisk();
        std::map<int, std::string> expected;
        for (const auto& mutation : Log()->GetPendingMutations())
        {
            // Comparing the encoded text catches a merge that changed the record in memory but was
            // not written again.
            expected[mutation.mutationIndex] = MutationHistoryManager::EncodeRecord(mutation);
        }
        // Walks the whole range and not just the expected indexes, so a record that was dropped
        // from memory but left on disk fails as well.
        for (int index = 1; index < 40; ++index)
        {
            auto found = expected.find(index);
            if (found == expected.end())
            {
                EXPECT_FALSE(disk->HasKey(RecordKey(index))) << name << ": record " << index;
            }
            else
            {
                EXPECT_EQ(disk->GetString(RecordKey(index)), found->second) << name << ": record " << index;
            }
        }
        // The default of 1 covers a log that has stored no counter yet, as its first record takes
        // index 1.
        EXPECT_EQ(disk->GetInt(MutationHistoryManager::MUTATION_INDEX, 1), Log()->GetCurrentMutationIndex()) << name;
    }
};

struct Step
{
    Type type;
    std::string key;
    int32_t amount;
    // Reaches the log for bank steps; Apply drops it for items, which are passed with key and
    // amount alone.
    std::optional<std::string> description;
};

bool Apply(MutationHistoryManager& log, const Step& step)
{
    return step.type == Type::BANK ? log.DoBankTransaction(step.key, step.amount, step.description)
                                   : log.DoInventoryTransaction(step.key, step.amount);
}

} // namespace

TEST_F(ChangeLogTest, RecordsAreStoredWithTheirCounterInTheirOwnForm)
{
    // No player is stored in this test, so the spend of 40 uploads nothing and the three records
    // stay pending to the end.
    MutationHistoryManager* log = Log();
    EXPECT_FALSE(log->DoBankTransaction("coin", 0));
    EXPECT_FALSE(log->DoInventoryTransaction("ball_red", 0));
    EXPECT_FALSE(log->AddMutation(Type::BANK, "", "coin", 5, std::nullopt)) << "a change needs a type";
    EXPECT_FALSE(OnDisk()->HasKey(MutationHistoryManager::MUTATION_INDEX)) << "nothing was recorded";

    EXPECT_TRUE(log->DoBankTransaction("coin", -40));
    EXPECT_TRUE(log->DoInventoryTransaction("ball_red", 1));
    EXPECT_TRUE(log->DoBankTransaction("gem", 5, std::string("revive")));

    // Each change is on disk, with the counter, when its call returns.
    auto disk = OnDisk();
    // The counter holds the next free index, so three records leave it at 4. The refused changes
    // above took none.
    EXPECT_EQ(disk->GetInt(MutationHistoryManager::MUTATION_INDEX), 4);
    EXPECT_EQ(disk->GetString(RecordKey(1)),
              R"({"mutationIndex":1, "amount":-40, "type":"transaction", "description":"none", "objectType":0, "objectKey":"coin"})");
    EXPECT_EQ(disk->GetString(RecordKey(2)),
              R"({"mutationIndex":2, "amount":1, "type":"transaction", "description":"", "objectType":1, "objectKey":"ball_red"})");
    EXPECT_EQ(disk->GetString(RecordKey(3)),
              R"({"mutationIndex":3, "amount":5, "type":"transaction", "description":"revive", "objectType":0, "objectKey":"gem"})");
    // This key appears with the first acknowledgement, and none has come.
    EXPECT_FALSE(disk->HasKey(MutationHistoryManager::LAST_MUTATION_INDEX));
    EXPECT_EQ(Pending(), (std::vector<std::string>{"1 coin -40 none", "2 ball_red 1 <none>", "3 gem 5 revive"}));
    EXPECT_EQ(log->GetBankMutation("coin"), -40);
    EXPECT_EQ(log->GetInventoryMutation("ball_red"), 1);
    EXPECT_EQ(log->GetInventoryItemBalance("ball_red"), 1);
    EXPECT_EQ(log->GetBankMutation("none_such"), 0);

    // The next run goes on from the stored counter, with the same records.
    Restart();
    EXPECT_EQ(Pending(), (std::vector<std::string>{"1 coin -40 none", "2 ball_red 1 <none>", "3 gem 5 revive"}));
    EXPECT_TRUE(Log()->DoInventoryTransaction("ball_blue", 1));
    EXPECT_EQ(Log()->GetPendingMutations().back().mutationIndex, 4);
}

TEST_F(ChangeLogTest, OnlyPositiveBankChangesOfOneCurrencyInARowMerge)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // Expected records without the primer, which holds index 1; a case's own records therefore
        // start at 2.
        std::vector<std::string> records;
    };
    // The first merge ends the stored description with a semicolon even if neither change brought
    // one, so "none" becomes "none;". A later change without a description adds no text:
    // "quest;gift;" stays while the amount goes 5, 12, 13. In the last case 2147483000 + 1000 =
    // 2147484000 is past the int32 maximum of 2147483647, so the second grant gets a record of its
    // own.
    const std::vector<Case> cases = {
        {"two coin grants", {{Type::BANK, "coin", 5, {}}, {Type::BANK, "coin", 7, {}}}, {"2 coin 12 none;"}},
        {"descriptions join",
         {{Type::BANK, "coin", 5, "quest"}, {Type::BANK, "coin", 7, "gift"}, {Type::BANK, "coin", 1, {}}},
         {"2 coin 13 quest;gift;"}},
        {"another currency", {{Type::BANK, "coin", 5, {}}, {Type::BANK, "gem", 7, {}}}, {"2 coin 5 none", "3 gem 7 none"}},
        {"a spend stands alone and ends merging",
         {{Type::BANK, "coin", 5, {}}, {Type::BANK, "coin", -3, {}}, {Type::BANK, "coin", 2, {}}},
         {"2 coin 5 none", "3 coin -3 none", "4 coin 2 none"}},
        {"items never merge", {{Type::INVENTORY, "ball_red", 1, {}}, {Type::INVENTORY, "ball_red", 1, {}}},
         {"2 ball_red 1 <none>", "3 ball_red 1 <none>"}},
        {"an item in between",
         {{Type::BANK, "coin", 5, {}}, {Type::INVENTORY, "ball_red", 1, {}}, {Type::BANK, "coin", 5, {}}},
         {"2 coin 5 none", "3 ball_red 1 <none>", "4 coin 5 none"}},
        {"a merge past 32 bits starts a record",
         {{Type::BANK, "coin", 2147483000, {}}, {Type::BANK, "coin", 1000, {}}},
         {"2 coin 2147483000 none", "3 coin 1000 none"}},
    };
    for (const Case& c : cases)
    {
        FreshLogWithPlayer();
        // The first change of a run arms an upload whatever its sign. Without the primer, a case's
        // first grant would go out at once and be closed to merging, so "two coin grants" would
        // end as two records.
        Prime();
        for (const Step& step : c.steps)
        {
            EXPECT_TRUE(Apply(*Log(), step)) << c.name;
        }
        std::vector<std::string> records = Pending();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front(), "1 primer -1 none") << c.name;
        records.erase(records.begin());
        EXPECT_EQ(records, c.records) << c.name;
        ExpectDiskHoldsThePendingRecords(c.name);
    }
    // A record that went out with an upload takes no later merge: the backend may have applied it.
    FreshLogWithPlayer();
    Prime();
    ASSERT_TRUE(Log()->DoBankTransaction("coin", 5));
    // The forced upload takes records 1 and 2 with it. The grant of 7 then opens record 3,
    // although it follows a grant of the same currency.
    Log()->RequestSendToServer(true);
    ASSERT_TRUE(Log()->DoBankTransaction("coin", 7));
    EXPECT_EQ(Pending(), (std::vector<std::string>{"1 primer -1 none", "2 coin 5 none", "3 coin 7 none"}));

    // The pending sum is added in 64 bits and limited to 32.
    FreshLogWithPlayer();
    Prime();
    ASSERT_TRUE(Log()->DoBankTransaction("coin", 2147483000));
    ASSERT_TRUE(Log()->DoBankTransaction("coin", 1000));
    EXPECT_EQ(Log()->GetBankMutation("coin"), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(Log()->DoBankTransaction("coin", -2147483000));
    // The limit applies to the value returned and not to the sum kept: 2147484000 - 2147483000 =
    // 1000. Counting from the limited 2147483647 would give 647.
    EXPECT_EQ(Log()->GetBankMutation("coin"), 1000);
    EXPECT_TRUE(Log()->DoInventoryTransaction("ball_big", -2147483647));
    EXPECT_TRUE(Log()->DoInventoryTransaction("ball_big", -2147483647));
    // Twice -2147483647 is -4294967294, which is limited to -2147483648; the item balance is
    // limited the same way.
    EXPECT_EQ(Log()->GetInventoryMutation("ball_big"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Log()->GetInventoryItemBalance("ball_big"), std::numeric_limits<int32_t>::min());
}

TEST_F(ChangeLogTest, ASpendTheTenthRecordOrTheTimeThresholdArmsTheUpload)
{
    FreshLogWithPlayer();
    // Nothing is pumped in this test, so queued uploads stay in the queue and QueuedUploads() adds
    // up from step to step.
    MutationHistoryManager* log = Log();
    EXPECT_EQ(QueuedUploads(), 0u) << "nothing pending at start, nothing forced";

    // The first change of a run arms: no upload was tried yet.
    ASSERT_TRUE(log->DoBankTransaction("c0", 1));
    EXPECT_EQ(QueuedUploads(), 1u);
    EXPECT_FALSE(log->CanSendToServer()) << "the upload took the armed flag";

    // Nine new records within the time threshold leave the flag unarmed; the tenth arms it.
    for (int i = 1; i <= 9; ++i)
    {
        // Each grant uses its own currency, because a repeated one would merge and not count. The
        // count below is 9 and not 10, as the upload that c0 started set it back to zero.
        ASSERT_TRUE(log->DoBankTransaction("c" + std::to_string(i), 1));
    }
    EXPECT_EQ(QueuedUploads(), 1u);
    EXPECT_EQ(log->GetPositiveMutationCount(), 9);
    ASSERT_TRUE(log->DoBankTransaction("c10", 1));
    EXPECT_EQ(QueuedUploads(), 2u);
    EXPECT_EQ(log->GetPositiveMutationCount(), 0);

    // A merge is no new record; exactly the time threshold does not arm, past it does.
    ASSERT_TRUE(log->DoBankTransaction("c10", 1));
    ASSERT_TRUE(log->DoBankTransaction("c10", 1));
    // The earlier c10 record went out with the second upload, so the first of these two grants
    // opens a new record and the second merges into it, which makes one.
    EXPECT_EQ(log->GetPositiveMutationCount(), 1);
    // Now exactly DEFAULT_TIMEOUT has passed since the last upload. The comparison is strict, so
    // c11 is just recorded; one unit more and c12 arms.
    m_now += MutationHistoryManager::DEFAULT_TIMEOUT;
    ASSERT_TRUE(log->DoBankTransaction("c11", 1));
    EXPECT_EQ(QueuedUploads(), 2u);
    m_now += 1;
    ASSERT_TRUE(log->DoBankTransaction("c12", 1));
    EXPECT_EQ(QueuedUploads(), 3u);

    // A spend arms at once.
    ASSERT_TRUE(log->DoBankTransaction("c12", -1));
    EXPECT_EQ(QueuedUploads(), 4u);
    // The upload started by the spend also restarted the time threshold.
    EXPECT_FALSE(log->TimeOut());
}

TEST_F(ChangeLogTest, ThresholdsComeFromTheSettingsButNeverFallBelowTheDefaults)
{
    struct Case
    {
        int timeOut;
        int count;
        int32_t timeOutMax;
        int32_t countMax;
    };
    // Each value is raised to its own default: 500 and 5 become 10000 and 10, negative values end
    // there too, and 60000 and 20 pass unchanged.
    for (const Case& c : std::vector<Case>{{10, 10, 10000, 10}, {500, 5, 10000, 10}, {60000, 20, 60000, 20},
                                           {-5, -5, 10000, 10}})
    {
        Platform::Engine::Get().Reset();
        ASSERT_NE(ZorblitServer::Instance(), nullptr);
        // The document goes in before the settings manager and the log are asked for, so that the
        // log takes its thresholds from this case and not from the one before.
        View({Document("game", "settings",
                       R"("mutationHistorySettings": {"defaultTimeOut": )" + std::to_string(c.timeOut) +
                           R"(, "defaultPositiveMutationsCount": )" + std::to_string(c.count) + "}")});
        ASSERT_NE(ZorblitGameSettingsManager::Instance(), nullptr);
        EXPECT_EQ(Log()->GetTimeOutMax(), c.timeOutMax) << c.timeOut;
        EXPECT_EQ(Log()->GetMutationCountMax(), c.countMax) << c.count;
    }
}

TEST_F(ChangeLogTest, TheUploadCarriesTheWholeLogInIndexOrder)
{
    FreshLogWithPlayer();
    // The backend fails every upload: the records stay and travel again.
    UploadBehaviour failing;
    // Far more failures than this test has uploads, so no record is acknowledged, also after the
    // restart.
    failing.failUploads = 100;
    s_live->SetUploadBehaviour(failing);
    MutationHistoryManager* log = Log();
    ASSERT_TRUE(log->DoBankTransaction("coin", -40, std::string("revive")));
    ASSERT_TRUE(log->DoInventoryTransaction("ball_red", 1));
    ASSERT_TRUE(log->DoBankTransaction("gem", 5));
    // The spends at indexes 1 and 4 each start an upload, while the item and the gem grant between
    // them stay below the thresholds. The first body therefore holds record 1 and the second holds
    // records 1 to 4.
    ASSERT_TRUE(log->DoBankTransaction("coin", -10));
    ASSERT_TRUE(PumpUntilIdle());
    // The two uploads may arrive in either order.
    std::vector<TestSupport::BackendCall> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // Ordering by the number of records puts the shorter, earlier body first whichever arrived
    // first.
    std::sort(uploads.begin(), uploads.end(), [](const auto& a, const auto& b) { return IndexesOf(a).size() < IndexesOf(b).size(); });
    EXPECT_EQ(IndexesOf(uploads[0]), (std::vector<int64_t>{1}));
    // The upload form differs from the stored one: the object type goes out as a name, the key as
    // currency_code or item_code depending on that type, and an item's empty description as null.
    // The bank's "none" travels as text.
    const std::string expected =
        R"({"limit":1000, "sort_by":"new", "queue":[)"
        R"({"mutation_index":1, "object_type":"bank", "parameters":{"type":"transaction", "amount":-40, "description":"revive", "currency_code":"coin"}}, )"
        R"({"mutation_index":2, "object_type":"base_inventory", "parameters":{"type":"transaction", "amount":1, "description":null, "item_code":"ball_red"}}, )"
        R"({"mutation_index":3, "object_type":"bank", "parameters":{"type":"transaction", "amount":5, "description":"none", "currency_code":"gem"}}, )"
        R"({"mutation_index":4, "object_type":"bank", "parameters":{"type":"transaction", "amount":-10, "description":"none", "currency_code":"coin"}}], )"
        R"("returned_object_types":["bank", "base_inventory"]})";
    EXPECT_EQ(JSON::JsonEncode(JsonValue(ArgsOf(uploads[1]))).value_or(""), expected);
    EXPECT_TRUE(uploads[1].signatureValid);
    EXPECT_EQ(Log()->GetLastMutationIndexSent(), 0);
    EXPECT_EQ(Pending().size(), 4u) << "a failed upload deletes nothing";

    // After a restart the stored records go out in the same form, forced at start.
    Restart();
    // Asking for the log brings it up from the store, and that start queues the forced upload
    // which the pump then completes.
    Log();
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(Uploads().size(), 3u);
    EXPECT_EQ(JSON::JsonEncode(JsonValue(ArgsOf(Uploads()[2]))).value_or(""), expected);
}

TEST_F(ChangeLogTest, AcknowledgementsAreBoundedAndNeverGoBack)
{
    struct Case
    {
        const char* name;
        // An optional upload round ahead of the one under test. One case uses it to have index 2
        // acknowledged before the backend reports 1.
        std::optional<UploadBehaviour> before;
        UploadBehaviour behaviour;
        std::vector<int64_t> pending;
        int32_t acknowledged;
        // Part of the expected warning text; with null the case makes no check on warnings.
        const char* warning;
    };
    auto upTo = [](int64_t index)
    {
        UploadBehaviour b;
        b.applyUpTo = index;
        return b;
    };
    auto reporting = [](int64_t index)
    {
        UploadBehaviour b;
        b.reportIndex = index;
        return b;
    };
    UploadBehaviour failOnce;
    failOnce.failUploads = 1;
    UploadBehaviour dropOnce;
    dropOnce.dropReplies = 1;
    // A report of 1000 is cut to 4, the last index sent, and clears the log. 2147483653 does not
    // fit 32 bits and is not cut that way: it acknowledges nothing. -1 lies below the starting
    // value of 0 and is refused as older. A failed upload is not repeated within its round, while
    // one whose reply was lost is sent again and completes.
    const std::vector<Case> cases = {
        {"complete", std::nullopt, UploadBehaviour(), {}, 4, nullptr},
        {"partial", std::nullopt, upTo(2), {3, 4}, 2, nullptr},
        {"older than the acknowledged", upTo(2), reporting(1), {3, 4}, 2, "older than the acknowledged 2"},
        {"above what was sent", std::nullopt, reporting(1000), {}, 4, "counted as 4"},
        {"beyond 32 bits", std::nullopt, reporting(2147483653LL), {1, 2, 3, 4}, 0, nullptr},
        {"negative", std::nullopt, reporting(-1), {1, 2, 3, 4}, 0, "older than the acknowledged 0"},
        {"failed", std::nullopt, failOnce, {1, 2, 3, 4}, 0, nullptr},
        {"reply lost, sent again", std::nullopt, dropOnce, {}, 4, nullptr},
    };
    UploadBehaviour failing;
    failing.failUploads = 100;
    for (const Case& c : cases)
    {
        // Four records the backend has not seen: a spend, a grant, an item, a spend.
        FreshLogWithPlayer();
        s_live->SetUploadBehaviour(failing);
        ASSERT_TRUE(Log()->DoBankTransaction("coin", -10));
        ASSERT_TRUE(Log()->DoBankTransaction("coin", 5));
        ASSERT_TRUE(Log()->DoInventoryTransaction("ball_red", 1));
        ASSERT_TRUE(Log()->DoBankTransaction("coin", -1));
        ASSERT_TRUE(PumpUntilIdle()) << c.name;
        // Drops what the failing set-up round logged, so that a match below comes from the rounds
        // under test.
        m_warnings.clear();
        // Each behaviour present gets a restart of its own, because the start of the log forces an
        // upload of what is still pending. An absent one is skipped, which leaves most cases with
        // a single round.
        for (const auto& behaviour : {c.before, std::optional<UploadBehaviour>(c.behaviour)})
        {
            if (behaviour)
            {
                s_live->SetUploadBehaviour(*behaviour);
                Restart();
                Log();
                ASSERT_TRUE(PumpUntilIdle()) << c.name;
            }
        }
        std::vector<int64_t> pending;
        for (const auto& mutation : Log()->GetPendingMutations())
        {
            pending.push_back(mutation.mutationIndex);
        }
        EXPECT_EQ(pending, c.pending) << c.name;
        EXPECT_EQ(Log()->GetLastMutationIndexSent(), c.acknowledged) << c.name;
        EXPECT_EQ(OnDisk()->GetInt(MutationHistoryManager::LAST_MUTATION_INDEX, 0), c.acknowledged) << c.name;
        // The counter stays past 4 even when every record is gone. Falling back would give a new
        // change an index the backend has already applied.
        EXPECT_GT(Log()->GetCurrentMutationIndex(), 4) << c.name;
        ExpectDiskHoldsThePendingRecords(c.name);
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(Warned(c.warning)) << c.name;
        }
        if (c.acknowledged > 0)
        {
            EXPECT_TRUE(std::filesystem::exists(m_folder->Path() / "grovik_cache.dat.gz1"))
                << c.name << ": the snapshot is written before records go";
        }

        // Whatever happened, a later normal upload ends with every change applied once.
        s_live->SetUploadBehaviour(UploadBehaviour());
        Restart();
        Log();
        ASSERT_TRUE(PumpUntilIdle()) << c.name;
        EXPECT_TRUE(Log()->GetPendingMutations().empty()) << c.name;
        std::map<int64_t, int> applied;
        for (const auto& record : s_live->MutationRecords())
        {
            // A record that the backend received but did not apply adds 0, so repeated deliveries
            // are allowed while a second application would show as 2.
            applied[record.index] += record.applied ? 1 : 0;
        }
        EXPECT_EQ(applied, (std::map<int64_t, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}})) << c.name;
        // The coin changes -10, +5 and -1 add up to -6; a lost or doubled record would change the
        // sum.
        EXPECT_EQ(s_live->BankOf(PLAYER).Get("coin").AsLong(), -6) << c.name;
        EXPECT_EQ(s_live->InventoryOf(PLAYER).Get("ball_red").AsLong(), 1) << c.name;
        // No index is used twice, also when the backend reported one past the log.
        ASSERT_TRUE(Log()->DoInventoryTransaction("ball_blue", 1));
        // The reported 1000 was cut to 4, so the next index is 5 and not 1001.
        EXPECT_EQ(Log()->GetPendingMutations().back().mutationIndex, 5) << c.name;
    }
}

TEST_F(ChangeLogTest, ARestartSkipsGapsAndLeavesDamagedRecordsStored)
{
    FreshLogWithPlayer();
    auto record = [](int index, int amount, int type, const std::string& key)
    {
        return R"({"mutationIndex":)" + std::to_string(index) + R"(,"amount":)" + std::to_string(amount) +
               R"(,"type":"transaction","description":"","objectType":)" + std::to_string(type) +
               R"(,"objectKey":")" + key + R"("})";
    };
    // Each entry breaks one rule of a readable record: valid JSON, an inner index equal to the one
    // in the key (70 against 7), a numeric amount, a type that is not empty, a text description,
    // and an object at the top.
    const std::map<int, std::string> damaged = {
        {6, "{not json"},
        {7, record(70, 1, 0, "coin")},
        {8, R"({"mutationIndex":8,"amount":"5","type":"transaction","description":"","objectType":0,"objectKey":"coin"})"},
        {10, R"({"mutationIndex":10,"amount":5,"type":"","description":"","objectType":0,"objectKey":"coin"})"},
        {11, R"({"mutationIndex":11,"amount":5,"type":"transaction","description":7,"objectType":0,"objectKey":"coin"})"},
        {12, R"([1,2])"},
    };
    {
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        // Index 2 counts as acknowledged, so record 2 is not loaded although it is still stored.
        // Index 5 has no record at all and serves as the gap.
        preferences.SetInt(MutationHistoryManager::LAST_MUTATION_INDEX, 2);
        preferences.SetInt(MutationHistoryManager::MUTATION_INDEX, 13);
        preferences.SetString(RecordKey(2), record(2, 9, 0, "coin"));
        preferences.SetString(RecordKey(3), record(3, 20, 0, "coin"));
        preferences.SetString(RecordKey(4), record(4, 1, 1, "ball_red"));
        preferences.SetString(RecordKey(9), record(9, -3, 0, "coin"));
        // Past the counter, as only outside damage leaves it.
        preferences.SetString(RecordKey(13), record(13, 1, 1, "ball_blue"));
        for (const auto& [index, text] : damaged)
        {
            preferences.SetString(RecordKey(index), text);
        }
        preferences.Save();
    }
    Restart();
    // Record 13 sits at the stored counter of 13 and is still taken up. The counter has to move to
    // 14, or the next change would overwrite it.
    EXPECT_EQ(Pending(), (std::vector<std::string>{"3 coin 20 ", "4 ball_red 1 <none>", "9 coin -3 ", "13 ball_blue 1 <none>"}));
    // 20 from record 3 and -3 from record 9; the coin amounts in the acknowledged record 2 and in
    // the damaged ones do not count.
    EXPECT_EQ(Log()->GetBankMutation("coin"), 17);
    EXPECT_EQ(Log()->GetCurrentMutationIndex(), 14);
    EXPECT_EQ(OnDisk()->GetInt(MutationHistoryManager::MUTATION_INDEX), 14);
    for (const auto& [index, text] : damaged)
    {
        EXPECT_EQ(OnDisk()->GetString(RecordKey(index)), text) << "record " << index << " stays stored";
        // The space ends the number in the key, so a warning about a longer index with the same
        // first digits does not match.
        EXPECT_TRUE(Warned(RecordKey(index) + " ")) << "record " << index << " is logged";
    }
    EXPECT_EQ(QueuedUploads(), 1u) << "a start with a player forces an upload";
    ASSERT_TRUE(PumpUntilAcknowledged(13));
    EXPECT_EQ(IndexesOf(Uploads().at(0)), (std::vector<int64_t>{3, 4, 9, 13}));
    EXPECT_TRUE(Pending().empty());
    // Index 6 is below the acknowledged 13, but the record was never loaded as pending, so its
    // text survives.
    EXPECT_EQ(OnDisk()->GetString(RecordKey(6)), damaged.at(6)) << "an acknowledgement deletes only pending records";
    ASSERT_TRUE(Log()->DoInventoryTransaction("ball_gold", 1));
    EXPECT_EQ(Log()->GetPendingMutations().back().mutationIndex, 14);

    // An acknowledged index at or past the counter moves the counter past it.
    Platform::Preferences::Shared().SetInt(MutationHistoryManager::LAST_MUTATION_INDEX, 30);
    Platform::Preferences::Shared().SetInt(MutationHistoryManager::MUTATION_INDEX, 5);
    Platform::Preferences::Shared().Save();
    Restart();
    // The larger source wins: the acknowledged 30 gives 31 although the stored counter says 5.
    // Starting at 5 would put new changes at indexes that already count as acknowledged.
    EXPECT_EQ(Log()->GetCurrentMutationIndex(), 31);
    EXPECT_EQ(OnDisk()->GetInt(MutationHistoryManager::MUTATION_INDEX), 31);
}

TEST_F(ChangeLogTest, WithoutAPlayerNothingGoesOutUntilAnArmedChangeFindsOne)
{
    MutationHistoryManager* log = Log();
    ASSERT_TRUE(log->DoBankTransaction("coin", -5));
    ASSERT_TRUE(log->DoInventoryTransaction("ball_red", 1));
    // A spend arms the upload, but without a player nothing is queued; both records just wait.
    EXPECT_EQ(QueuedUploads(), 0u);

    // The backend creates the player; that alone uploads nothing.
    Grovik::PlayerHandler::Instance();
    ASSERT_TRUE(PumpUntil([] { return Grovik::PlayerHandler::HasAuthPlayer(); }));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(Uploads().empty());

    // The next armed change finds the player and carries everything.
    ASSERT_TRUE(log->DoBankTransaction("coin", -1));
    ASSERT_TRUE(PumpUntilAcknowledged(3));
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_EQ(IndexesOf(Uploads()[0]), (std::vector<int64_t>{1, 2, 3}));
    // -5 from before the player existed and -1 from after it. The ID is asked for here because the
    // backend chose it.
    EXPECT_EQ(s_live->BankOf(Grovik::PlayerHandler::GetPlayerID()).Get("coin").AsLong(), -6);
}

TEST_F(ChangeLogTest, OfflineChangesWaitForTheConnection)
{
    FreshLogWithPlayer();
    // The backend answers nothing at all.
    for (const char* method : {"GET", "POST"})
    {
        s_live->SetHandler(method, "*", [](const TestSupport::BackendCall&) { return TestSupport::TestReply::Drop(); });
    }
    MutationHistoryManager* log = Log();
    ASSERT_TRUE(log->DoBankTransaction("coin", -1));
    // Waits for both conditions: the client has noticed the loss, and the dropped upload has left
    // the queue, so the zero checked below speaks for the later changes.
    ASSERT_TRUE(PumpUntil([&] { return Client()->NetworkLoss() && QueuedUploads() == 0; }, std::chrono::seconds(30)));

    // Offline: recorded, armed by the spend, not sent.
    ASSERT_TRUE(log->DoBankTransaction("coin", -2));
    ASSERT_TRUE(log->DoInventoryTransaction("ball_red", 1));
    // The armed flag is still set because no upload took it. That lets the plain item grant at the
    // end start one.
    EXPECT_TRUE(log->CanSendToServer());
    EXPECT_EQ(QueuedUploads(), 0u);

    // A cap bounds what piles up offline.
    log->SetMutationCap("gem", Type::BANK, 10);
    EXPECT_TRUE(log->DoBankTransaction("gem", 10));
    EXPECT_FALSE(log->DoBankTransaction("gem", 1));
    EXPECT_TRUE(log->DoBankTransaction("gem", -4));
    EXPECT_EQ(log->GetBankMutation("gem"), 6);

    // Any answer brings the connection back; the next change then uploads all.
    s_live->ForgetCalls();
    CallbackLog bank;
    // An ordinary request, no upload: its answer ends the network loss but sends none of the
    // waiting records.
    Queue(MakeRequest("bank"), bank);
    ASSERT_TRUE(PumpUntil([&] { return bank.Answers() > 0; }));
    EXPECT_FALSE(Client()->NetworkLoss());
    EXPECT_TRUE(Uploads().empty());
    ASSERT_TRUE(log->DoInventoryTransaction("ball_blue", 1));
    ASSERT_TRUE(PumpUntilAcknowledged(6));
    EXPECT_EQ(IndexesOf(Uploads().back()), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ChangeLogTest, AChangeThatCannotBeSavedIsNotRecorded)
{
    FreshLogWithPlayer();
    Prime();
    MutationHistoryManager* log = Log();
    ASSERT_TRUE(log->DoBankTransaction("coin", 5));
    const std::filesystem::path file = m_folder->Path() / Platform::Preferences::FILE_NAME;
    // Makes SQLite refuse inserts of the log's records. The test relies on the store writing with
    // INSERT for existing keys too, since the refused merge below rewrites record 2.
    RunSql(file, "CREATE TRIGGER full_disk BEFORE INSERT ON preferences WHEN NEW.key LIKE 'transhist%' "
                 "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    EXPECT_FALSE(log->DoBankTransaction("coin", 7)) << "a merge that cannot be saved";
    EXPECT_FALSE(log->DoBankTransaction("gem", 1)) << "a new record that cannot be saved";
    EXPECT_FALSE(log->DoInventoryTransaction("ball_red", 1));
    // The refused merge leaves amount and description as they were: 5 and "none", not 12 and
    // "none;".
    EXPECT_EQ(Pending(), (std::vector<std::string>{"1 primer -1 none", "2 coin 5 none"}));
    EXPECT_EQ(log->GetBankMutation("coin"), 5);
    EXPECT_EQ(log->GetBankMutation("gem"), 0);
    EXPECT_TRUE(Warned("disk is full"));

    RunSql(file, "DROP TRIGGER full_disk");
    ASSERT_TRUE(log->DoBankTransaction("gem", 1));
    // The gem grant gets index 3, so the three refused changes used up no index.
    EXPECT_EQ(Pending(), (std::vector<std::string>{"1 primer -1 none", "2 coin 5 none", "3 gem 1 none"}));
    ExpectDiskHoldsThePendingRecords("after the disk recovered");

    // While the start-up gathers the store's saves, a change is still on disk when it is
    // recorded, or not recorded.
    Platform::Preferences::SharedSaveGathering gathering;
    RunSql(file, "CREATE TRIGGER full_disk BEFORE INSERT ON preferences WHEN NEW.key LIKE 'transhist%' "
                 "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    EXPECT_FALSE(log->DoBankTransaction("gem", 2));
    EXPECT_FALSE(log->DoInventoryTransaction("ball_red", 1));
    // The refused grant of 2 would have merged into the gem record; the pending sum stays at 1.
    EXPECT_EQ(log->GetBankMutation("gem"), 1);
    RunSql(file, "DROP TRIGGER full_disk");
    ASSERT_TRUE(log->DoInventoryTransaction("ball_red", 1));
    ExpectDiskHoldsThePendingRecords("inside a gathering");
}
