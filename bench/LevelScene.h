#pragma once

// The game scene of the level benchmarks: a ring spawner fed with two levels of a given number of
// rings, a random one (weighted chunk picks, base angles, spiral offsets; level index 0) and one
// from a fixed chunk list (level index 1). The chunks are made here (4 hoops each, every hoop
// size, both directions) so that the figures do not depend on the packaged content.

#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"
#include "game/BallTemplates.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ZorblitServerObjects.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"
#include "meta/BallThemeAccessor.h"

#include "platform/App.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class LevelScene
{
public:
    static constexpr int RANDOM_LEVEL = 0;
    static constexpr int FIXED_LEVEL = 1;
    static constexpr int HOOPS_PER_CHUNK = 4;

    // A scene whose two levels hold `rings` rings each (a multiple of HOOPS_PER_CHUNK).
    explicit LevelScene(int rings)
    {
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Error);
        const char* tmp = std::getenv("TMPDIR");
        m_folder = (std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "zorblit-bench-level-scene").string();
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
        RegisterBallTemplates();

        // Enough chunks of every difficulty for the fixed list to name each once.
        const int fixedChunks = rings / HOOPS_PER_CHUNK;
        const int perPool = std::max(8, fixedChunks / 6 + 1);
        LevelManager::Chunks chunks;
        std::string ids;
        int listed = 0;
        for (int difficulty = 0; difficulty < 3; ++difficulty)
        {
            for (int number = 0; number < perPool; ++number)
            {
                for (bool patterned : {false, true})
                {
                    chunks.push_back(MakeChunk(difficulty, patterned, number));
                    if (listed < fixedChunks)
                    {
                        ids += std::string(listed > 0 ? ", \"" : "\"") + chunks.back()->objectID.value_or("") + "\"";
                        ++listed;
                    }
                }
            }
        }
        std::map<std::string, std::shared_ptr<Level>> levels;
        levels["random"] = Parse<Level>(R"({"object_id": "random", "object_type": "zorblit_level", "max_hoops": )" +
                                        std::to_string(rings) +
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
        // The level manager builds the current level as it starts, replacing the ball in play
        // with the equipped one (none here): start it now, so that the level and the ball a
        // benchmark builds next are the ones it measures.
        Platform::Engine::Get().Step(1.0 / 60.0);
    }

    ~LevelScene()
    {
        Platform::Engine::Get().Reset();
        Platform::CredentialStore::CloseShared();
        Platform::Preferences::CloseShared();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;

    RingSpawner& Spawner() { return *m_spawner; }

    // Clears the level in play and builds level `levelIndex`, as play again does.
    void Rebuild(int levelIndex)
    {
        m_spawner->DestroyRings();
        m_spawner->CreateLevel(levelIndex);
    }

    // The scene holds no skin catalogue, so building a level equips and spawns no ball: this
    // spawns the default ball as the equipped skin would.
    void SpawnDefaultBall()
    {
        if (m_spawner->GetPlayerBall() == nullptr)
        {
            m_spawner->SpawnPlayerBall(&m_ball);
        }
    }

    // A finger a little inside the screen's corner, on the touch area stretched over it.
    static void Finger(Platform::PointerPhase phase)
    {
        Platform::PointerEvent event;
        event.phase = phase;
        event.x = 10.0f;
        event.y = 10.0f;
        Platform::Input::QueuePointer(event);
    }

private:
    template <class T>
    static std::shared_ptr<T> Parse(const std::string& text)
    {
        bool success = false;
        JsonValue source = JSON::JsonDecode(text, success);
        auto built =
            std::dynamic_pointer_cast<T>(Grovik::ServerObjectFactory::CreateInstanceFor(source["object_type"]));
        if (!success || built == nullptr)
        {
            throw std::runtime_error("bench: bad document " + text);
        }
        built->ParseResponse(source, true);
        return built;
    }

    static std::shared_ptr<LevelChunk> MakeChunk(int difficulty, bool patterned, int number)
    {
        std::string hoops;
        for (int h = 0; h < HOOPS_PER_CHUNK; ++h)
        {
            const int size = 1 + (number + h) % RingTemplates::MODEL_COUNT;
            hoops += std::string(h > 0 ? ", " : "") + R"({"smashable_area_size": )" + std::to_string(size) +
                     R"(, "rotation_interval": )" + std::to_string(2.0 + 0.5 * ((number + h) % 5)) +
                     R"(, "clockwise": )" + ((number + h) % 2 == 0 ? "true" : "false") + "}";
        }
        const std::string id =
            "chunk_" + std::to_string(difficulty) + (patterned ? "_p_" : "_r_") + std::to_string(number);
        return Parse<LevelChunk>(R"({"object_id": ")" + id + R"(", "object_type": "zorblit_level_chunk", "name": ")" +
                                 id + R"(", "difficulty": )" + std::to_string(difficulty) + R"(, "category_id": ")" +
                                 (patterned ? "pattern" : "random") +
                                 R"(", "level_category_id": "spiral", "hoops": [)" + hoops + "]}");
    }

    std::string m_folder;
    RingSpawner* m_spawner = nullptr;
    BallThemeAccessor m_ball = [] {
        BallThemeAccessor ball;
        ball.m_ball = BallTemplates::DEFAULT_BALL;
        return ball;
    }();
};
