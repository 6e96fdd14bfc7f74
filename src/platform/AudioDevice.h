#pragma once

#include "platform/AudioBackend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform
{

// The window's backend: the system's default sound output through SDL2 (44 100 Hz, stereo,
// 16-bit; the device converts when it plays otherwise). The output mixes on the main thread
// and queues what it mixed; the device's own thread plays the queue. Each frame the output
// tops the queue up to QUEUE_FRAMES, which is the sound's latency (about 46 ms) and what
// bridges a late frame. While the loop stands still (the window lost focus) the queue plays
// out and the device falls silent; nothing is lost, the sources wait where they are.
//
// The sound system under it starts with the first device and stays up until the process ends.
// Built with the window library, so headless programs carry no SDL. Main thread only.
class AudioDevice : public AudioBackend
{
public:
    // The device's own buffer, in frames.
    static constexpr int DEVICE_FRAMES = 512;
    static constexpr size_t QUEUE_FRAMES = 2048;

    // Opens the default output; null, with the reason in error, when there is none (no sound
    // system, no device). SDL_AUDIODRIVER picks the driver ("dummy": a device that plays
    // into nothing at the real pace, as on CI).
    static std::unique_ptr<AudioDevice> Open(std::string& error);
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    std::string Description() const override;
    size_t FramesWanted(double unscaledDelta) override;
    void Submit(const int16_t* samples, size_t frames) override;

    // Frames queued and not yet taken by the device.
    size_t QueuedFrames() const;
    // Frames handed over since the device was opened.
    uint64_t FramesSubmitted() const { return m_submitted; }
    // The largest sample magnitude handed over.
    int Peak() const { return m_peak; }
    // Drops what is queued (benchmarks).
    void ClearQueue();

private:
    AudioDevice() = default;

    uint32_t m_device = 0;
    std::string m_driver;
    uint64_t m_submitted = 0;
    int m_peak = 0;
    bool m_queueFailed = false;
};

} // namespace Platform
