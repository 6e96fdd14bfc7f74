#include "platform/RecordingAudioBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Platform
{

size_t RecordingAudioBackend::FramesWanted(double unscaledDelta)
{
    if (!(unscaledDelta > 0.0))
    {
        return 0;
    }
    // The fraction of a frame left over is owed to the next call, so the recording keeps step
    // with the clock over any number of frames; the tolerance absorbs the rounding of loop
    // times such as 1/60 s, which are a whole number of frames.
    m_owed += unscaledDelta * SAMPLE_RATE;
    const double whole = std::floor(m_owed + 1e-6);
    m_owed -= whole;
    return static_cast<size_t>(whole);
}

void RecordingAudioBackend::Submit(const int16_t* samples, size_t frames)
{
    m_frames += frames;
    const size_t count = frames * CHANNELS;
    for (size_t i = 0; i < count; ++i)
    {
        m_peak = std::max(m_peak, std::abs(static_cast<int>(samples[i])));
    }
    const size_t room = m_captureFrames * CHANNELS - std::min(m_captured.size(), m_captureFrames * CHANNELS);
    const size_t kept = std::min(room, count);
    m_captured.insert(m_captured.end(), samples, samples + kept);
}

void RecordingAudioBackend::OnEvent(const AudioEvent& event)
{
    m_events.push_back(event);
    while (m_events.size() > MAX_EVENTS)
    {
        m_events.pop_front();
    }
}

void RecordingAudioBackend::OnReset()
{
    m_owed = 0.0;
    m_frames = 0;
    m_peak = 0;
    m_captureFrames = 0;
    m_captured.clear();
    m_events.clear();
}

std::vector<AudioEvent> RecordingAudioBackend::EventsOf(AudioEventType type, const std::string& clip) const
{
    std::vector<AudioEvent> found;
    for (const AudioEvent& event : m_events)
    {
        if (event.type == type && (clip.empty() || event.clip == clip))
        {
            found.push_back(event);
        }
    }
    return found;
}

void RecordingAudioBackend::Capture(size_t maxFrames)
{
    m_captureFrames = maxFrames;
    m_captured.clear();
    m_captured.reserve(maxFrames * CHANNELS);
}

} // namespace Platform
