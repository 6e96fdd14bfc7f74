// One objective report through 50 active quests of three sub-quests each, the ball's report at
// every smash, in microseconds per report. Each is printed against its floor, measured in the
// same run and taken in turn with it: the save-store writes the report cannot do without (per
// sub-quest the element's running flag set and cleared and, where the objective matches, its
// new sum), made directly.
//   - every sub-quest's objective takes the event (the heaviest report);
//   - one sub-quest in three takes it (the game's mix: rings, games, score).
// No objective reaches its target, so no report completes a step and writes the store to disk.
//
//   build/<dir>/bench/bench_QuestBench

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr int QUESTS = 50;
constexpr int SUB_QUESTS = 3;
constexpr const char* REPORTED = "BreakXHoops";

using Core::Utils::BucketQuests;
using Core::Utils::SaveDataManager;

// A fresh data folder with the shared preferences open and an active quest system.
class QuestWorld
{
public:
    explicit QuestWorld(bool allTakeTheEvent)
    {
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Error);
        std::string pattern = (std::filesystem::temp_directory_path() / "zorblit-questbench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_folder = pattern;
        Platform::Engine::Get().Reset();
        Platform::Preferences::OpenShared(m_folder);
        Quests::QuestSystem::ResetForTesting();
        Quests::QuestSystem& system = *Quests::QuestSystem::Instance();
        const char* mix[SUB_QUESTS] = {REPORTED, "PlayXGames", "ScoreX"};
        for (int q = 0; q < QUESTS; ++q)
        {
            auto quest = std::make_shared<Quests::Quest>("mission_" + std::to_string(q), "Break {0} rings");
            for (int s = 0; s < SUB_QUESTS; ++s)
            {
                const char* event = allTakeTheEvent ? REPORTED : mix[s];
                const std::string id = "s" + std::to_string(s);
                quest->AddSubquest(id).Add<Quests::ObjectiveTargetValue>("o" + std::to_string(s), "", event, ">=",
                                                                         INT_MAX, true);
                m_runningKeys.push_back(quest->Id() + "o" + std::to_string(s));
                if (std::string(event) == REPORTED)
                {
                    m_sumKeys.push_back(quest->Id() + "o" + std::to_string(s));
                }
            }
            system.AddQuest(quest);
            system.StartQuest(quest);
        }
        system.Initialize();
    }
    ~QuestWorld()
    {
        Quests::QuestSystem::ResetForTesting();
        Platform::Engine::Get().Reset();
        Platform::Preferences::CloseShared();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // The writes a report makes, straight into the store.
    void FloorWrites(int32_t sum) const
    {
        for (const std::string& key : m_sumKeys)
        {
            SaveDataManager::SetInt(BucketQuests::OBJECTIVE_ACCUMULATION, key, sum);
        }
        for (const std::string& key : m_runningKeys)
        {
            SaveDataManager::SetBool(BucketQuests::SUB_QUEST_COMPLETE, key, true);
            SaveDataManager::SetBool(BucketQuests::SUB_QUEST_COMPLETE, key, false);
        }
    }

private:
    std::filesystem::path m_folder;
    std::vector<std::string> m_runningKeys;
    std::vector<std::string> m_sumKeys;
};

void RunReports(benchmark::State& state, bool allTakeTheEvent)
{
    QuestWorld world(allTakeTheEvent);
    Quests::QuestSystem& system = *Quests::QuestSystem::Instance();
    using Clock = std::chrono::steady_clock;
    Clock::duration reports{0};
    Clock::duration floors{0};
    int32_t sum = 0;
    for (auto _ : state)
    {
        ++sum;
        const auto start = Clock::now();
        system.SendQuestObjectiveEvent(REPORTED, Quests::TargetValueMetadata(1));
        const auto reported = Clock::now();
        world.FloorWrites(sum);
        const auto floored = Clock::now();
        reports += reported - start;
        floors += floored - reported;
        state.SetIterationTime(std::chrono::duration<double>(reported - start).count());
    }
    if (system.GetActiveQuestCount() != QUESTS)
    {
        state.SkipWithError("a quest completed");
    }
    const double count = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const double reportUs = std::chrono::duration<double, std::micro>(reports).count() / count;
    const double floorUs = std::chrono::duration<double, std::micro>(floors).count() / count;
    state.counters["report_us"] = reportUs;
    state.counters["floor_us"] = floorUs;
    state.counters["ratio"] = floorUs > 0.0 ? reportUs / floorUs : 0.0;
}

void BM_ReportThrough50QuestsAllMatching(benchmark::State& state)
{
    RunReports(state, true);
}
BENCHMARK(BM_ReportThrough50QuestsAllMatching)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(1.0);

void BM_ReportThrough50QuestsOneInThreeMatching(benchmark::State& state)
{
    RunReports(state, false);
}
BENCHMARK(BM_ReportThrough50QuestsOneInThreeMatching)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
