// The screen stack headless: a replace-all between two of the game's bare screens whose
// outgoing and incoming halves both animate, run over 60 frames, and 100 push and pop pairs of
// screens without transition states. Each is printed per operation beside a floor measured in
// the same run: as many frames with the screen at rest, and making and destroying the same
// screen objects without the stack.
//
//   build/<dir>/bench/bench_ScreenStackBench
#include "RatioReport.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace Platform;
using Game = ZorblitScreenManager;

namespace
{

constexpr int TRANSITION_FRAMES = 60;
// The longer half (the incoming screen's intro) lasts exactly the 60 frames.
constexpr double ANIMATED_FRAME = std::max(Game::INTRO_TIME, Game::OUTRO_TIME) / TRANSITION_FRAMES;
constexpr double FRAME = 1.0 / 60.0;
constexpr int PAIRS = 100;

const std::string PLAIN_BOTTOM = "Bench/Screens/PlainBottom";
const std::string PLAIN_TOP = "Bench/Screens/PlainTop";

// A screen template of that id without an animator: its transitions complete at once.
void RegisterPlainScreen(const std::string& path, ScreenID id)
{
    Templates::Register(path, [id](SceneObject& root) {
        RectTransform::Ensure(root).Stretch();
        root.AddComponent<CanvasGroup>();
        root.AddComponent<Screen>()->SetScreenID(id);
    });
}

// An empty scene with the root canvas and the screen templates.
SceneObject* Scene()
{
    Log::SetConsoleLevel(LogLevel::Warning);
    Engine::Get().Reset();
    Game::RegisterScreenTemplates();
    RegisterPlainScreen(PLAIN_BOTTOM, ScreenID::START_SCREEN);
    RegisterPlainScreen(PLAIN_TOP, ScreenID::SHOP_SCREEN);
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    ScreenManager::Instance()->SetRootCanvas(canvas);
    return canvas;
}

void Finish()
{
    Engine::Get().Reset();
    Templates::Unregister(PLAIN_BOTTOM);
    Templates::Unregister(PLAIN_TOP);
}

// One replace-all, both halves animated, run until it has finished and the old screen is gone.
void BM_ReplaceAllAnimated(benchmark::State& state)
{
    Scene();
    ScreenManager* screens = ScreenManager::Instance();
    Game::PushScreen(Game::START_SCREEN, false);
    Engine::Get().Step(FRAME);
    bool toGameOver = true;
    int frames = 0;
    int unfinished = 0;
    for (auto _ : state)
    {
        Game::ReplaceAllScreens(toGameOver ? Game::GAME_OVER : Game::START_SCREEN);
        toGameOver = !toGameOver;
        int frame = 0;
        // One frame more than the halves last: the end of the frame destroys the old screen.
        for (; frame < TRANSITION_FRAMES * 2 && screens->IsTransitionInProgress(); ++frame)
        {
            Engine::Get().Step(ANIMATED_FRAME);
        }
        Engine::Get().Step(ANIMATED_FRAME);
        frames += frame + 1;
        unfinished += screens->IsTransitionInProgress() ? 1 : 0;
    }
    state.counters["frames_per_op"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["unfinished"] = unfinished;
    state.counters["stack"] = screens->GetScreenStackCount();
    Finish();
}
BENCHMARK(BM_ReplaceAllAnimated)->Unit(benchmark::kMicrosecond);

// The floor: as many frames with the screen at rest.
void BM_RestingFrames(benchmark::State& state)
{
    Scene();
    Game::PushScreen(Game::START_SCREEN, false);
    Engine::Get().Step(FRAME);
    for (auto _ : state)
    {
        for (int frame = 0; frame < TRANSITION_FRAMES + 1; ++frame)
        {
            Engine::Get().Step(ANIMATED_FRAME);
        }
    }
    Finish();
}
BENCHMARK(BM_RestingFrames)->Unit(benchmark::kMicrosecond);

// 100 push and pop pairs over one screen, without transition states, and the frame whose end
// destroys the popped screens.
void BM_PushPopPairs(benchmark::State& state)
{
    Scene();
    ScreenManager* screens = ScreenManager::Instance();
    screens->PushScreen(PLAIN_BOTTOM, false);
    Engine::Get().Step(FRAME);
    int refused = 0;
    for (auto _ : state)
    {
        for (int pair = 0; pair < PAIRS; ++pair)
        {
            refused += screens->PushScreen(PLAIN_TOP, false) == nullptr ? 1 : 0;
            refused += screens->PopScreen() == nullptr ? 1 : 0;
        }
        Engine::Get().Step(FRAME);
    }
    state.counters["refused"] = refused;
    state.counters["objects"] = static_cast<double>(Engine::Get().ObjectCount());
    Finish();
}
BENCHMARK(BM_PushPopPairs)->Unit(benchmark::kMicrosecond);

// The floor: the same screen objects made under the canvas and destroyed, without the stack.
void BM_MakeAndDestroy(benchmark::State& state)
{
    SceneObject* canvas = Scene();
    ScreenManager::Instance()->PushScreen(PLAIN_BOTTOM, false);
    Engine::Get().Step(FRAME);
    for (auto _ : state)
    {
        for (int pair = 0; pair < PAIRS; ++pair)
        {
            Engine::Get().Destroy(Templates::Instantiate(PLAIN_TOP, canvas));
        }
        Engine::Get().Step(FRAME);
    }
    state.counters["objects"] = static_cast<double>(Engine::Get().ObjectCount());
    Finish();
}
BENCHMARK(BM_MakeAndDestroy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RatioReport::Run(
        argc, argv,
        {
            {"replace-all over 60 frames / 61 resting frames", "BM_ReplaceAllAnimated", "BM_RestingFrames", 1.0,
             "as low as it goes"},
            {"push and pop pair / make and destroy", "BM_PushPopPairs", "BM_MakeAndDestroy", 1.0, "as low as it goes"},
        },
        {
            {"replace-all, both halves animated, 60 frames", "BM_ReplaceAllAnimated", "report"},
            {"100 push and pop pairs without states", "BM_PushPopPairs", "report"},
        });
}
