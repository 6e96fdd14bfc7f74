#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform
{

enum class AudioEventType
{
    Start,   // a source's main clip began to sound (after its delay)
    OneShot, // a one-shot began to sound on top of a source
    End,     // a clip (main or one-shot) played to its end
    Stop,    // a source was stopped, or its main clip replaced, while sounding
    Pause,
    Unpause,
    Gain,    // the effective gain of a sounding clip changed (volume, snapshot, listener)
};

const char* AudioEventTypeName(AudioEventType type);

// One thing a source did, at the output's sample clock.
struct AudioEvent
{
    AudioEventType type = AudioEventType::Start;
    // The output frame (at 44 100 Hz since the output started) and the same in seconds.
    uint64_t frame = 0;
    double time = 0.0;
    // The source's object (id and name; 0 and empty once the object is gone).
    int sourceId = 0;
    std::string source;
    // The mixer group the source is routed to; empty when it goes straight to the listener.
    std::string group;
    std::string clip;
    // The clip's volume times its group's gain times the listener volume.
    float gain = 0.0f;
};

// Where the output's mixed sound goes: a sound device, or a recording. The output (AudioOutput)
// asks it once per frame how many frames to mix and hands it the result; the stream is
// stereo, 16-bit, at 44 100 Hz.
class AudioBackend
{
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr int CHANNELS = 2;

    virtual ~AudioBackend() = default;

    virtual std::string Description() const = 0;
    // How many frames the output should mix now; unscaledDelta is the frame's loop time.
    virtual size_t FramesWanted(double unscaledDelta) = 0;
    // Frames just mixed: `frames` interleaved left/right pairs.
    virtual void Submit(const int16_t* samples, size_t frames) = 0;
    // Every event of the sources, in order, once it has happened.
    virtual void OnEvent(const AudioEvent& event) { (void)event; }
    // The scene was reset (a new test): the output's clock is back at 0.
    virtual void OnReset() {}
};

} // namespace Platform
