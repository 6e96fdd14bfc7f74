/*
 * Makes clips whose m_samples views either their own decoded vector or a mapped file, or stays
 * empty for silence. Load resolves the path, looks it up among the loaded clips, then maps the
 * file and locates its samples, decoding only when they cannot be played in place. A failure on
 * the way yields a silent clip instead of null.
 */
#include "platform/AudioClip.h"

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/MappedFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <optional>

namespace Platform
{

namespace
{

std::map<std::string, std::shared_ptr<const AudioClip>>& Loaded()
{
    static std::map<std::string, std::shared_ptr<const AudioClip>> loaded;
    return loaded;
}

// The silent clip is not put in Loaded, so a later Load of the same path tries the file again.
std::shared_ptr<const AudioClip> SilentInstead(const std::string& assetPath, const std::string& why)
{
    Log::Warning("Audio clip " + assetPath + " plays as silence: " + why);
    return std::make_shared<AudioClip>(std::filesystem::path(assetPath).stem().string(), size_t{0});
}

} // namespace

AudioClip::AudioClip(std::string name, PcmSound sound)
    : m_name(std::move(name)), m_channels(sound.channels == 2 ? 2 : 1), m_decoded(std::move(sound.samples))
{
    // Rounds down to whole frames: 7 stereo samples make 3 frames, and the resize drops the
    // seventh.
    m_frames = m_decoded.size() / static_cast<size_t>(m_channels);
    m_decoded.resize(m_frames * static_cast<size_t>(m_channels));
    // Taken after the resize, which could otherwise leave the view with the wrong length or
    // storage.
    m_samples = m_decoded;
}

AudioClip::AudioClip(std::string name, std::shared_ptr<const MappedFile> file, const WavLayout& layout)
    : m_name(std::move(name)), m_channels(layout.channels == 2 ? 2 : 1), m_frames(layout.frames), m_file(std::move(file))
{
    // Goes through m_file because the parameter was moved from and is now null.
    const std::span<const uint8_t> bytes = m_file->Bytes();
    m_samples = std::span<const int16_t>(reinterpret_cast<const int16_t*>(bytes.data() + layout.offset),
                                         m_frames * static_cast<size_t>(m_channels));
}

AudioClip::AudioClip(std::string name, size_t frames) : m_name(std::move(name)), m_frames(frames)
{
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& assetPath)
{
    std::optional<std::filesystem::path> file = Assets::Resolve(assetPath);
    if (!file)
    {
        return SilentInstead(assetPath, "no such file under " + Assets::Root().string());
    }
    // Keyed by the resolved file, so a path with and without its extension share one clip.
    const std::string key = file->string();
    auto found = Loaded().find(key);
    if (found != Loaded().end())
    {
        return found->second;
    }
    // Mapped, not read: the sounds are megabytes, and a session plays few of them.
    std::string error;
    const std::shared_ptr<const MappedFile> mapped = MappedFile::Open(*file, error);
    if (!mapped)
    {
        return SilentInstead(assetPath, "cannot read " + key + " (" + error + ")");
    }
    const std::span<const uint8_t> bytes = mapped->Bytes();
    WavLayout layout;
    if (!WavCodec::Locate(bytes.data(), bytes.size(), layout, error))
    {
        return SilentInstead(assetPath, error);
    }
    std::shared_ptr<const AudioClip> clip;
    // WAV samples are little-endian, and an int16_t must lie at an even address: an offset of 44
    // can be played in place, 45 has to be decoded into a vector.
    if (std::endian::native == std::endian::little && layout.offset % alignof(int16_t) == 0)
    {
        clip = std::make_shared<const AudioClip>(file->stem().string(), mapped, layout);
    }
    else
    {
        PcmSound sound;
        WavCodec::Decode(bytes.data(), bytes.size(), sound, error);
        clip = std::make_shared<const AudioClip>(file->stem().string(), std::move(sound));
    }
    Loaded().emplace(key, clip);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Silent(std::string name, double seconds)
{
    double frames = std::isfinite(seconds) && seconds > 0.0 ? std::round(seconds * SAMPLE_RATE) : 0.0;
    // Limited while still a double, since converting one too large for size_t is undefined. Half a
    // second gives 22050 frames; NaN, infinite or negative lengths have already become 0.
    frames = std::min(frames, static_cast<double>(WavCodec::MAX_FRAMES));
    return std::make_shared<const AudioClip>(std::move(name), static_cast<size_t>(frames));
}

void AudioClip::ClearLoaded()
{
    // Clips still held elsewhere live on through their shared_ptr, so a later Load may make a
    // second clip of the same file.
    Loaded().clear();
}

} // namespace Platform
