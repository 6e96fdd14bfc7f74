#pragma once

#include "platform/Component.h"
#include "platform/VideoDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{

class AudioSource;
class Texture2D;

enum class VideoAudioOutputMode
{
    None,
    AudioSource,
};

// Plays a video file into a texture (the output texture) that an image shows; headless, tests
// read the same texture.
//
//   - SetUrl names the file ("file://" + path, or a plain path). Prepare starts opening it:
//     the file is read and its first picture decoded at the next frame, never inside Prepare,
//     so IsPrepared turns true at the earliest one frame later. A file that is missing, too
//     large or does not decode never becomes prepared (HasFailed tells so; the reason is logged).
//   - Play (after or before preparation is done) shows the frames following the real clock
//     from the frame it is prepared on; the playback ends (IsPlaying false) after the last
//     frame has had its time. Stop ends it at once, drops the preparation (Prepare again to
//     play again) and stops the audio source; so does disabling the player.
//   - Audio: with output mode AudioSource, track 0 enabled and a target source, a file with an
//     audio track gets it as the source's clip at preparation; the caller starts the source.
//     A file without one leaves the source silent. SetAudioMute holds the mute flag of the
//     output (the source plays at volume 0 while it is set), with or without a track.
//   - Without play on awake (the default) nothing plays until Play.
// Decoded sizes and lengths are bounded by the limits (see VideoDecoderLimits).
class VideoPlayer : public Component
{
public:
    void SetUrl(const std::string& url);
    const std::string& Url() const { return m_url; }
    void SetPlayOnAwake(bool playOnAwake) { m_playOnAwake = playOnAwake; }
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetLimits(const VideoDecoderLimits& limits) { m_limits = limits; }

    void SetAudioOutputMode(VideoAudioOutputMode mode) { m_audioMode = mode; }
    VideoAudioOutputMode AudioOutputMode() const { return m_audioMode; }
    void EnableAudioTrack(int track, bool enabled);
    bool IsAudioTrackEnabled(int track) const { return track == 0 && m_audioTrackEnabled; }
    void SetTargetAudioSource(int track, AudioSource* source);
    AudioSource* TargetAudioSource() const { return m_audioSource.Get(); }
    void SetAudioMute(bool muted);
    bool AudioMuted() const { return m_muted; }
    // The file held an audio track that now is the source's clip.
    bool HasAudio() const { return m_hasAudio; }

    void Prepare();
    bool IsPrepared() const { return m_prepared; }
    bool HasFailed() const { return m_failed; }
    void Play();
    void Stop();
    bool IsPlaying() const { return m_playing; }

    // The frame shown now (0 before the first), and the frame count (the file's, or the frames
    // decoded once the end was reached when the file does not say).
    int64_t Frame() const { return m_frame; }
    uint64_t FrameCount() const { return m_frameCount; }
    double FrameRate() const { return m_decoder ? m_decoder->FrameRate() : 0.0; }
    // Null until prepared.
    const std::shared_ptr<Texture2D>& Texture() const { return m_texture; }

    void OnCreate() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    void Open();
    void ShowNextFrame();

    std::string m_url;
    bool m_playOnAwake = false;
    VideoDecoderLimits m_limits;
    VideoAudioOutputMode m_audioMode = VideoAudioOutputMode::None;
    bool m_audioTrackEnabled = false;
    Ref<AudioSource> m_audioSource;
    bool m_muted = false;
    bool m_hasAudio = false;

    std::unique_ptr<VideoDecoder> m_decoder;
    std::shared_ptr<Texture2D> m_texture;
    std::vector<uint8_t> m_pixels;
    bool m_preparePending = false;
    bool m_prepared = false;
    bool m_failed = false;
    bool m_playing = false;
    bool m_playPending = false;
    double m_playStart = 0.0;
    int64_t m_frame = 0;
    uint64_t m_frameCount = 0;
};

} // namespace Platform
