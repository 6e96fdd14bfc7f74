/*
 * Runs a fixed sequence of changes against the change log in a separate process, kills that
 * process at random times and reloads the log after each round. The sequence depends only on the
 * index, so the writer and the test can both work out what any number of changes should leave
 * behind. A counter in shared memory tells the test how many calls had returned before the kill.
 * Each round carries on from the state the reload found, until the whole sequence is on disk.
 */
#include "backend/Server.h"
#include "meta/MutationHistoryManager.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "support/KernelFixture.h"
#include "support/KilledWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <string>

using Type = MutationHistoryManager::ObjectType;

namespace
{

// ChangeAt repeats every five steps, so each kind of change occurs 40 times.
constexpr int CHANGES = 200;

struct Change
{
    Type type;
    std::string key;
    int32_t amount;
};

// Change i of the player's sequence: two coin grants in a row (they merge), an item, a gem
// grant, a coin spend (it arms the upload, so the next grant starts a record).
Change ChangeAt(int i)
{
    // Depends on i alone: 5 to 9 give coin +6, coin +2, one item_7, gem +3 and coin -1. Each item
    // key holds its index and so occurs once in the sequence, which makes a record written twice
    // visible.
    switch (i % 5)
    {
    case 0:
        return {Type::BANK, "coin", i + 1};
    case 1:
        return {Type::BANK, "coin", 2};
    case 2:
        return {Type::INVENTORY, "item_" + std::to_string(i), 1};
    case 3:
        return {Type::BANK, "gem", 3};
    default:
        return {Type::BANK, "coin", -1};
    }
}

// What the log holds after the first `count` changes: pending sums per currency and the
// number of records per item.
struct LogState
{
    int64_t coin = 0;
    int64_t gem = 0;
    std::map<std::string, int> items;

    // Compares both sums and the whole item map, so a lost or doubled change of any kind counts as
    // a difference.
    bool operator==(const LogState&) const = default;
};

// Expected(5) is coin 1 + 2 - 1 = 2, gem 3 and one item_2. Each change alters one of the three
// parts, so the states for count and count + 1 always differ and the test can tell them apart.
LogState Expected(int count)
{
    LogState state;
    for (int i = 0; i < count; ++i)
    {
        const Change change = ChangeAt(i);
        if (change.type == Type::INVENTORY)
        {
            ++state.items[change.key];
        }
        else
        {
            (change.key == "coin" ? state.coin : state.gem) += change.amount;
        }
    }
    return state;
}

// Items are counted per record instead of by summed amount, so a duplicate gives 2 for its key.
// The amount of each record is checked separately.
LogState Loaded(MutationHistoryManager& log)
{
    LogState state;
    state.coin = log.GetBankMutation("coin");
    state.gem = log.GetBankMutation("gem");
    for (const MutationHistoryManager::Mutation& mutation : log.GetPendingMutations())
    {
        if (mutation.objectType == Type::INVENTORY)
        {
            ++state.items[mutation.objectKey];
            EXPECT_EQ(mutation.amount, 1) << mutation.objectKey;
        }
    }
    return state;
}

class ChangeLogKillTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // Nothing listens there: an upload the log queues never leaves.
        Grovik::Server::SetBaseAddressOverride("https://127.0.0.1:9/");
        Platform::App::SetDataPath(m_dir.Path());
        m_listener = Platform::Log::AddListener(
            [this](Platform::LogLevel level, const std::string& line)
            {
                // Collects what this process logs when it reloads after a kill. Lines logged in
                // the writer process do not reach this list.
                if (level >= Platform::LogLevel::Warning && line.find("Change log") != std::string::npos)
                {
                    m_problems.push_back(line);
                }
            });
        // A player exists, so the log arms and queues uploads (and merges between them).
        Platform::Preferences preferences(m_dir.Path() / Platform::Preferences::FILE_NAME);
        preferences.SetString("authPlayerId", "player-kill");
        preferences.Save();
    }
    void TearDown() override
    {
        Platform::Log::RemoveListener(m_listener);
        KernelFixture::TearDown();
        // A failed assertion or the early break leaves the shared preferences open, while a
        // completed round has closed them already.
        if (Platform::Preferences::IsSharedOpen())
        {
            Platform::Preferences::CloseShared();
        }
        Grovik::Server::ResetSettings();
    }

    // The log as a new run loads it.
    MutationHistoryManager& Open()
    {
        // Resetting the engine first drops the log object of the round before, so Instance() has
        // to build a new one from the file.
        Platform::Engine::Get().Reset();
        Platform::Preferences::OpenShared(m_dir.Path());
        return *MutationHistoryManager::Instance();
    }
    void Close()
    {
        // The log goes before the store it writes to is closed.
        Platform::Engine::Get().Reset();
        Platform::Preferences::CloseShared();
    }

    TempDir m_dir{"zorblit-changelog-kill"};
    uint64_t m_listener = 0;
    std::vector<std::string> m_problems;
};

} // namespace

