// Decodes a 1024 x 1024 picture (PNG and JPEG, each in the form a remote image server sends)
// with the program's decoder, and with the header-only stb_image on the same bytes for
// comparison.
//
//   bench_ImageDecodeBench --benchmark_counters_tabular=true
//
// Times are per picture; "vs_stb" is the program's time over stb_image's, both measured in the
// same run on the same bytes (below 1: faster).

#include "platform/ImageDecoding.h"
#include "platform/Texture.h"

#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr int SIDE = 1024;

// Smooth colour with a little noise: compresses like a photograph or a rendered picture.
const std::vector<uint8_t>& Pixels()
{
    static const std::vector<uint8_t> pixels = []
    {
        std::vector<uint8_t> out(static_cast<size_t>(SIDE) * SIDE * 4);
        uint32_t state = 2463534242u;
        for (int y = 0; y < SIDE; ++y)
        {
            for (int x = 0; x < SIDE; ++x)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                uint8_t* p = &out[(static_cast<size_t>(y) * SIDE + static_cast<size_t>(x)) * 4];
                const int noise = static_cast<int>(state & 7);
                p[0] = static_cast<uint8_t>(128 + 120 * std::sin(x * 0.013) + noise);
                p[1] = static_cast<uint8_t>(128 + 120 * std::cos(y * 0.017) - noise);
                p[2] = static_cast<uint8_t>((x + y) / 8 + noise);
                p[3] = 255;
            }
        }
        return out;
    }();
    return pixels;
}

std::string Encode(bool jpeg)
{
    std::string out;
    auto append = [](void* context, void* data, int size)
    { static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<size_t>(size)); };
    const int written = jpeg ? stbi_write_jpg_to_func(append, &out, SIDE, SIDE, 4, Pixels().data(), 90)
                             : stbi_write_png_to_func(append, &out, SIDE, SIDE, 4, Pixels().data(), SIDE * 4);
    if (written == 0)
    {
        throw std::runtime_error("the benchmark picture could not be encoded");
    }
    return out;
}

void Decode(benchmark::State& state, bool jpeg)
{
    const std::string file = Encode(jpeg);
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
    const auto length = static_cast<int>(file.size());

    const auto oursStart = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        Platform::ImageDecoding::Result result = Platform::ImageDecoding::Decode(file, SIDE, SIDE);
        if (!result)
        {
            state.SkipWithError(result.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.texture->Pixels().data());
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - oursStart).count();

    // The peer, as many times on the same bytes.
    const auto peerStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    const double peer = std::chrono::duration<double>(std::chrono::steady_clock::now() - peerStart).count();

    state.counters["file_kB"] = static_cast<double>(file.size()) / 1024.0;
    state.counters["vs_stb"] = peer > 0.0 ? ours / peer : 0.0;
    state.SetItemsProcessed(state.iterations());
}

void Decode_Png(benchmark::State& state)
{
    Decode(state, false);
}

void Decode_Jpeg(benchmark::State& state)
{
    Decode(state, true);
}

} // namespace

BENCHMARK(Decode_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode_Jpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
