#pragma once

#include "platform/AudioBackend.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Platform
{

class AudioSource;
class RecordingAudioBackend;
struct AudioVoice;

// The one output every audio source mixes into: the sample clock, the global listener volume
// and the backend the mixed sound goes to (a RecordingAudioBackend unless another is
// installed, e.g. the sound device of the window).
//
// Once per frame, among the loop's frame systems, the output asks the backend how many frames
// to mix (the recording: as much as the loop's clock advanced; a device: enough to keep its
// queue filled), mixes them from every source and hands them over. Nothing is mixed while the
// application is paused, so sources hold their place. The clock counts frames mixed, so a
// delay in samples is sample-exact in the recording and on the device alike.
//
// Each source is heard at clip volume x group gain (AudioMixer) x listener volume; gain
// changes are ramped over RAMP_FRAMES, and a clip that is cut fades out over as many, so
// nothing clicks. The sum is clamped to 16 bits.
//
// Events (AudioEvent) go to the backend and to every listener: those of the mixing (start,
// end, gain) after the block they happened in, those of calls (stop, pause, unpause) at once.
// A reset of the engine resets the output too: clock at 0, listener volume 1, nothing
// fading, and the backend is told (OnReset).
//
// Main thread only.
class AudioOutput
{
public:
    static constexpr int SAMPLE_RATE = AudioBackend::SAMPLE_RATE;
    static constexpr size_t RAMP_FRAMES = 256;
    // Frames mixed in one go; larger requests are mixed block by block.
    static constexpr size_t BLOCK_FRAMES = 1024;

    using Listener = std::function<void(const AudioEvent&)>;

    static AudioBackend& Backend();
    // Installs a backend (null: a new recording one) and answers the one it replaces.
    static std::unique_ptr<AudioBackend> SetBackend(std::unique_ptr<AudioBackend> backend);
    // The backend when it is the recording one, else null.
    static RecordingAudioBackend* Recording();

    // Clamped to 0..1 (NaN: 0).
    static void SetListenerVolume(float volume);
    static float ListenerVolume();

    // Frames mixed since the output (or the engine) was last reset, and the same in seconds.
    static uint64_t FramesMixed();
    static double Time();

    static uint64_t AddListener(Listener listener);
    static void RemoveListener(uint64_t handle);

    // Registers the per-frame mixing with the loop; later calls do nothing. Sources and
    // SetBackend call it.
    static void AttachToLoop();
    // What the loop runs once per frame (see above).
    static void Update();
    // Mixes `frames` frames now and hands them to the backend, whatever it asked for.
    static void Mix(size_t frames);

    // Sources that exist.
    static size_t SourceCount();

private:
    friend class AudioSource;
    static void Register(AudioSource* source);
    static void Unregister(AudioSource* source);
    static void MixBlock(size_t count);
    // A clip of the source stops sounding now: it fades out, and a Stop event is sent when it
    // had begun.
    static void Release(const AudioSource& source, AudioVoice&& voice);
    // Sends an event of a source's clip at once (calls of the source: pause, unpause).
    static void Report(AudioEventType type, const AudioSource& source, const AudioVoice& voice);
};

} // namespace Platform
