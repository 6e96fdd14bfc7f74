// Promotion video playback: decoding one second of a 720p video (720 x 1280, 25 frames a second,
// painted and encoded here), and the per-frame cost of the start screen's ambient tile playing
// its video headless, each against a floor measured in the same run:
//
//   bench_VideoBench --benchmark_counters_tabular=true
//
// "vs_realtime" is the decode time of one second of video over one second (below 1: faster than
// it plays). "vs_empty" is a frame of the engine with the tile playing over a frame of the same
// engine with the tile's object but no video (the peer), both 60 frames a second.

#include "ads/CrossPromotion.h"
#include "ads/CrossPromotionCache.h"
#include "ads/CrossPromotionManager.h"
#include "backend/objects/ServerObjectBase.h"
#include "core/JSON.h"
#include "platform/App.h"
#include "platform/AtomicFile.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/VideoDecoder.h"
#include "platform/VideoEncoder.h"
#include "platform/VideoPlayer.h"
#include "platform/ui/Image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Measures two costs of promotion video and reports each as counters beside a floor. One benchmark
// decodes a clip held in memory; the other steps an engine holding a promotion tile, once with a
// video and once without. Both keep their files in one temporary folder, and the inputs are
// encoded here before timing starts. The tile's setup replaces shared engine, app and manager
// state, so each measurement must finish before the next tile is built.
constexpr int FPS = 25;

