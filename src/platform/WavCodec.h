#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform
{

// Sound as 16-bit PCM samples: interleaved when there are two channels.
struct PcmSound
{
    int channels = 1;
    int sampleRate = 44100;
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Where a WAV file's samples are: `frames` sample frames of `channels` interleaved 16-bit
// little-endian samples, `offset` bytes into the file.
struct WavLayout
{
    int channels = 1;
    size_t offset = 0;
    size_t frames = 0;
};

// Reads and writes WAV files of 16-bit PCM, mono or stereo, at 44 100 Hz: the one format the
// mixer plays.
class WavCodec
{
public:
    static constexpr int SAMPLE_RATE = 44100;
    // The longest sound a file may hold (ten minutes of stereo), checked before any sample
    // memory is taken.
    static constexpr size_t MAX_FRAMES = static_cast<size_t>(SAMPLE_RATE) * 600;

    // Decodes the bytes of a whole file. Fails, with the reason in error and out left empty,
    // on bytes that are no RIFF/WAVE file, on a missing or short "fmt " or "data" chunk, on a
    // chunk running past the end of the bytes (a truncated file), on any other encoding,
    // channel count or sample rate, and on sounds longer than MAX_FRAMES. Chunks other than
    // "fmt " and "data" are skipped.
    static bool Decode(const uint8_t* data, size_t size, PcmSound& out, std::string& error);
    // Checks a whole file as Decode does and answers where its samples are, without reading
    // them (so the samples of a mapped file can be played in place).
    static bool Locate(const uint8_t* data, size_t size, WavLayout& out, std::string& error);
    static bool Decode(const std::vector<uint8_t>& bytes, PcmSound& out, std::string& error);

    // The bytes of a canonical file (RIFF header, "fmt " and "data" chunks) holding the sound.
    static std::vector<uint8_t> Encode(const PcmSound& sound);
};

} // namespace Platform
