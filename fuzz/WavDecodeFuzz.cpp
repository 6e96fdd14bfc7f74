// WAV decoder fuzz target: outside bytes either fail cleanly, with a reason and no sound, or
// give a sound of the kind the mixer plays, which survives writing and reading again.
#include "platform/WavCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform::PcmSound sound;
    std::string error;
    if (!Platform::WavCodec::Decode(data, size, sound, error))
    {
        if (error.empty() || !sound.samples.empty())
        {
            std::abort(); // a failure says why and leaves nothing behind
        }
        return 0;
    }
    if ((sound.channels != 1 && sound.channels != 2) || sound.sampleRate != Platform::WavCodec::SAMPLE_RATE
        || sound.Frames() > Platform::WavCodec::MAX_FRAMES
        || sound.samples.size() != sound.Frames() * static_cast<size_t>(sound.channels))
    {
        std::abort();
    }
    Platform::PcmSound again;
    if (!Platform::WavCodec::Decode(Platform::WavCodec::Encode(sound), again, error) || again.samples != sound.samples
        || again.channels != sound.channels)
    {
        std::abort();
    }
    return 0;
}
