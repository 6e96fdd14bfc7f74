#pragma once

#include "platform/WavCodec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Platform
{

// A sound the mixer plays: 16-bit samples at 44 100 Hz, mono or stereo (interleaved), shared
// read-only by every source that plays it. A clip may hold no samples at all: it is then
// silence of its length.
class MappedFile;

class AudioClip
{
public:
    static constexpr int SAMPLE_RATE = WavCodec::SAMPLE_RATE;

    AudioClip(std::string name, PcmSound sound);
    // Silence of `frames` sample frames.
    AudioClip(std::string name, size_t frames);
    // The samples of a mapped WAV file at `layout`, played where they lie; the clip keeps the
    // mapping. Only where the file's byte order and the samples' alignment are the machine's.
    AudioClip(std::string name, std::shared_ptr<const MappedFile> file, const WavLayout& layout);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The packaged WAV file at the assets path ("Audio/BGM", the extension may be left out),
    // named after the file. Never null: a file that is missing or does not decode gives a
    // silent clip of length 0, with one log line saying why. Loaded files are kept, so a
    // second load of the same file answers the same clip. The file is mapped, not read: only
    // its header is read at load, and its samples as they are first played.
    static std::shared_ptr<const AudioClip> Load(const std::string& assetPath);
    // Silence lasting `seconds` (at most WavCodec::MAX_FRAMES); costs no sample memory.
    static std::shared_ptr<const AudioClip> Silent(std::string name, double seconds);
    // Forgets the loaded files (the next Load reads them again).
    static void ClearLoaded();

    const std::string& Name() const { return m_name; }
    int Channels() const { return m_channels; }
    size_t Frames() const { return m_frames; }
    // Seconds.
    float Length() const { return static_cast<float>(static_cast<double>(m_frames) / SAMPLE_RATE); }
    // Interleaved samples; empty for a silent clip.
    std::span<const int16_t> Samples() const { return m_samples; }
    bool IsSilent() const { return m_samples.empty(); }

private:
    std::string m_name;
    int m_channels = 1;
    size_t m_frames = 0;
    // Either decoded here or in a mapped file kept alive by m_file.
    std::vector<int16_t> m_decoded;
    std::shared_ptr<const MappedFile> m_file;
    std::span<const int16_t> m_samples;
};

} // namespace Platform
