#include "platform/AudioDevice.h"

#include "platform/Log.h"
#include "platform/SdlLibrary.h"

#include <algorithm>
#include <cstdlib>

namespace Platform
{

namespace
{

constexpr size_t FRAME_BYTES = sizeof(int16_t) * AudioBackend::CHANNELS;

const SdlLibrary& Sdl()
{
    return SdlLibrary::Get();
}

} // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(std::string& error)
{
    if (SdlLibrary::Load(error) == nullptr)
    {
        return nullptr;
    }
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        error = std::string("no sound system: ") + Sdl().GetError();
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = CHANNELS;
    wanted.samples = DEVICE_FRAMES;
    wanted.callback = nullptr; // queued from the main thread
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to what the device wants, so the queue's format holds.
    const SDL_AudioDeviceID device = Sdl().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0)
    {
        error = std::string("no sound device: ") + Sdl().GetError();
        return nullptr;
    }
    std::unique_ptr<AudioDevice> opened(new AudioDevice());
    opened->m_device = device;
    const char* driver = Sdl().GetCurrentAudioDriver();
    opened->m_driver = driver != nullptr ? driver : "unknown";
    Sdl().PauseAudioDevice(device, 0);
    return opened;
}

AudioDevice::~AudioDevice()
{
    // The sound system itself stays up until the process ends, as the window's video system
    // does, so a device opened again later finds it ready.
    if (m_device != 0)
    {
        Sdl().CloseAudioDevice(m_device);
    }
}

std::string AudioDevice::Description() const
{
    return "sound device (" + m_driver + " driver, " + std::to_string(SAMPLE_RATE) + " Hz stereo)";
}

size_t AudioDevice::QueuedFrames() const
{
    return Sdl().GetQueuedAudioSize(m_device) / FRAME_BYTES;
}

size_t AudioDevice::FramesWanted(double unscaledDelta)
{
    (void)unscaledDelta;
    const size_t queued = QueuedFrames();
    return queued < QUEUE_FRAMES ? QUEUE_FRAMES - queued : 0;
}

void AudioDevice::Submit(const int16_t* samples, size_t frames)
{
    for (size_t i = 0; i < frames * CHANNELS; ++i)
    {
        m_peak = std::max(m_peak, std::abs(static_cast<int>(samples[i])));
    }
    if (Sdl().QueueAudio(m_device, samples, static_cast<Uint32>(frames * FRAME_BYTES)) != 0)
    {
        // Once: a device that stopped taking sound would say so every frame.
        if (!m_queueFailed)
        {
            Log::Warning(std::string("The sound device takes no more sound: ") + Sdl().GetError());
            m_queueFailed = true;
        }
        return;
    }
    m_submitted += frames;
}

void AudioDevice::ClearQueue()
{
    Sdl().ClearQueuedAudio(m_device);
}

} // namespace Platform
