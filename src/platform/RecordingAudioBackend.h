#pragma once

#include "platform/AudioBackend.h"

#include <deque>
#include <vector>

namespace Platform
{

// The backend of headless runs and tests: it hears nothing, mixes as much sound as the loop's
// clock advanced (one frame of 1/60 s is 735 sample frames), and keeps a timeline of what every
// source played, when and at which gain (the most recent MAX_EVENTS events). On request it
// also keeps the mixed samples themselves.
class RecordingAudioBackend : public AudioBackend
{
public:
    static constexpr size_t MAX_EVENTS = 4096;

    std::string Description() const override { return "recording (no sound device)"; }
    size_t FramesWanted(double unscaledDelta) override;
    void Submit(const int16_t* samples, size_t frames) override;
    void OnEvent(const AudioEvent& event) override;
    void OnReset() override;

    // Oldest first.
    const std::deque<AudioEvent>& Events() const { return m_events; }
    // Events of that type (of that clip, unless clip is empty).
    std::vector<AudioEvent> EventsOf(AudioEventType type, const std::string& clip = {}) const;
    void ClearEvents() { m_events.clear(); }

    uint64_t FramesRecorded() const { return m_frames; }
    // The largest sample magnitude mixed since the last ClearPeak.
    int Peak() const { return m_peak; }
    void ClearPeak() { m_peak = 0; }

    // Keeps the next maxFrames frames mixed (interleaved stereo), dropping what was kept.
    void Capture(size_t maxFrames);
    const std::vector<int16_t>& Captured() const { return m_captured; }

private:
    double m_owed = 0.0;
    uint64_t m_frames = 0;
    int m_peak = 0;
    size_t m_captureFrames = 0;
    std::vector<int16_t> m_captured;
    std::deque<AudioEvent> m_events;
};

} // namespace Platform
