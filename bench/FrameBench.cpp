// One frame of a 40-ring level while the finger is held and the ball smashes down the column:
// every hook, the physics steps, the rings' turning, the shatter effects and shards. Beside it
// the floor of the loop, a frame of an empty scene, and the same level standing (the ball
// bouncing, nothing smashed).
//
//   build/<dir>/bench/bench_FrameBench [--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true]
//
// When the ball dies or the level is complete, the level is built again with the timer paused.

#include "LevelScene.h"
#include "RatioReport.h"

#include "game/ComboUI.h"
#include "game/GameEvents.h"
#include "game/InputTouchArea.h"
#include "game/PlayerBall.h"
#include "game/ScoreManager.h"
#include "ui/Screen.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int RINGS = 40;
constexpr double FRAME = 1.0 / 60.0;

// The scene of a level in play: the touch area, the combo widget and the score.
void OpenPlayScene()
{
    // The screens a level's end opens, as plain screens.
    for (auto screen : {ZorblitScreenManager::GAME_OVER, ZorblitScreenManager::LEVEL_COMPLETE})
    {
        Platform::Templates::Register(ZorblitScreenManager::GetScreenName(screen),
                                      [](Platform::SceneObject& root) { root.AddComponent<Screen>(); });
    }
    Platform::SceneObject::CreateWith<InputTouchArea>("TouchArea");
    Platform::SceneObject::CreateWith<ComboUI>("Combo");
    ScoreManager::Instance();
}

void EmptyFrame(benchmark::State& state)
{
    Platform::Engine::Get().Reset();
    for (auto _ : state)
    {
        Platform::Engine::Get().Step(FRAME);
    }
}

void SmashingFrame(benchmark::State& state)
{
    LevelScene scene(RINGS);
    OpenPlayScene();
    bool ended = false;
    const auto died = GameEvents::PlayerSmashed.Subscribe([&ended] { ended = true; });
    const auto completed = GameEvents::LevelComplete.Subscribe([&ended] { ended = true; });

    LevelManager::Instance()->SetLevelComplete(LevelScene::RANDOM_LEVEL);
    int64_t smashingFrames = 0;
    int64_t frames = 0;
    int64_t levels = 0;
    auto restart = [&] {
        scene.Rebuild(LevelScene::RANDOM_LEVEL);
        scene.SpawnDefaultBall();
        LevelScene::Finger(Platform::PointerPhase::Up);
        Platform::Engine::Get().Step(FRAME);
        LevelScene::Finger(Platform::PointerPhase::Down);
        ended = false;
        ++levels;
    };
    restart();
    for (auto _ : state)
    {
        Platform::Engine::Get().Step(FRAME);
        ++frames;
        PlayerBall* ball = scene.Spawner().GetPlayerBall();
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
    if (smashingFrames == 0)
    {
        state.SkipWithError("the ball never smashed: the frames measured are not a smashing level's");
    }
    state.counters["smashing"] = frames > 0 ? static_cast<double>(smashingFrames) / static_cast<double>(frames) : 0.0;
    state.counters["levels"] = static_cast<double>(levels);
}

void StandingFrame(benchmark::State& state)
{
    LevelScene scene(RINGS);
    OpenPlayScene();
    LevelManager::Instance()->SetLevelComplete(LevelScene::RANDOM_LEVEL);
    scene.Rebuild(LevelScene::RANDOM_LEVEL);
    scene.SpawnDefaultBall();
    Platform::Engine::Get().Step(FRAME);
    for (auto _ : state)
    {
        Platform::Engine::Get().Step(FRAME);
    }
    if (scene.Spawner().GetRingCount() < RINGS)
    {
        state.SkipWithError("rings were smashed in a standing level");
    }
    else if (scene.Spawner().GetPlayerBall() == nullptr)
    {
        state.SkipWithError("no ball in play: the frames measured are not a standing level's");
    }
}

BENCHMARK(EmptyFrame)->Name("Frame/EmptyScene");
BENCHMARK(SmashingFrame)->Name("Frame/40RingsBallSmashing");
BENCHMARK(StandingFrame)->Name("Frame/40RingsStanding");

} // namespace

int main(int argc, char** argv)
{
    return RatioReport::Run(argc, argv,
                            {
                                {"40-ring frame, smashing / empty frame", "Frame/40RingsBallSmashing",
                                 "Frame/EmptyScene", 1.0, "as low as it goes"},
                                {"40-ring frame, smashing / standing", "Frame/40RingsBallSmashing",
                                 "Frame/40RingsStanding", 1.0, "as low as it goes"},
                            },
                            {
                                {"one 40-ring frame (hooks, physics, rings)", "Frame/40RingsBallSmashing", "<= 0.05 ms"},
                                {"one 40-ring frame standing (hooks, physics, rings, sound)", "Frame/40RingsStanding",
                                 "<= 0.05 ms"},
                            });
}
