// One frame of UI work headless for 200 elements: the layout pass, the routing of one pointer
// event and the draw list's build. Mean and 99th percentile per frame are reported, with the
// ratio of the mean to a floor measured in the same run: copying the frame's vertices once.
#include "UiFixture.h"

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/UIDrawList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Platform;

namespace
{

using Clock = std::chrono::steady_clock;

void BM_UiFrame200(benchmark::State& state)
{
    Engine::Get().Reset();
    ScreenInfo::SetPixelSize(1080, 1920);
    const int made = UiBench::Build();
    Engine::Get().Step(1.0 / 60.0);
    UIDrawList list;
    std::vector<double> frames;
    std::vector<UIVertex> copy;
    double floorTotal = 0.0;
    int i = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        Canvas::UpdateAll();
        // A finger moving over the panels and the list in turn.
        const PointerPhase phase = i % 8 == 0 ? PointerPhase::Down : i % 8 == 7 ? PointerPhase::Up : PointerPhase::Move;
        EventSystem::Process({phase, 0, static_cast<float>(100 + (i * 37) % 880), static_cast<float>(200 + (i * 53) % 1500)});
        list.Clear();
        Canvas::BuildDrawList(list);
        const auto built = Clock::now();
        copy.assign(list.Vertices().begin(), list.Vertices().end());
        benchmark::DoNotOptimize(copy.data());
        const auto copied = Clock::now();
        frames.push_back(std::chrono::duration<double, std::micro>(built - start).count());
        floorTotal += std::chrono::duration<double, std::micro>(copied - built).count();
        ++i;
    }
    std::sort(frames.begin(), frames.end());
    double total = 0.0;
    for (double f : frames)
    {
        total += f;
    }
    const double mean = frames.empty() ? 0.0 : total / static_cast<double>(frames.size());
    const double floorMean = frames.empty() ? 0.0 : floorTotal / static_cast<double>(frames.size());
    state.counters["elements"] = made;
    state.counters["items"] = static_cast<double>(list.Items().size());
    state.counters["batches"] = static_cast<double>(list.Batches().size());
    state.counters["mean_us"] = mean;
    state.counters["p99_us"] = frames.empty() ? 0.0 : frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["floor_us"] = floorMean;
    state.counters["mean_over_floor"] = floorMean > 0.0 ? mean / floorMean : 0.0;
    Engine::Get().Reset();
}
BENCHMARK(BM_UiFrame200)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
