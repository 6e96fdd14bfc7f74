// Building a level of 40 rings from its chunks: a random level (weighted chunk picks, base
// angles, spiral offsets) and a level from a fixed chunk list, each time after clearing the
// previous one, as play again does. And one simulated frame of such a level while the finger
// is held and the ball smashes down the column: every hook, the physics steps, the rings'
// turning, the shatter effects and shards.
//
//   build/<dir>/bench/bench_level_build
//
// The chunks are made here (4 hoops each, every hoop size, both directions) so that the figure
// does not depend on the packaged content. The released rings' memory goes at the end of each
// frame; that frame is not timed.

#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"
#include "game/BallTemplates.h"
#include "game/ComboUI.h"
#include "game/GameEvents.h"
#include "game/InputTouchArea.h"
#include "game/LevelManager.h"
#include "game/PlayerBall.h"
#include "game/ScoreManager.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ZorblitServerObjects.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"

#include "platform/App.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "ui/Screen.h"
#include "ui/ZorblitScreenManager.h"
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

void Finger(Platform::PointerPhase phase)
{
    Platform::PointerEvent event;
    event.phase = phase;
    Platform::Input::QueuePointer(event);
}

BENCHMARK_F(LevelBuild, FrameOf40RingLevelWithTheBallSmashing)(benchmark::State& state)
{
    RegisterBallTemplates();
    // The screens a level's end opens, as plain screens.
    for (auto screen : {ZorblitScreenManager::GAME_OVER, ZorblitScreenManager::LEVEL_COMPLETE})
    {
        Platform::Templates::Register(ZorblitScreenManager::GetScreenName(screen),
                                      [](Platform::SceneObject& root) { root.AddComponent<Screen>(); });
    }
    Platform::SceneObject::CreateWith<InputTouchArea>("TouchArea");
    Platform::SceneObject::CreateWith<ComboUI>("Combo");
    ScoreManager::Instance();
    bool ended = false;
    const auto died = GameEvents::PlayerSmashed.Subscribe([&ended] { ended = true; });
    const auto completed = GameEvents::LevelComplete.Subscribe([&ended] { ended = true; });

    LevelManager::Instance()->SetLevelComplete(0);
    int64_t smashingFrames = 0;
    int64_t frames = 0;
    int64_t levels = 0;
    auto restart = [&] {
        m_spawner->DestroyRings();
        m_spawner->CreateLevel(0);
        Finger(Platform::PointerPhase::Up);
        Platform::Engine::Get().Step(1.0 / 60.0);
        Finger(Platform::PointerPhase::Down);
        ended = false;
        ++levels;
    };
    restart();
    for (auto _ : state)
    {
        Platform::Engine::Get().Step(1.0 / 60.0);
        ++frames;
        PlayerBall* ball = m_spawner->GetPlayerBall();
        if (ball != nullptr && ball->IsSmashing())
        {
            ++smashingFrames;
        }
        if (ended || ball == nullptr)
        {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
    GameEvents::PlayerSmashed.Unsubscribe(died);
    GameEvents::LevelComplete.Unsubscribe(completed);
    state.counters["smashing"] = frames > 0 ? static_cast<double>(smashingFrames) / static_cast<double>(frames) : 0.0;
    state.counters["levels"] = static_cast<double>(levels);
}

} // namespace

BENCHMARK_MAIN();
