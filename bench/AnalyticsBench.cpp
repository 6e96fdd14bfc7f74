// Analytics dispatch and text lookup on their hot paths.
//
//   build/<dir>/bench/bench_AnalyticsBench --benchmark_counters_tabular=true
//
// SendEvent: one event with three parameters through the three registered providers (the
// backend provider batching into the request queue of a client with a player, the social-network
// provider forwarding to the SDK), against the floor of building the same parameter table and
// keeping it. TextLookup: a dotted key of a 2,000-key language file after its first parse, against
// a flat hash map from the whole dotted key to its text. "x_floor" is the ratio of the two.

#include "ads/Dispatcher.h"
#include "ads/Handler.h"
#include "backend/Server.h"
#include "core/JSON.h"
#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SocialSdk.h"
#include "services/GDPRManager.h"
#include "services/LocalisationManager.h"
#include "services/TextManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

using Core::Analytics::Dispatcher;

// The steady clock's tick count is appended to the name, so runs that follow one another get
// different folders. The folder exists on return, and the caller has to remove it.
std::filesystem::path TempFolder(const char* name)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   (std::string(name) + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    return folder;
}


// Both event benchmarks call this inside their timed loops, so the cost of building the vector is
// in the floor as well as in the measured figure. For i = 5 it gives 5, 1005 and "game over": an
// int, a 64-bit integer and a string.
std::vector<Dispatcher::Param> ThreeParams(int i)
{
    return {{"level_number", JsonValue(i)}, {"score", JsonValue(int64_t{1000} + i)}, {"reason", JsonValue("game over")}};
}

