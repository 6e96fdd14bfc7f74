// Starting a level, as play again does: the rings of the previous level cleared, the new level
// built from its chunks (a random level, and a level from a fixed chunk list) and its first frame
// stepped, where every component of the new rings starts (and so colours itself and subscribes to
// the restart and game-over events) and the previous rings' memory goes. At 10, 40 and 200 rings.
//
//   build/<dir>/bench/bench_level_build [--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true]
//
// After the table it prints the 40- and 200-ring figures and the ratio of 200 rings to 40 rings
// (5 when the cost is linear in the rings).

#include "LevelScene.h"
#include "RatioReport.h"

#include "platform/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{

void Run(benchmark::State& state, int levelIndex)
{
    const int rings = static_cast<int>(state.range(0));
    LevelScene scene(rings);
    LevelManager::Instance()->SetLevelComplete(levelIndex);
    scene.Rebuild(levelIndex);
    Platform::Engine::Get().Step(1.0 / 60.0);
    for (auto _ : state)
    {
        scene.Rebuild(levelIndex);
        Platform::Engine::Get().Step(1.0 / 60.0);
    }
    if (scene.Spawner().GetTotalRings() != rings)
    {
        state.SkipWithError(("the level got " + std::to_string(scene.Spawner().GetTotalRings()) + " rings").c_str());
    }
    state.counters["rings"] = rings;
    state.counters["objects"] = static_cast<double>(Platform::Engine::Get().ObjectCount());
}

void RandomLevel(benchmark::State& state)
{
    Run(state, LevelScene::RANDOM_LEVEL);
}

void FixedChunkLevel(benchmark::State& state)
{
    Run(state, LevelScene::FIXED_LEVEL);
}

BENCHMARK(RandomLevel)->Name("LevelStart/Random")->Arg(10)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);
// A chunk list names whole chunks of 4 hoops: no 10-ring list.
BENCHMARK(FixedChunkLevel)->Name("LevelStart/FixedChunks")->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RatioReport::Run(argc, argv,
                            {
                                {"random level, 200 rings / 40 rings", "LevelStart/Random/200", "LevelStart/Random/40",
                                 1.0, "<= 6, linear = 5"},
                                {"fixed-chunk level, 200 rings / 40 rings", "LevelStart/FixedChunks/200",
                                 "LevelStart/FixedChunks/40", 1.0, "<= 6, linear = 5"},
                            },
                            {
                                {"random level, build + first frame, 40 rings", "LevelStart/Random/40", "<= 1 ms"},
                                {"random level, build + first frame, 200 rings", "LevelStart/Random/200", "<= 6 ms"},
                                {"fixed-chunk level, build + first frame, 40 rings", "LevelStart/FixedChunks/40",
                                 "<= 1 ms"},
                            });
}