const std::filesystem::path& Folder()
{
    // Made on the first call and kept for the process. An existing folder is accepted, so files of
    // an earlier run may still be in it; a folder that can't be created throws.
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "zorblit-video-bench";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// A moving gradient with a ball, as the promotions look.
const std::string& Video720p()
{
    // Painting and encoding run once, on the first call, which the benchmark makes ahead of its
    // timed loop.
    static const std::string bytes = [] {
        const std::filesystem::path path = Folder() / "sample720.mp4";
        Platform::VideoEncoderDef def = Platform::DefaultVideoEncoderDef();
        def.width = 720;
        def.height = 1280;
        // 50 frames, twice what the benchmark decodes, so its 25 frames end well before the clip
        // does.
        def.frameCount = 2 * FPS;
        def.bitRate = 2'500'000;
        Platform::VideoEncoder::Write(path, def, [](int frame, std::vector<uint8_t>& rgba) {
            for (int y = 0; y < 1280; ++y)
            {
                for (int x = 0; x < 720; ++x)
                {
                    // Rows run one after another at four bytes a pixel: x 10, y 2 starts at byte
                    // (2 * 720 + 10) * 4 = 5800.
                    uint8_t* p = &rgba[(static_cast<size_t>(y) * 720 + static_cast<size_t>(x)) * 4];
                    // The ball's centre starts at (360, 940) on frame 0 and swings 200 pixels
                    // sideways and 300 up and down about the middle. With its radius of 90 it
                    // stays inside the picture.
                    const int dx = x - 360 - static_cast<int>(200 * std::sin(frame * 0.2));
                    const int dy = y - 640 - static_cast<int>(300 * std::cos(frame * 0.13));
                    const bool ball = dx * dx + dy * dy < 90 * 90;
                    // Red wraps at 256 and slides four pixels left each frame. Green peaks at 1279
                    // / 6 = 213 and blue at 120 + 49 = 169, so neither overflows its byte.
                    p[0] = ball ? 250 : static_cast<uint8_t>((x + frame * 4) & 255);
                    p[1] = ball ? 250 : static_cast<uint8_t>(y / 6);
                    p[2] = ball ? 250 : static_cast<uint8_t>(120 + frame);
                    p[3] = 255;
                }
            }
        });
        // Held in memory so that decoding is timed without reading the disk.
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void BM_DecodeOneSecond720p(benchmark::State& state)
{
    const std::string& bytes = Video720p();
    std::vector<uint8_t> rgba;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // A new decoder for each iteration starts again at the first frame, and the cost of
        // opening it counts in the time.
        auto decoder = Platform::VideoDecoder::Open(bytes);
        for (int frame = 0; frame < FPS && decoder && decoder->NextFrame(rgba); ++frame)
        {
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(rgba.data());
    }
    // The mean over the iterations: 0.04 s gives 40 ms per video second and a vs_realtime of 0.04.
    const double perSecondOfVideo = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_video_second"] = perSecondOfVideo * 1000.0;
    state.counters["vs_realtime"] = perSecondOfVideo / 1.0;
}
BENCHMARK(BM_DecodeOneSecond720p)->Unit(benchmark::kMillisecond)->Iterations(5);

// The tile's player over a location of one cached video, looping for ever.
CrossPromotion* AmbientTile(bool withVideo)
{
    // Treat a player returned by an earlier call as invalid from here on.
    Platform::Engine::Get().Reset();
    // Comes before the cache's path calls below, which are given no folder of their own.
    Platform::App::SetDataPath(Folder());
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    const std::string address = "https://cdn.zorblit.example/promo/ambient.mp4";
    Platform::VideoEncoderDef def = Platform::DefaultVideoEncoderDef();
    def.width = 240;
    def.height = 240;
    def.frameCount = 3 * FPS;
    // Written for the peer too, so that both variants have the same files on disk and differ only
    // in the ad document.
    Platform::VideoEncoder::Write(CrossPromotionCache::ComposeVideoPath(address, "mp4"), def,
                                  [](int frame, std::vector<uint8_t>& rgba) {
                                      for (size_t i = 0; i < rgba.size(); i += 4)
                                      {
                                          // A row is 240 * 4 = 960 bytes, so i / 960 is the row:
                                          // byte 1920 lies in row 2. The cast wraps sums above
                                          // 255.
                                          rgba[i] = static_cast<uint8_t>(i / 960 + frame);
                                          rgba[i + 1] = 120;
                                          rgba[i + 2] = static_cast<uint8_t>(frame * 3);
                                          rgba[i + 3] = 255;
                                      }
                                  });
    // The entry must repeat the address and extension used for the video's path above.
    Platform::AtomicFile::Write(CrossPromotionCache::ListFilePath(),
                                CrossPromotionCache::EncodeList({{address, 4102444800, "mp4"}}));

    JsonTable ad;
    ad.Set("object_id", JsonValue("ambient_ad"));
    ad.Set("video_url", JsonValue(withVideo ? address : std::string()));
    ad.Set("loop_count", JsonValue(-1));
    ad.Set("status", JsonValue(std::string(withVideo ? "active" : "empty")));
    ad.Set("timer_ms", JsonValue(100000));
    auto adDocument = Grovik::MakeServerObject<GrovikObjects::CrossPromotionAd>();
    adDocument->ParseResponse(ad, true);
    JsonTable info;
    info.Set("object_id", JsonValue("ambient"));
    info.Set("name", JsonValue("Ambient"));
    info.Set("show_ads", JsonValue(true));
    info.Set("mute", JsonValue(true));
    auto infoDocument = Grovik::MakeServerObject<GrovikObjects::CrossPromotionLocationInfo>();
    infoDocument->ParseResponse(info, true);
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    Grovik::CrossPromotionManager::ResetForTesting(5);
    // The same "Ambient" key is used to fetch the settings and to initialise the player below; the
    // three must match.
    manager->AddLocation("Ambient", infoDocument, adDocument);
    // Has to follow the writing of the list file above.
    manager->Cache().LoadListFromDisk();
    manager->GetLocationSettings("Ambient")->Init();

    Platform::SceneObject* tile = Platform::SceneObject::Create("Tile");
    Platform::SceneObject* container = Platform::SceneObject::Create("Container", tile);
    auto* player = tile->AddComponent<CrossPromotion>();
    // The image sits on the child container, and both are handed over before the player is
    // initialised and told to play.
    player->SetImage(container->AddComponent<Platform::Image>());
    player->SetVisualContainer(container);
    player->Initialize("Ambient", std::nullopt);
    player->PlayAd(nullptr, nullptr, true);
    return player;
}

double FrameSeconds(benchmark::State& state, bool withVideo)
{
    CrossPromotion* player = AmbientTile(withVideo);
    Platform::Engine& engine = Platform::Engine::Get();
    // Ten untimed frames let playback begin, so start-up work stays out of the average.
    for (int i = 0; i < 10; ++i)
    {
        engine.Step(1.0 / 60.0);
    }
    // Without this check, a tile that failed to play would be reported as a cheap video.
    if (withVideo && (player->Player() == nullptr || !player->Player()->IsPlaying()))
    {
        state.SkipWithError("the tile's video does not play");
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine.Step(1.0 / 60.0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds / static_cast<double>(state.iterations());
}

void BM_AmbientTileFrame(benchmark::State& state)
{
    const double playing = FrameSeconds(state, true);
    state.counters["us_per_frame"] = playing * 1e6;
    // Zero means not measured yet; later runs in the same process reuse the first figure.
    static double s_empty = 0.0;
    if (s_empty == 0.0)
    {
        // The peer: the same engine and tile, showing a gap instead of the video.
        AmbientTile(false);
        Platform::Engine& engine = Platform::Engine::Get();
        // As many frames as the benchmark's own iterations. A plain loop is needed because the
        // state's loop has already been used up by the playing tile.
        const int frames = 600;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
        {
            engine.Step(1.0 / 60.0);
        }
        s_empty = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
    }
    state.counters["us_per_frame_empty"] = s_empty * 1e6;
    // 300 us playing over 100 us empty gives 3.
    state.counters["vs_empty"] = playing / s_empty;
}
// 600 steps are ten seconds of engine time, over three lengths of the three-second clip.
BENCHMARK(BM_AmbientTileFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace

// Expands to main, so it must stay outside the namespace.
BENCHMARK_MAIN();
