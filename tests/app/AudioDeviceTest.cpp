// The window's sound device, on SDL's dummy driver: a device that takes sound at the real pace
// and plays it into nothing, so the whole road from a source to the device runs without a
// sound card.
#include "platform/Assets.h"
#include "platform/AudioClip.h"
#include "platform/AudioDevice.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/SceneObject.h"

#include "support/KernelFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace
{

class AudioDeviceTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        m_previousDriver = driver != nullptr ? std::optional<std::string>(driver) : std::nullopt;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_previousAssets = Assets::Root();
        Assets::SetRoot(std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets");
    }

    void TearDown() override
    {
        AudioOutput::SetBackend(nullptr);
        KernelFixture::TearDown();
        Assets::SetRoot(m_previousAssets);
        if (m_previousDriver)
        {
            setenv("SDL_AUDIODRIVER", m_previousDriver->c_str(), 1);
        }
        else
        {
            unsetenv("SDL_AUDIODRIVER");
        }
    }

    std::optional<std::string> m_previousDriver;
    std::filesystem::path m_previousAssets;
};

} // namespace

TEST_F(AudioDeviceTest, TheGeneratedMusicPlaysOnTheDevice)
{
    std::string error;
    std::unique_ptr<AudioDevice> opened = AudioDevice::Open(error);
    ASSERT_NE(opened, nullptr) << error;
    AudioDevice* device = opened.get();
    EXPECT_NE(device->Description().find("dummy"), std::string::npos) << device->Description();
    AudioOutput::SetBackend(std::move(opened));

    std::vector<AudioEvent> events;
    const uint64_t listener = AudioOutput::AddListener([&](const AudioEvent& event) { events.push_back(event); });
    const auto music = AudioClip::Load("Audio/BGM");
    ASSERT_GT(music->Frames(), 0u);
    AudioSource* source = SceneObject::CreateWith<AudioSource>("Music");
    source->SetClip(music);
    source->SetLoop(true);
    source->Play();

    // Half a second of frames at the real pace: the device takes the sound as it plays it, and
    // the queue stays topped up to its mark.
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 1; frame <= 30; ++frame)
    {
        Frames(1);
        EXPECT_LE(device->QueuedFrames(), AudioDevice::QUEUE_FRAMES);
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * frame));
    }
    AudioOutput::RemoveListener(listener);

    EXPECT_GE(device->FramesSubmitted(), AudioDevice::QUEUE_FRAMES + 44100u / 4) << "the device played sound";
    EXPECT_EQ(AudioOutput::FramesMixed(), device->FramesSubmitted());
    EXPECT_GT(device->Peak(), 1000) << "what it played was no silence";
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), static_cast<double>(device->FramesSubmitted()) / 44100.0, 1e-6);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().type, AudioEventType::Start);
    EXPECT_EQ(events.front().clip, "BGM");
    EXPECT_EQ(events.front().frame, 0u);
}

TEST_F(AudioDeviceTest, WithoutADeviceTheReasonIsSaid)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string error;
    EXPECT_EQ(AudioDevice::Open(error), nullptr);
    EXPECT_FALSE(error.empty());
}
