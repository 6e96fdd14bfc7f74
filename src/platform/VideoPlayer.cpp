/*
 * Plays a video file into a texture, driven by OnFrame. Prepare, and Play on an unprepared player,
 * only set flags; the next OnFrame lets Open read the file, show the first picture and hand the
 * sound track to the audio source. Later calls let ShowNextFrame catch up with the real clock,
 * counted from m_playStart. Stop drops the decoder, so a new start goes through Open again.
 */
#include "platform/VideoPlayer.h"

#include "platform/AudioClip.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/Texture.h"
#include "platform/Time.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Platform
{

namespace
{

std::filesystem::path PathOfUrl(const std::string& url)
{
    constexpr std::string_view FILE_SCHEME = "file://";
    if (url.rfind(FILE_SCHEME, 0) == 0)
    {
        return url.substr(FILE_SCHEME.size());
    }
    return url;
}

} // namespace

void VideoPlayer::SetUrl(const std::string& url)
{
    if (url != m_url)
    {
        Stop();
    }
    m_url = url;
}

// The flag is read when the file is opened, so a change during playback waits for the next
// preparation.
void VideoPlayer::EnableAudioTrack(int track, bool enabled)
{
    if (track == 0)
    {
        m_audioTrackEnabled = enabled;
    }
}

void VideoPlayer::SetTargetAudioSource(int track, AudioSource* source)
{
    if (track == 0)
    {
        m_audioSource = Ref<AudioSource>(source);
        // Brings the new source to the current mute state, which sets its volume to 0 or 1.
        SetAudioMute(m_muted);
    }
}

void VideoPlayer::SetAudioMute(bool muted)
{
    m_muted = muted;
    if (AudioSource* source = m_audioSource.Get())
    {
        source->SetVolume(muted ? 0.0f : 1.0f);
    }
}

void VideoPlayer::Prepare()
{
    if (m_prepared || m_preparePending)
    {
        return;
    }
    m_failed = false;
    m_preparePending = true;
}

void VideoPlayer::Play()
{
    if (m_prepared)
    {
        m_playing = true;
        m_playStart = Time::RealtimeSinceStartup();
        return;
    }
    // Plays as soon as the file is open.
    m_playPending = true;
    Prepare();
}

void VideoPlayer::Stop()
{
    m_playing = false;
    m_playPending = false;
    m_preparePending = false;
    m_prepared = false;
    // Only the decoder goes; the texture is kept, so an image showing it still has the last
    // picture.
    m_decoder.reset();
    m_frame = 0;
    if (AudioSource* source = m_audioSource.Get())
    {
        source->Stop();
    }
}

void VideoPlayer::OnCreate()
{
    if (m_playOnAwake && !m_url.empty())
    {
        Play();
    }
}

void VideoPlayer::OnDisable()
{
    Stop();
}

void VideoPlayer::Open()
{
    m_preparePending = false;
    const std::filesystem::path path = PathOfUrl(m_url);
    std::error_code error;
    // The error_code form reports a missing file without throwing, and the size is known before
    // any content is read.
    const uintmax_t size = std::filesystem::file_size(path, error);
    std::string reason;
    if (error)
    {
        reason = "no such file";
    }
    else if (size > m_limits.maxFileBytes)
    {
        reason = "file too large";
    }
    else
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_decoder = VideoDecoder::Open(std::move(bytes), m_limits, &reason);
    }
    if (!m_decoder)
    {
        m_failed = true;
        m_playPending = false;
        Log::Warning("Video " + m_url + " does not play: " + reason);
        return;
    }
    // A texture of the right size is reused, so whoever already holds it sees the new video too.
    if (!m_texture || m_texture->Width() != m_decoder->Width() || m_texture->Height() != m_decoder->Height())
    {
        m_texture = std::make_shared<Texture2D>(m_decoder->Width(), m_decoder->Height());
    }
    m_frame = 0;
    m_frameCount = static_cast<uint64_t>(m_decoder->FrameCount());
    if (m_decoder->NextFrame(m_pixels))
    {
        m_texture->SetPixelData(m_pixels);
        m_texture->Apply();
    }
    m_hasAudio = false;
    AudioSource* source = m_audioSource.Get();
    if (m_audioMode == VideoAudioOutputMode::AudioSource && m_audioTrackEnabled && source != nullptr)
    {
        std::optional<PcmSound> sound = m_decoder->DecodeAudio();
        m_hasAudio = sound.has_value();
        source->SetClip(m_hasAudio ? std::make_shared<AudioClip>(m_url, std::move(*sound)) : nullptr);
        SetAudioMute(m_muted);
    }
    m_prepared = true;
    if (m_playPending)
    {
        m_playPending = false;
        m_playing = true;
        m_playStart = Time::RealtimeSinceStartup();
    }
}

void VideoPlayer::ShowNextFrame()
{
    const double elapsed = Time::RealtimeSinceStartup() - m_playStart;
    const double fps = m_decoder->FrameRate();
    const auto due = static_cast<int64_t>(std::floor(elapsed * fps));
    bool changed = false;
    while (m_frame < due && (m_frameCount == 0 || static_cast<uint64_t>(m_frame + 1) < m_frameCount))
    {
        if (!m_decoder->NextFrame(m_pixels))
        {
            // The file ends earlier than it said (or did not say): its length is what played.
            m_frameCount = static_cast<uint64_t>(m_frame + 1);
            break;
        }
        ++m_frame;
        changed = true;
    }
    if (changed)
    {
        m_texture->SetPixelData(m_pixels);
        m_texture->Apply();
    }
    // The last picture keeps its full time: 75 frames at 25 per second end at 3.0 s, though frame
    // 74 is due from 2.96 s. With an unknown count (0) playback goes on until NextFrame fails and
    // the count is set above.
    if (m_frameCount > 0 && elapsed * fps >= static_cast<double>(m_frameCount))
    {
        m_playing = false;
    }
}

void VideoPlayer::OnFrame()
{
    if (m_preparePending)
    {
        // Opened in the frame loop, never inside Prepare, so a caller never sees it prepared at once.
        Open();
        return;
    }
    if (m_playing && m_decoder)
    {
        ShowNextFrame();
    }
}

} // namespace Platform
