// Cost of the sound output with eight sources playing the game's own clips (built into the
// build's assets), half of them pitched as the smashes and bounces are:
//   - one second of sound mixed for the window's device, on SDL's dummy driver;
//   - the same second mixed for the recording backend (the peer: the device adds only the queue);
//   - one frame of the loop (1/60 s, 735 sample frames) with the recording backend.
// Each reports its time per iteration, "x_realtime" (how many times faster than the sound
// plays) and "x_floor": its time over the floor measured in the same run, the least any mixer
// does for the same frames (adding the eight clips' samples unscaled into a bus and storing it
// as 16 bits).
#include "platform/Assets.h"
#include "platform/AudioClip.h"
#include "platform/AudioDevice.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

constexpr size_t SECOND = 44100;
constexpr size_t FRAME = 735;

struct Voice
{
    const char* clip;
    float pitch;
};

const Voice VOICES[8] = {
    {"BGM", 1.0f},          {"TICKING_LOOP", 1.0f}, {"RING_SMASH", 1.8f},      {"BALL_BOUNCE", 1.1f},
    {"SMASH", 1.0f},        {"GIFT_BOX_SQUEEZE", 0.9f}, {"AUDIO_SFX_PRESSED_STAR", 1.0f}, {"BUTTON_POSITIVE", 1.5f},
};

std::vector<std::shared_ptr<const AudioClip>> Clips()
{
    Assets::SetRoot(std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets");
    std::vector<std::shared_ptr<const AudioClip>> clips;
    for (const Voice& voice : VOICES)
    {
        clips.push_back(AudioClip::Load(std::string("Audio/") + voice.clip));
    }
    return clips;
}

// A fresh scene with the eight sources looping.
void StartSources(const std::vector<std::shared_ptr<const AudioClip>>& clips)
{
    Engine::Get().Reset();
    for (size_t i = 0; i < clips.size(); ++i)
    {
        AudioSource* source = SceneObject::CreateWith<AudioSource>(VOICES[i].clip);
        source->SetClip(clips[i]);
        source->SetLoop(true);
        source->SetPitch(VOICES[i].pitch);
        source->SetVolume(0.5f);
        source->Play();
    }
}

// Milliseconds for the floor over `frames` frames (the best of a few runs).
double FloorMs(const std::vector<std::shared_ptr<const AudioClip>>& clips, size_t frames)
{
    std::vector<float> bus(frames * 2);
    std::vector<int16_t> out(frames * 2);
    double best = 1e9;
    for (int run = 0; run < 20; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        std::fill(bus.begin(), bus.end(), 0.0f);
        for (const auto& clip : clips)
        {
            const std::span<const int16_t> samples = clip->Samples();
            const size_t length = samples.size();
            for (size_t i = 0; i < frames; ++i)
            {
                const float value = samples[i % length];
                bus[i * 2] += value;
                bus[i * 2 + 1] += value;
            }
        }
        for (size_t i = 0; i < bus.size(); ++i)
        {
            out[i] = static_cast<int16_t>(std::clamp(bus[i], -32768.0f, 32767.0f));
        }
        benchmark::DoNotOptimize(out.data());
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Runs the benchmark's iterations, timing `work` alone; `between` (untimed) follows each.
template <class Work, class Between>
double TimedIterations(benchmark::State& state, Work work, Between between)
{
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        between();
        state.ResumeTiming();
    }
    return total;
}

void Report(benchmark::State& state, double totalMs, size_t frames, double floorMs)
{
    const double perIteration = totalMs / static_cast<double>(state.iterations());
    state.counters["x_realtime"] = static_cast<double>(frames) / SECOND * 1000.0 / perIteration;
    state.counters["x_floor"] = perIteration / floorMs;
    state.counters["floor_ms"] = floorMs;
}

void BM_MixOneSecondOnTheDevice(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<AudioDevice> opened = AudioDevice::Open(error);
    if (!opened)
    {
        state.SkipWithError(("no sound device: " + error).c_str());
        return;
    }
    AudioDevice* device = opened.get();
    const auto clips = Clips();
    StartSources(clips);
    AudioOutput::SetBackend(std::move(opened));
    const double total =
        TimedIterations(state, [] { AudioOutput::Mix(SECOND); }, [device] { device->ClearQueue(); });
    Report(state, total, SECOND, FloorMs(clips, SECOND));
    AudioOutput::SetBackend(nullptr);
    Engine::Get().Reset();
}
BENCHMARK(BM_MixOneSecondOnTheDevice)->Unit(benchmark::kMillisecond);

void BM_MixOneSecondRecorded(benchmark::State& state)
{
    const auto clips = Clips();
    StartSources(clips);
    AudioOutput::SetBackend(nullptr);
    const double total = TimedIterations(state, [] { AudioOutput::Mix(SECOND); }, [] {});
    Report(state, total, SECOND, FloorMs(clips, SECOND));
    Engine::Get().Reset();
}
BENCHMARK(BM_MixOneSecondRecorded)->Unit(benchmark::kMillisecond);

void BM_OneFrameRecorded(benchmark::State& state)
{
    const auto clips = Clips();
    StartSources(clips);
    AudioOutput::SetBackend(nullptr);
    const double total = TimedIterations(state, [] { Engine::Get().Step(1.0 / 60.0); }, [] {});
    Report(state, total, FRAME, FloorMs(clips, FRAME));
    Engine::Get().Reset();
}
BENCHMARK(BM_OneFrameRecorded)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
