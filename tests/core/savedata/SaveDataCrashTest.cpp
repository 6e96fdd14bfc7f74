#include "SaveDataFixture.h"
#include "support/KilledWriter.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>

using namespace SaveDataTesting;

namespace
{

constexpr int64_t TIME_BASE = 1700000000000;

// Processes that are killed: the preferences file of the test is opened only by one process
// at a time, never carried across fork.
class SaveDataCrashTest : public SaveDataFixture
{
protected:
    void SetUp() override
    {
        SaveDataFixture::SetUp();
        Platform::Preferences::CloseShared();
    }

    // Opens the folder's store in this process, as an app start does.
    GameSaveStore* Open(const std::filesystem::path& folder)
    {
        Platform::Engine::Get().Reset();
        Platform::App::ResetForTesting();
        Platform::Preferences::OpenShared(folder);
        return GameSaveStore::Instance();
    }

    void Close()
    {
        Platform::Engine::Get().Reset();
        Platform::Preferences::CloseShared();
    }

    static void ExpectNoUnreadableRecords(const std::filesystem::path& folder)
    {
        Platform::Preferences prefs(folder / Platform::Preferences::FILE_NAME);
        for (const char* name : {"BUCKET_PROGRESS", "BUCKET_DEFAULT", "BUCKET_XP", "BUCKET_USE_STATS"})
        {
            EXPECT_FALSE(prefs.HasKey(std::string(name) + "_unreadable")) << name;
        }
    }

    static int WaitForKill(pid_t child)
    {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
    }
};

// A player process sets and saves whole generations of values across several buckets as fast
// as it can and is killed at random moments; every restart finds one whole saved generation.
TEST_F(SaveDataCrashTest, AKilledProcessLeavesTheValuesOfItsLastSave)
{
    constexpr int ROUNDS = 6;
    constexpr int EXTRA_KEYS = 40;
    const std::filesystem::path folder = m_dir.Path() / "player";
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);

    int lastGeneration = 0;
    for (int round = 0; round < ROUNDS; ++round)
    {
        const std::chrono::microseconds delay(delayMicroseconds(random));
        KilledWriter writer = KilledWriter::Run(
            [&](const std::function<void()>& ready) {
                GameSaveStore* store = Open(folder);
                int generation = SaveDataManager::GetInt("SCORE");
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < deadline)
                {
                    ++generation;
                    SaveDataManager::SetInt("SCORE", generation);
                    SaveDataManager::SetLong("LAST_DAY_PLAYED", TIME_BASE + generation);
                    SaveDataManager::SetString("already_seen", "generation " + std::to_string(generation));
                    SaveDataManager::SetInt("level", generation);
                    for (int i = 0; i < EXTRA_KEYS; ++i)
                    {
                        SaveDataManager::SetInt("stats_session_count", std::to_string(i), generation);
                    }
                    store->Save();
                    ready();
                }
            },
            delay);
        ASSERT_TRUE(writer.killed) << "round " << round << ", status " << writer.status;
        ASSERT_TRUE(writer.ready) << "round " << round << ": the player never saved";

        ExpectNoUnreadableRecords(folder);
        Open(folder);
        int generation = SaveDataManager::GetInt("SCORE", -1);
        ASSERT_GT(generation, lastGeneration) << "round " << round;
        EXPECT_EQ(SaveDataManager::GetLong("LAST_DAY_PLAYED"), TIME_BASE + generation);
        EXPECT_EQ(SaveDataManager::GetString("already_seen"), "generation " + std::to_string(generation));
        EXPECT_EQ(SaveDataManager::GetInt("level"), generation);
        for (int i = 0; i < EXTRA_KEYS; ++i)
        {
            ASSERT_EQ(SaveDataManager::GetInt("stats_session_count", std::to_string(i), -1), generation) << i;
        }
        Close();
        lastGeneration = generation;
    }
    std::cout << "last saved generation " << lastGeneration << "\n";
}

// The migration of the legacy table is cut by a kill after each of its steps. Until its save
// completes the disk holds the legacy table and the old buckets; afterwards the migrated
// buckets without the legacy table. The next start finishes the job either way.
TEST_F(SaveDataCrashTest, AMigrationKilledBetweenItsStepsLosesNothing)
{
    const std::string legacy = "{\"HIGH_SCORE\": 40, \"already_seen\": \"x\", \"level\": 6}";
    const std::string oldProgress = "{\"HIGH_SCORE\": 3, \"SCORE\": 9}";
    const std::vector<std::pair<std::string, bool>> steps = {
        {"legacy buckets written", false},
        {"legacy key deleted", false},
        {"legacy saved", true},
    };
    for (const auto& [step, migratedOnDisk] : steps)
    {
        SCOPED_TRACE(step);
        const std::filesystem::path folder = m_dir.Path() / ("step " + step);
        {
            Platform::Preferences prefs(folder / Platform::Preferences::FILE_NAME);
            prefs.SetString("saveDataDisk", legacy);
            prefs.SetString("BUCKET_PROGRESS", HandMadeRecord(oldProgress));
            prefs.Save();
        }

        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            std::string killAt = step;
            SaveDataManager::SetMigrationStepHookForTesting(
                [killAt](std::string_view reached)
                {
                    if (reached == killAt)
                    {
                        ::raise(SIGKILL);
                    }
                });
            try
            {
                Open(folder);
            }
            catch (...)
            {
                ::_exit(2);
            }
            ::_exit(3);
        }
        ASSERT_EQ(WaitForKill(child), SIGKILL);

        {
            Platform::Preferences prefs(folder / Platform::Preferences::FILE_NAME);
            if (migratedOnDisk)
            {
                EXPECT_FALSE(prefs.HasKey("saveDataDisk"));
                EXPECT_EQ(DecodeRecord(prefs.GetString("BUCKET_PROGRESS")),
                          (JsonTable{{"HIGH_SCORE", 40}, {"SCORE", 9}}));
            }
            else
            {
                EXPECT_EQ(prefs.GetString("saveDataDisk"), legacy);
                EXPECT_EQ(prefs.GetString("BUCKET_PROGRESS"), HandMadeRecord(oldProgress));
                EXPECT_FALSE(prefs.HasKey("BUCKET_DEFAULT"));
            }
        }
        ExpectNoUnreadableRecords(folder);

        Open(folder);
        EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 40);
        EXPECT_EQ(SaveDataManager::GetInt("SCORE"), 9);
        EXPECT_EQ(SaveDataManager::GetString("already_seen"), "x");
        EXPECT_EQ(SaveDataManager::GetInt("level"), 6);
        Close();
        Platform::Preferences prefs(folder / Platform::Preferences::FILE_NAME);
        EXPECT_FALSE(prefs.HasKey("saveDataDisk"));
    }
}

} // namespace