void BM_SendEventFloor(benchmark::State& state)
{
    std::vector<JsonTable> kept;
    // The room for 1,048,576 tables is taken before the timed loop, so no push_back in it has to
    // reallocate.
    kept.reserve(1 << 20);
    int i = 0;
    for (auto _ : state)
    {
        JsonTable table;
        for (const Dispatcher::Param& param : ThreeParams(i++))
        {
            // Each value passes through the dispatcher's own Filter, which puts that cost in the
            // floor too.
            table.Set(param.name, Dispatcher::Filter(param.value));
        }
        kept.push_back(std::move(table));
        // Clearing at full capacity keeps the allocation and stops the vector from growing. The
        // tables are destroyed inside the timed loop, but only once in at least 1,048,576
        // iterations.
        if (kept.size() == kept.capacity())
        {
            kept.clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Holds the process-wide state the event benchmark needs for as long as one run lasts. The
// constructor opens the stores before it writes to them, and writes the player's identity and key
// before it asks for the server and starts the analytics handler.
class ClientSetup
{
public:
    ClientSetup()
    {
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Warning);
        m_folder = TempFolder("zorblit-analytics-bench-");
        Platform::App::SetDataPath(m_folder);
        Platform::Preferences::OpenShared(m_folder);
        Platform::CredentialStore::OpenShared(m_folder);
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        preferences.SetString("authPlayerId", "player-bench");
        preferences.SetString("authInstallId", "install-bench");
        preferences.SetString("authGameId", "zorblit");
        preferences.SetString("authGameEditionId", "android");
        Platform::CredentialStore::Shared().SetString("authCreationKey", "bench-key");
        Grovik::Server::Instance();
        Platform::SocialSdk::Init(nullptr);
        Core::GDPR::GDPRManager::Instance()->SetCanTrackForTesting(true);
        Core::Analytics::Handler::Initialize(std::string("player-bench"));
    }
    ~ClientSetup()
    {
        // Handler and engine are reset while both stores are still open, and the folder goes last,
        // after the stores in it are closed. The error_code overload keeps a failed removal from
        // throwing out of the destructor.
        Core::Analytics::Handler::ResetForTesting();
        Platform::Engine::Get().Reset();
        Platform::Preferences::CloseShared();
        Platform::CredentialStore::CloseShared();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::filesystem::path m_folder;
};

void BM_SendEventAllProviders(benchmark::State& state)
{
    // Being local, the setup is built before the timed loop and torn down after the counter below
    // is read. The library may call this function several times while it looks for an iteration
    // count, and each call starts from a new folder.
    ClientSetup setup;
    int i = 0;
    for (auto _ : state)
    {
        Dispatcher::SendEvent("zorblit_game_over_stats", ThreeParams(i++));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["queued_batches"] = static_cast<double>(Grovik::Server::Instance()->GetRequestQueue().Size());
}

// 20 groups of 10 sub-objects of 10 texts.
std::string LanguageFile(std::unordered_map<std::string, std::string>& flat)
{
    JsonTable text;
    for (int g = 0; g < 20; ++g)
    {
        JsonTable group;
        for (int s = 0; s < 10; ++s)
        {
            JsonTable sub;
            for (int k = 0; k < 10; ++k)
            {
                // The number differs for all 2,000 texts, from 0 to 1999, so a lookup that hits
                // the wrong key cannot return the right text. Group3.Sub4.Key5 holds "Text number
                // 345 of the game".
                const std::string value = "Text number " + std::to_string(g * 100 + s * 10 + k) + " of the game";
                sub.Set("Key" + std::to_string(k), JsonValue(value));
                flat["Group" + std::to_string(g) + ".Sub" + std::to_string(s) + ".Key" + std::to_string(k)] = value;
            }
            // Each table is moved into its parent, so it has to be complete by this point.
            group.Set("Sub" + std::to_string(s), JsonValue(std::move(sub)));
        }
        text.Set("Group" + std::to_string(g), JsonValue(std::move(group)));
    }
    JsonTable file{{"version", JsonValue(1)}, {"locale", JsonValue("en")}, {"text", JsonValue(std::move(text))}};
    return JSON::JsonEncode(JsonValue(std::move(file))).value_or("");
}

// The keys come in the map's iteration order, not in group order. Both lookup benchmarks take
// theirs from here and walk them round and round.
std::vector<std::string> Keys(const std::unordered_map<std::string, std::string>& flat)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : flat)
    {
        keys.push_back(key);
    }
    return keys;
}

void BM_TextLookupFloor(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> flat;
    // Called only to fill the flat map; the encoded file is dropped.
    LanguageFile(flat);
    const std::vector<std::string> keys = Keys(flat);
    size_t i = 0;
    for (auto _ : state)
    {
        // The iterator is used without a check because every key was copied from this same map.
        // The text is copied out, so the floor pays for a new string as well.
        std::string text = flat.find(keys[i++ % keys.size()])->second;
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TextLookupDottedKey(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> flat;
    const std::filesystem::path root = TempFolder("zorblit-text-bench-");
    std::filesystem::create_directories(root / "Configs" / "Localisation");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // text manager is initialised. The same statement fills the flat map that Keys reads below.
    std::ofstream(root / "Configs" / "Localisation" / "Localisation_en.json") << LanguageFile(flat);
    Platform::Assets::SetRoot(root);
    Core::Localisation::LocalisationManager::ResetForTesting();
    Core::Localisation::TextManager::Initialize();
    const std::vector<std::string> keys = Keys(flat);
    size_t i = 0;
    for (auto _ : state)
    {
        std::string text = Core::Localisation::TextManager::Get(keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
    // Checked after the loop so that the comparison is not timed. The key comes from the map
    // itself, so operator[] inserts nothing here.
    if (Core::Localisation::TextManager::Get(keys[0]) != flat[keys[0]])
    {
        state.SkipWithError("the lookup gave another text");
    }
    Core::Localisation::LocalisationManager::ResetForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

} // namespace

// Benchmarks run in the order of registration, and each floor has to come before the benchmark
// that RatioReporter divides by it.
BENCHMARK(BM_SendEventFloor);
BENCHMARK(BM_SendEventAllProviders);
BENCHMARK(BM_TextLookupFloor);
BENCHMARK(BM_TextLookupDottedKey);

// Prints each measured figure beside its floor's: "x_floor" is the measured time over the floor's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // The library calls this as results come in, so a floor is remembered from an earlier call.
    // With 100 ns for the floor and 400 ns measured, x_floor is 4. If a filter leaves the floor
    // out, the counter is not added. The runs arrive const, so the counter goes into a copy that
    // only the console output sees.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> copy = runs;
        for (Run& run : copy)
        {
            const std::string name = run.benchmark_name();
            const double ns = run.GetAdjustedRealTime();
            if (name == "BM_SendEventFloor")
            {
                m_sendFloor = ns;
            }
            else if (name == "BM_TextLookupFloor")
            {
                m_lookupFloor = ns;
            }
            else if (name == "BM_SendEventAllProviders" && m_sendFloor > 0)
            {
                run.counters["x_floor"] = ns / m_sendFloor;
            }
            else if (name == "BM_TextLookupDottedKey" && m_lookupFloor > 0)
            {
                run.counters["x_floor"] = ns / m_lookupFloor;
            }
        }
        ConsoleReporter::ReportRuns(copy);
    }

private:
    // Zero means that the floor has not been measured yet, which also rules out a division by
    // zero.
    double m_sendFloor = 0.0;
    double m_lookupFloor = 0.0;
};

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
