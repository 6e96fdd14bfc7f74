// Video decoder fuzz target: a downloaded promotion video either fails to open with a reason,
// or gives pictures of the announced, capped size and no more frames than the cap.
#include "platform/VideoDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform::VideoDecoderLimits limits = Platform::DefaultVideoDecoderLimits();
    limits.maxSide = 256;
    limits.maxFrames = 16;
    limits.maxAudioSeconds = 2.0;
    std::string error;
    auto decoder = Platform::VideoDecoder::Open(std::string(reinterpret_cast<const char*>(data), size), limits, &error);
    if (!decoder)
    {
        if (error.empty())
        {
            std::abort(); // a refusal says why
        }
        return 0;
    }
    if (decoder->Width() < 1 || decoder->Height() < 1 || decoder->Width() > limits.maxSide ||
        decoder->Height() > limits.maxSide || decoder->FrameCount() > limits.maxFrames)
    {
        std::abort();
    }
    std::vector<uint8_t> rgba;
    int frames = 0;
    while (decoder->NextFrame(rgba))
    {
        if (rgba.size() != static_cast<size_t>(decoder->Width()) * static_cast<size_t>(decoder->Height()) * 4 ||
            ++frames > limits.maxFrames)
        {
            std::abort();
        }
    }
    if (auto sound = decoder->DecodeAudio())
    {
        if (sound->Frames() > static_cast<size_t>(limits.maxAudioSeconds * 44100.0) + 1 ||
            (sound->channels != 1 && sound->channels != 2))
        {
            std::abort();
        }
    }
    return 0;
}
