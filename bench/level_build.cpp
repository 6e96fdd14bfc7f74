// Building a level of 40 rings from its chunks: a random level (weighted chunk picks, base
// angles, spiral offsets) and a level from a fixed chunk list, each time after clearing the
// previous one, as play again does.
//
//   build/<dir>/bench/bench_level_build
//
// The chunks are made here (4 hoops each, every hoop size, both directions) so that the figure
// does not depend on the packaged content. The released rings' memory goes at the end of each
// frame; that frame is not timed.

#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ZorblitServerObjects.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"

#include "platform/App.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr int RINGS = 40;
constexpr int CHUNKS_PER_POOL = 8;
constexpr int HOOPS_PER_CHUNK = 4;

template <class T>
std::shared_ptr<T> Parse(const std::string& text)
{
    bool success = false;
    JsonValue source = JSON::JsonDecode(text, success);
    auto built = std::dynamic_pointer_cast<T>(Grovik::ServerObjectFactory::CreateInstanceFor(source["object_type"]));
    if (!success || built == nullptr)
    {
        throw std::runtime_error("bench: bad document " + text);
    }
    built->ParseResponse(source, true);
    return built;
}

std::shared_ptr<LevelChunk> MakeChunk(int difficulty, bool patterned, int number)
{
    std::string hoops;
    for (int h = 0; h < HOOPS_PER_CHUNK; ++h)
    {
        const int size = 1 + (number + h) % RingTemplates::MODEL_COUNT;
        hoops += std::string(h > 0 ? ", " : "") + R"({"smashable_area_size": )" + std::to_string(size) +
                 R"(, "rotation_interval": )" + std::to_string(2.0 + 0.5 * ((number + h) % 5)) +
                 R"(, "clockwise": )" + ((number + h) % 2 == 0 ? "true" : "false") + "}";
    }
    const std::string id = "chunk_" + std::to_string(difficulty) + (patterned ? "_p_" : "_r_") + std::to_string(number);
    return Parse<LevelChunk>(R"({"object_id": ")" + id + R"(", "object_type": "zorblit_level_chunk", "name": ")" + id +
                             R"(", "difficulty": )" + std::to_string(difficulty) + R"(, "category_id": ")" +
                             (patterned ? "pattern" : "random") + R"(", "level_category_id": "spiral", "hoops": [)" +
                             hoops + "]}");
}

class LevelBuild : public benchmark::Fixture
{
public:
    void SetUp(benchmark::State&) override
    {
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Error);
        const char* tmp = std::getenv("TMPDIR");
        m_folder = (std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "zorblit-bench-level-build").string();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        Platform::Engine::Get().Reset();
        Platform::App::SetDataPath(m_folder);
        Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
        Platform::Preferences::OpenShared(m_folder);
        Platform::CredentialStore::OpenShared(m_folder);
        ZorblitServerObjects::RegisterFrameworkContentTypes();
        ZorblitServerObjects::RegisterGameTypes();
        RegisterRingTemplates();

        LevelManager::Chunks chunks;
        std::vector<std::string> fixedList;
        for (int difficulty = 0; difficulty < 3; ++difficulty)
        {
            for (int number = 0; number < CHUNKS_PER_POOL; ++number)
            {
                for (bool patterned : {false, true})
                {
                    chunks.push_back(MakeChunk(difficulty, patterned, number));
                    if (fixedList.size() < RINGS / HOOPS_PER_CHUNK)
                    {
                        fixedList.push_back(chunks.back()->objectID.value_or(""));
                    }
                }
            }
        }
        std::string ids;
        for (const std::string& id : fixedList)
        {
            ids += std::string(ids.empty() ? "\"" : ", \"") + id + "\"";
        }
        std::map<std::string, std::shared_ptr<Level>> levels;
        levels["random"] = Parse<Level>(R"({"object_id": "random", "object_type": "zorblit_level", "max_hoops": )" +
                                        std::to_string(RINGS) +
                                        R"(, "weight_easy": 1.0, "weight_medium": 1.0, "weight_hard": 1.0,
                                            "chance_pattern": 0.5, "seed": 1234, "category_id": "spiral"})");
        levels["fixed"] = Parse<Level>(R"({"object_id": "fixed", "object_type": "zorblit_level", "seed": 99,
                                           "category_id": "spiral", "override_client_ids": [)" +
                                       ids + "]}");
        auto order = Parse<GrovikObjects::LevelOrder>(
            R"({"object_id": "order", "object_type": "level_order", "category_id": "spiral",
                "ordered_level_ids": ["random", "fixed"]})");
        LevelManager::Instance()->TakeLevelContent(levels, 2, order, chunks);
        m_spawner = RingSpawner::CreateForGameScene();
    }

    void TearDown(benchmark::State&) override
    {
        Platform::Engine::Get().Reset();
        Platform::CredentialStore::CloseShared();
        Platform::Preferences::CloseShared();
        std::filesystem::remove_all(m_folder);
    }

    void Run(benchmark::State& state, int levelIndex)
    {
        LevelManager::Instance()->SetLevelComplete(levelIndex);
        for (auto _ : state)
        {
            m_spawner->DestroyRings();
            m_spawner->CreateLevel(levelIndex);
            benchmark::DoNotOptimize(m_spawner->GetRingCount());
            state.PauseTiming();
            Platform::Engine::Get().Step(0.0);
            state.ResumeTiming();
        }
        if (m_spawner->GetTotalRings() != RINGS)
        {
            state.SkipWithError("the level did not get its 40 rings");
        }
        state.counters["rings"] = m_spawner->GetTotalRings();
    }

protected:
    std::string m_folder;
    RingSpawner* m_spawner = nullptr;
};

BENCHMARK_F(LevelBuild, RandomLevelOf40Rings)(benchmark::State& state)
{
    Run(state, 0);
}

BENCHMARK_F(LevelBuild, FixedChunkLevelOf40Rings)(benchmark::State& state)
{
    Run(state, 1);
}

} // namespace

BENCHMARK_MAIN();