// A player process makes 200 changes and is killed at random moments; each restart finds
// every change whose call returned exactly once, and the one in flight at most once.
TEST_F(ChangeLogKillTest, EveryChangeWhoseCallReturnedIsThereOnce)
{
    // How long the 200 changes take here, to spread the kills over them.
    std::chrono::microseconds span{0};
    {
        // A directory of its own, so these changes do not end up in the log under test.
        TempDir calibration("zorblit-changelog-calibration");
        Platform::Engine::Get().Reset();
        Platform::Preferences::OpenShared(calibration.Path());
        MutationHistoryManager* log = MutationHistoryManager::Instance();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < CHANGES; ++i)
        {
            const Change change = ChangeAt(i);
            change.type == Type::BANK ? log->DoBankTransaction(change.key, change.amount)
                                      : log->DoInventoryTransaction(change.key, change.amount);
        }
        span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        Close();
    }

    // Shared with the writer process, so its last store can still be read here after the kill.
    // Ordinary memory would leave this process with its own unchanged copy.
    auto* returned = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(returned, MAP_FAILED);
    new (returned) std::atomic<int>(0);

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // At most a quarter of the measured time, or about 50 changes, so the sequence needs several
    // rounds and the kills land inside it. If it took 80,000 us, the delays run from 0 to 20,000.
    // The lower limit of 1 keeps the range valid for a very short span.
    std::uniform_int_distribution<int64_t> delay(0, std::max<int64_t>(span.count() / 4, 1));

    int made = 0;
    int rounds = 0;
    int kills = 0;
    // The limit of 60 rounds ends the loop even if the rounds make little progress; the check of
    // made after it then fails.
    while (made < CHANGES && rounds < 60)
    {
        ++rounds;
        // Set before the writer starts, because the last round may have ended one change beyond
        // the old counter.
        returned->store(made);
        const int start = made;
        KilledWriter writer = KilledWriter::Run(
            [&](const std::function<void()>& ready)
            {
                MutationHistoryManager& log = Open();
                for (int i = start; i < CHANGES; ++i)
                {
                    const Change change = ChangeAt(i);
                    // A refused change ends the writer with status 4, which the check after the
                    // run does not accept.
                    const bool recorded = change.type == Type::BANK ? log.DoBankTransaction(change.key, change.amount)
                                                                    : log.DoInventoryTransaction(change.key, change.amount);
                    if (!recorded)
                    {
                        ::_exit(4);
                    }
                    // Must follow the call: counting first would claim a change that a kill could
                    // still prevent. A kill between the call and this line leaves a recorded
                    // change uncounted, which the reload check allows for.
                    returned->store(i + 1);
                    // Called after a change has returned, so a writer that reported ready has made
                    // at least one.
                    ready();
                }
            },
            std::chrono::microseconds(delay(random)));
        ASSERT_TRUE(writer.ready) << "round " << rounds << ": status " << writer.status;
        ASSERT_TRUE(writer.killed || (WIFEXITED(writer.status) && WEXITSTATUS(writer.status) == 3))
            << "round " << rounds << ": status " << writer.status;
        kills += writer.killed ? 1 : 0;

        const int done = returned->load();
        MutationHistoryManager& log = Open();
        const LogState state = Loaded(log);
        // With 37 calls returned, the log must hold the first 37 changes or the first 38. Fewer
        // means a finished change was lost, and any other state means a doubled or partial one.
        if (state == Expected(done))
        {
            made = done;
        }
        else if (done < CHANGES && state == Expected(done + 1))
        {
            // The change in flight at the kill had reached the disk.
            made = done + 1;
        }
        else
        {
            ADD_FAILURE() << "round " << rounds << ": after " << done << " returned calls the log holds coin "
                          << state.coin << ", gem " << state.gem << ", " << state.items.size() << " items";
            break;
        }
        // The next index has to lie above the last loaded record, or a change made after the
        // restart would reuse a number. The list is not empty here, since each writer makes at
        // least one change.
        EXPECT_GT(log.GetCurrentMutationIndex(), log.GetPendingMutations().back().mutationIndex);
        Close();
    }
    EXPECT_EQ(made, CHANGES);
    // Without this the test could pass with writers that simply ran to their end.
    EXPECT_GE(kills, 3) << "the kills should fall inside the run";
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(m_problems.empty()) << m_problems.front();
    ::munmap(returned, sizeof(std::atomic<int>));
    std::cout << rounds << " rounds, " << kills << " kills, 200 changes in " << span.count() << " us\n";
}
