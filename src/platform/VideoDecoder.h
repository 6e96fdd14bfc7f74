#pragma once

#include "platform/WavCodec.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform
{

// Bounds on what a video file may make the decoder hold.
struct VideoDecoderLimits
{
    // Larger files are refused unread.
    uint64_t maxFileBytes = 64ull * 1024 * 1024;
    // Pictures are scaled down (keeping their shape) so that neither side exceeds this.
    int maxSide = 1280;
    // Frames past this count are not decoded: the video ends there.
    int maxFrames = 3600;
    // The audio track is cut after this many seconds.
    double maxAudioSeconds = 120.0;
};

inline VideoDecoderLimits DefaultVideoDecoderLimits()
{
    return {};
}

// Decodes a video file held in memory: its first video stream frame by frame into RGBA pixels
// (bottom row first, as textures store them) and its first audio stream whole into 16-bit PCM
// at 44 100 Hz. Open answers null (with the reason) for bytes that hold no decodable video
// stream, or whose first frame does not decode; a later damaged frame ends the video there.
class VideoDecoder
{
public:
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    static std::unique_ptr<VideoDecoder> Open(std::string bytes, const VideoDecoderLimits& limits = DefaultVideoDecoderLimits(),
                                              std::string* error = nullptr);

    // The size of the decoded pictures (after the cap).
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Frames per second (25 when the file does not say).
    double FrameRate() const { return m_frameRate; }
    // The frame count the file announces, capped; 0 when unknown.
    int FrameCount() const { return m_frameCount; }
    bool HasAudio() const { return m_hasAudio; }

    // The next frame's pixels into rgba (Width * Height * 4 bytes); false at the end of the
    // stream, at the frame cap or on a frame that does not decode.
    bool NextFrame(std::vector<uint8_t>& rgba);
    // Frames handed out so far.
    int FramesDecoded() const { return m_framesDecoded; }

    // The whole audio track, or nothing without one (or when it does not decode).
    std::optional<PcmSound> DecodeAudio();

private:
    struct Stream;
    VideoDecoder() = default;

    std::shared_ptr<const std::string> m_bytes;
    VideoDecoderLimits m_limits;
    std::unique_ptr<Stream> m_video;
    int m_width = 0;
    int m_height = 0;
    double m_frameRate = 25.0;
    int m_frameCount = 0;
    int m_framesDecoded = 0;
    bool m_hasAudio = false;
    bool m_ended = false;
    // The first frame, decoded by Open to prove the stream, handed out by the first NextFrame.
    std::vector<uint8_t> m_firstFrame;
    std::vector<uint8_t> m_scaled;
    bool m_firstFramePending = false;
};

} // namespace Platform
