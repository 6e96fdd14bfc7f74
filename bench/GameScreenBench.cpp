// One frame of the game screen's interface during a smash, headless: the shield bar filling
// (a ring smashed every frame, the shield spent again whenever the bar completes), the level
// HUD's progress and numbers, and the floating points labels of a credit every sixth frame (about
// nine alive at once). Beside it the floor of the loop, a frame of the same canvas with no screen.
// Each run also reports the frame's 99th percentile ("p99_ms") from its own timings.
//
//   build/<dir>/bench/bench_GameScreenBench [--benchmark_repetitions=5]

#include "RatioReport.h"

#include "game/GameEvents.h"
#include "game/HoopPoint.h"
#include "ui/GameScreen.h"
#include "ui/LevelUI.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ScreenInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{

constexpr double FRAME = 1.0 / 60.0;

Platform::SceneObject* OpenCanvas()
{
    Platform::Engine::Get().Reset();
    Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
    Platform::ScreenInfo::SetPixelSize(540, 960);
    Platform::SceneObject* canvas = Platform::SceneObject::Create("Canvas");
    canvas->AddComponent<Platform::Canvas>();
    canvas->AddComponent<Platform::CanvasScaler>();
    ScreenManager::Instance()->SetRootCanvas(canvas);
    return canvas;
}

// Steps frames, timing each one; reports the 99th percentile in ms.
template <class Before>
void TimedFrames(benchmark::State& state, Before before)
{
    std::vector<double> times;
    times.reserve(1 << 16);
    int64_t frame = 0;
    for (auto _ : state)
    {
        before(frame++);
        const auto start = std::chrono::steady_clock::now();
        Platform::Engine::Get().Step(FRAME);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!times.empty())
    {
        std::sort(times.begin(), times.end());
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
}

void EmptyCanvasFrame(benchmark::State& state)
{
    OpenCanvas();
    TimedFrames(state, [](int64_t) {});
}

void GameScreenFrame(benchmark::State& state)
{
    Platform::SceneObject* canvas = OpenCanvas();
    HoopPoint::RegisterTemplate();
    GameScreen::RegisterTemplate();
    LevelUI::Create(*canvas);
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_SCREEN);
    int shields = 0;
    const auto activated = GameEvents::ShieldActivated.Subscribe([&shields] { ++shields; });
    Platform::Engine::Get().Step(FRAME);
    TimedFrames(state, [](int64_t frame) {
        GameEvents::SendRingSmashedEvent(nullptr, true);
        if (frame % 6 == 0)
        {
            GameEvents::SendAddToScoreEvent(10);
        }
        if (frame % 240 == 239)
        {
            GameEvents::SendShieldUsed();
        }
    });
    GameEvents::ShieldActivated.Unsubscribe(activated);
    state.counters["shields"] = static_cast<double>(shields);
}

BENCHMARK(EmptyCanvasFrame)->Name("Frame/EmptyCanvas");
BENCHMARK(GameScreenFrame)->Name("Frame/GameScreenSmashing");

} // namespace

int main(int argc, char** argv)
{
    return RatioReport::Run(argc, argv,
                            {{"game screen frame / empty canvas frame", "Frame/GameScreenSmashing", "Frame/EmptyCanvas", 1.0,
                              "as low as it goes"}},
                            {{"one game-screen frame during a smash (mean)", "Frame/GameScreenSmashing", "<= 0.5 ms"}});
}
