// Decoding a 1 MB asset bundle (its gzip member, JSON, four noisy 256 x 256 PNG pictures and a
// postcard of 200 nodes) and building its object, against the floor of the same file's bare
// work: inflating it and decoding its four pictures.
//   bench_AssetBundleBench --benchmark_counters_tabular=true
#include "platform/AssetBundle.h"
#include "platform/AssetBundleWriter.h"
#include "platform/Base64.h"
#include "platform/Engine.h"
#include "platform/GZip.h"
#include "platform/ImageDecoding.h"
#include "platform/ImageEncoding.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

constexpr int PICTURES = 4;

// The bundle together with the very PNG bytes that went into it, so the floor decodes the same
// pictures as the bundle does.
struct Sample
{
    std::string file;
    std::vector<std::string> pngs;
};

// Built once, on the first call, and then shared by reference, so repeated runs of the benchmark
// neither rebuild nor time it. The fixed seed keeps the content the same from run to run.
const Sample& OneMegabyte()
{
    static const Sample sample = [] {
        Sample made;
        AssetBundleWriter writer;
        Random random(7);
        for (int p = 0; p < PICTURES; ++p)
        {
            Texture2D picture(256, 256);
            for (int y = 0; y < 256; ++y)
            {
                for (int x = 0; x < 256; ++x)
                {
                    // Random colours leave PNG little to compress: each picture carries 256 x 256
                    // x 3 = 196,608 bytes of noise, which is what gives the file its size. Alpha
                    // stays at 255.
                    picture.SetPixel(x, y, {static_cast<uint8_t>(random.Range(0, 256)), static_cast<uint8_t>(random.Range(0, 256)),
                                            static_cast<uint8_t>(random.Range(0, 256)), 255});
                }
            }
            const std::vector<uint8_t> png = ImageEncoding::EncodePng(picture);
            made.pngs.emplace_back(png.begin(), png.end());
            writer.AddImageFile("picture" + std::to_string(p), made.pngs.back());
        }
        std::string children;
        // 199 children and their root make the 200 nodes.
        for (int i = 0; i < 199; ++i)
        {
            // The kinds take turns: 0 is a text, 1 an image, 2 a button. Images fall on i = 1, 4,
            // 7, 10 and so on, which gives picture1, picture0, picture3 and picture2, so all four
            // are used.
            const std::string kind = i % 3 == 0 ? R"("kind": "text", "text": "Line )" + std::to_string(i) + "\""
                                     : i % 3 == 1 ? R"("kind": "image", "image": "picture)" + std::to_string(i % PICTURES) + "\""
                                                  : R"("kind": "button", "id": "B)" + std::to_string(i) + "\"";
            // Places the nodes in rows of 20, 30 apart across and 40 apart down: i = 45 lands at
            // [150, 80]. Every node but the first is preceded by the comma that the JSON list
            // needs.
            children += std::string(i == 0 ? "" : ",") + "{" + kind + R"(, "position": [)" + std::to_string(i % 20 * 30) +
                        ", " + std::to_string(i / 20 * 40) + R"(], "size": [28, 36]})";
        }
        writer.AddObject("Main", R"({"kind": "image", "image": "picture0", "size": [600, 800],
          "tag": {"component": "Postcard", "asset_type": "DEFAULT"}, "children": [)" + children + "]}");
        made.file = writer.File();
        return made;
    }();
    return sample;
}

// Bundle and floor are timed by hand in turn within each iteration, so both meet the same machine
// conditions. The benchmark's own time column covers both of them plus the unloading; the separate
// figures are in the counters.
void BM_DecodeAndBuildBundle(benchmark::State& state)
{
    const Sample& sample = OneMegabyte();
    Engine::Get().Reset();
    double bundleSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        AssetBundle::DecodeResult decoded = AssetBundle::Decode(sample.file);
        AssetBundle::Asset main = decoded.bundle->LoadAsset("");
        benchmark::DoNotOptimize(main.object);
        bundleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Unloading and the frame after it fall between the two timed stretches and count towards
        // neither.
        decoded.bundle->Unload();
        Engine::Get().Step(1.0 / 60.0);

        start = std::chrono::steady_clock::now();
        // The inflated text is not parsed. The pictures below come from the sample instead, which
        // keeps JSON and object building out of the floor.
        auto inflated = GZip::Decompress(sample.file);
        benchmark::DoNotOptimize(inflated);
        for (const std::string& png : sample.pngs)
        {
            ImageDecoding::Result picture = ImageDecoding::Decode(png);
            benchmark::DoNotOptimize(picture.texture);
        }
        floorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["file_kb"] = static_cast<double>(sample.file.size()) / 1024.0;
    state.counters["bundle_ms"] = iterations > 0 ? 1000.0 * bundleSeconds / iterations : 0.0;
    state.counters["floor_ms"] = iterations > 0 ? 1000.0 * floorSeconds / iterations : 0.0;
    // The ratio is taken from the two sums, since the iteration count would cancel out of the
    // means.
    state.counters["bundle_over_floor"] = floorSeconds > 0.0 ? bundleSeconds / floorSeconds : 0.0;
    Engine::Get().Reset();
}
BENCHMARK(BM_DecodeAndBuildBundle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
