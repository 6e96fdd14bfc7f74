#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Platform
{

// What a video is made of: an MPEG-4 file of an MPEG-4 Part 2 picture stream and, optionally,
// a mono AAC sound track.
struct VideoEncoderDef
{
    // Even sides.
    int width = 360;
    int height = 640;
    int framesPerSecond = 25;
    int frameCount = 75;
    int64_t bitRate = 1'200'000;
    bool withAudio = false;
    int audioSampleRate = 44100;
};

inline VideoEncoderDef DefaultVideoEncoderDef()
{
    return {};
}

// Writes videos for the build's own content and the tests: pictures painted frame by frame,
// sound generated sample by sample.
class VideoEncoder
{
public:
    // Fills rgba (width * height * 4 bytes, top row first) with frame `frame`.
    using Painter = std::function<void(int frame, std::vector<uint8_t>& rgba)>;
    // The sample at `index` (0 onwards, at the def's rate), -1 to 1.
    using Sound = std::function<float(int64_t index)>;

    // Writes the file; false with the reason in error when it cannot.
    static bool Write(const std::filesystem::path& path, const VideoEncoderDef& def, const Painter& painter,
                      const Sound& sound = {}, std::string* error = nullptr);
};

} // namespace Platform
