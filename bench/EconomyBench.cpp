// The change log's two costs: one change with its durable save, and building the upload body
// of 1,000 pending records. Each is printed against its floor, measured in the same run:
//   - a change against a bare preferences save of one record of the same size (the SQLite
//     transaction with its sync that every change needs), the two taken in turn;
//   - the upload body against writing the finished arguments table as JSON text.
//
//   build/<dir>/bench/bench_EconomyBench
//
// The preferences file lives in a temporary folder next to the data folder
// ($XDG_DATA_HOME, else ~/.local/share), so the save figures are those of the data folder's disk.

#include "backend/requests/GrovikRequests.h"
#include "backend/Server.h"
#include "core/JSON.h"
#include "meta/MutationHistoryManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr int PENDING_RECORDS = 1000;

std::filesystem::path DataFolderParent()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
    {
        return data;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    {
        return std::filesystem::path(home) / ".local" / "share";
    }
    return std::filesystem::temp_directory_path();
}

// A fresh data folder with the shared preferences open, for one benchmark.
class DataFolder
{
public:
    DataFolder()
    {
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Error);
        const std::filesystem::path parent = DataFolderParent();
        std::filesystem::create_directories(parent);
        std::string pattern = (parent / "zorblit-economybench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            throw std::runtime_error("cannot create a folder under " + parent.string());
        }
        m_folder = pattern;
        // No backend to reach and no player: nothing is uploaded.
        Grovik::Server::SetBaseAddressOverride("https://127.0.0.1:9/");
        Platform::Engine::Get().Reset();
        Platform::Preferences::OpenShared(m_folder);
    }
    ~DataFolder()
    {
        Platform::Engine::Get().Reset();
        Platform::Preferences::CloseShared();
        Grovik::Server::ResetSettings();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

private:
    std::filesystem::path m_folder;
};

MutationHistoryManager::Mutation ItemChange(int32_t index)
{
    MutationHistoryManager::Mutation mutation;
    mutation.mutationIndex = index;
    mutation.amount = 1;
    mutation.type = MutationHistoryManager::TYPE_TRANSACTION;
    mutation.objectType = index % 2 == 0 ? MutationHistoryManager::ObjectType::INVENTORY
                                         : MutationHistoryManager::ObjectType::BANK;
    mutation.objectKey = index % 2 == 0 ? "ball_" + std::to_string(index) : "coin";
    if (mutation.objectType == MutationHistoryManager::ObjectType::BANK)
    {
        mutation.description = std::string("quest reward");
    }
    return mutation;
}

// A change, then the floor: one record of the same size written and saved alone under a key
// of its own, taken in turn so that both see the same disk (the machine's load drifts).
void BM_ChangeWithDurableSave(benchmark::State& state)
{
    DataFolder folder;
    MutationHistoryManager* log = MutationHistoryManager::Instance();
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    using Clock = std::chrono::steady_clock;
    Clock::duration changes{0};
    Clock::duration floors{0};
    int counter = 0;
    for (auto _ : state)
    {
        ++counter;
        const auto start = Clock::now();
        if (!log->DoInventoryTransaction("ball_" + std::to_string(counter), 1))
        {
            state.SkipWithError("a change was not recorded");
            break;
        }
        const auto changed = Clock::now();
        preferences.SetString("floor_" + std::to_string(counter), MutationHistoryManager::EncodeRecord(ItemChange(counter)));
        preferences.Save();
        const auto saved = Clock::now();
        changes += changed - start;
        floors += saved - changed;
        state.SetIterationTime(std::chrono::duration<double>(changed - start).count());
    }
    const double count = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const double changeMs = std::chrono::duration<double, std::milli>(changes).count() / count;
    const double floorMs = std::chrono::duration<double, std::milli>(floors).count() / count;
    state.counters["change_ms"] = changeMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = floorMs > 0.0 ? changeMs / floorMs : 0.0;
}
BENCHMARK(BM_ChangeWithDurableSave)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

// 1,000 pending records as a restart loads them.
class PendingLog
{
public:
    PendingLog()
    {
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        for (int32_t index = 1; index <= PENDING_RECORDS; ++index)
        {
            preferences.SetString(MutationHistoryManager::TRANSACTION + std::to_string(index),
                                  MutationHistoryManager::EncodeRecord(ItemChange(index)));
        }
        preferences.SetInt(MutationHistoryManager::MUTATION_INDEX, PENDING_RECORDS + 1);
        preferences.Save();
        m_log = MutationHistoryManager::Instance();
        if (m_log->GetPendingMutations().size() != static_cast<size_t>(PENDING_RECORDS))
        {
            throw std::runtime_error("the pending records did not load");
        }
    }
    MutationHistoryManager& Log() { return *m_log; }

private:
    MutationHistoryManager* m_log = nullptr;
};

// The body as the upload builds it: the pending records in index order, the arguments and
// their JSON text.
void BM_UploadBody1000(benchmark::State& state)
{
    DataFolder folder;
    PendingLog pending;
    size_t bytes = 0;
    for (auto _ : state)
    {
        Grovik::GrovikRequests::PartialOnlineData::PartialOnlineDataOptions options(
            pending.Log().GetPendingMutations(), std::vector<std::string>{"bank", "base_inventory"});
        JsonTable args;
        options.UpdateArgs(args);
        std::optional<std::string> text = JSON::JsonEncode(JsonValue(std::move(args)));
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UploadBody1000)->Unit(benchmark::kMicrosecond);

// The floor: the finished arguments table written as text.
void BM_UploadBodyFloor(benchmark::State& state)
{
    DataFolder folder;
    PendingLog pending;
    Grovik::GrovikRequests::PartialOnlineData::PartialOnlineDataOptions options(
        pending.Log().GetPendingMutations(), std::vector<std::string>{"bank", "base_inventory"});
    JsonTable args;
    options.UpdateArgs(args);
    const JsonValue table(std::move(args));
    for (auto _ : state)
    {
        std::optional<std::string> text = JSON::JsonEncode(table);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_UploadBodyFloor)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            {
                m_seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
                for (const auto& [name, counter] : run.counters)
                {
                    m_counters[run.run_name.function_name + "." + name] = counter.value;
                }
            }
        }
    }

    void PrintRatio(const char* what, const std::string& measured, const std::string& floor) const
    {
        auto a = m_seconds.find(measured);
        auto b = m_seconds.find(floor);
        if (a == m_seconds.end() || b == m_seconds.end() || b->second <= 0.0)
        {
            return;
        }
        std::printf("%-40s %10.3f ms, floor %10.3f ms, ratio %.2f\n", what, a->second * 1e3, b->second * 1e3,
                    a->second / b->second);
    }

    void PrintCounters(const char* what, const std::string& benchmark) const
    {
        auto change = m_counters.find(benchmark + ".change_ms");
        auto floor = m_counters.find(benchmark + ".floor_ms");
        if (change == m_counters.end() || floor == m_counters.end() || floor->second <= 0.0)
        {
            return;
        }
        std::printf("%-40s %10.3f ms, floor %10.3f ms, ratio %.2f\n", what, change->second, floor->second,
                    change->second / floor->second);
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_counters;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintCounters("one change with its durable save", "BM_ChangeWithDurableSave");
    reporter.PrintRatio("upload body of 1,000 pending records", "BM_UploadBody1000", "BM_UploadBodyFloor");
    benchmark::Shutdown();
    return 0;
}
