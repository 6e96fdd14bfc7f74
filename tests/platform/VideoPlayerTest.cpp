#include "platform/AudioSource.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/VideoDecoder.h"
#include "platform/VideoEncoder.h"
#include "platform/VideoPlayer.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <link.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

// A video whose top half is red and bottom half blue, its frames brightening with their index,
// and a tone on its sound track.
bool WriteSample(const std::filesystem::path& path, int width, int height, int frames, bool withAudio)
{
    Platform::VideoEncoderDef def = Platform::DefaultVideoEncoderDef();
    def.width = width;
    def.height = height;
    def.frameCount = frames;
    def.withAudio = withAudio;
    return Platform::VideoEncoder::Write(
        path, def,
        [&](int frame, std::vector<uint8_t>& rgba) {
            const auto level = static_cast<uint8_t>(100 + 150 * frame / std::max(1, frames - 1));
            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                    const bool top = y < height / 2;
                    p[0] = top ? level : 0;
                    p[1] = 0;
                    p[2] = top ? 0 : level;
                    p[3] = 255;
                }
            }
        },
        [](int64_t i) { return static_cast<float>(0.5 * std::sin(i * 0.05)); });
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class VideoPlayerTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        m_dir = std::make_unique<TempDir>("zorblit-video");
        m_sample = m_dir->Path() / "sample.mp4";
        ASSERT_TRUE(WriteSample(m_sample, 64, 96, 25, true));
    }

    std::unique_ptr<TempDir> m_dir;
    std::filesystem::path m_sample;
};

} // namespace

// The picture comes out bottom row first, as textures store it, and the sound as 44.1 kHz PCM.
TEST_F(VideoPlayerTest, DecoderGivesTheFramesBottomRowFirstAndTheSoundTrack)
{
    std::string error;
    auto decoder = Platform::VideoDecoder::Open(ReadAll(m_sample), Platform::DefaultVideoDecoderLimits(), &error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(decoder->Width(), 64);
    EXPECT_EQ(decoder->Height(), 96);
    EXPECT_DOUBLE_EQ(decoder->FrameRate(), 25.0);
    EXPECT_EQ(decoder->FrameCount(), 25);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(decoder->NextFrame(rgba));
    ASSERT_EQ(rgba.size(), 64u * 96u * 4u);
    auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * 64 + x) * 4]; };
    // Row 0 is the bottom: blue; the last row the top: red.
    EXPECT_GT(pixel(32, 4)[2], 60);
    EXPECT_LT(pixel(32, 4)[0], 40);
    EXPECT_GT(pixel(32, 90)[0], 60);
    EXPECT_LT(pixel(32, 90)[2], 40);
    int frames = 1;
    while (decoder->NextFrame(rgba))
    {
        ++frames;
    }
    EXPECT_EQ(frames, 25);
    EXPECT_GT(pixel(32, 90)[0], 200) << "the last frame is the brightest";

    ASSERT_TRUE(decoder->HasAudio());
    std::optional<Platform::PcmSound> sound = decoder->DecodeAudio();
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->sampleRate, 44100);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_NEAR(static_cast<double>(sound->Frames()), 44100.0, 44100.0 * 0.1);
}

// Pictures larger than the cap are scaled down keeping their shape; frames past the frame cap
// are never decoded.
TEST_F(VideoPlayerTest, DecoderCapsSidesAndFrameCount)
{
    Platform::VideoDecoderLimits limits = Platform::DefaultVideoDecoderLimits();
    limits.maxSide = 48;
    limits.maxFrames = 10;
    auto decoder = Platform::VideoDecoder::Open(ReadAll(m_sample), limits);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->Width(), 32);
    EXPECT_EQ(decoder->Height(), 48);
    EXPECT_EQ(decoder->FrameCount(), 10);
    std::vector<uint8_t> rgba;
    int frames = 0;
    while (decoder->NextFrame(rgba))
    {
        ++frames;
    }
    EXPECT_EQ(frames, 10);

    limits = Platform::DefaultVideoDecoderLimits();
    limits.maxFileBytes = 100;
    std::string error;
    EXPECT_EQ(Platform::VideoDecoder::Open(ReadAll(m_sample), limits, &error), nullptr);
    EXPECT_EQ(error, "file too large");
}

// Bytes that hold no decodable picture never make a decoder.
TEST_F(VideoPlayerTest, DecoderRefusesDamagedFiles)
{
    const std::string good = ReadAll(m_sample);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is no video at all"},
        {"first kilobyte", good.substr(0, 1024)},
        {"header only", good.substr(0, 48)},
        {"zeros", std::string(4096, '\0')},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(Platform::VideoDecoder::Open(c.bytes, Platform::DefaultVideoDecoderLimits(), &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Prepared only in a frame after Prepare, frames follow the real clock, and the end of the file
// ends the playback; the sound track becomes the source's clip, muted on request.
TEST_F(VideoPlayerTest, PlayerPreparesInTheLoopAndFollowsTheClock)
{
    Platform::SceneObject* object = Platform::SceneObject::Create("Video");
    auto* source = object->AddComponent<Platform::AudioSource>();
    auto* player = object->AddComponent<Platform::VideoPlayer>();
    player->SetAudioOutputMode(Platform::VideoAudioOutputMode::AudioSource);
    player->SetTargetAudioSource(0, source);
    player->EnableAudioTrack(0, true);
    player->SetUrl("file://" + m_sample.string());
    player->Prepare();
    EXPECT_FALSE(player->IsPrepared()) << "never inside Prepare";
    Frames(1, 0.04);
    ASSERT_TRUE(player->IsPrepared());
    ASSERT_NE(player->Texture(), nullptr);
    EXPECT_EQ(player->Texture()->Width(), 64);
    EXPECT_EQ(player->FrameCount(), 25u);
    EXPECT_TRUE(player->HasAudio());
    ASSERT_NE(source->Clip(), nullptr);
    EXPECT_FALSE(player->IsPlaying()) << "no play on awake";

    player->Play();
    const int revision = player->Texture()->AppliedRevision();
    Frames(10, 0.04); // 0.4 s at 25 frames a second
    EXPECT_NEAR(static_cast<double>(player->Frame()), 10.0, 1.0);
    EXPECT_GT(player->Texture()->AppliedRevision(), revision);
    player->SetAudioMute(true);
    EXPECT_FLOAT_EQ(source->Volume(), 0.0f);
    player->SetAudioMute(false);
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    Frames(20, 0.04);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Frame(), 24);
}

// A file that is missing or does not decode never becomes prepared.
TEST_F(VideoPlayerTest, PlayerNeverPreparesAFileThatDoesNotDecode)
{
    const std::filesystem::path broken = m_dir->Path() / "broken.mp4";
    std::ofstream(broken, std::ios::binary) << ReadAll(m_sample).substr(0, 700);
    for (const std::filesystem::path& path : {broken, m_dir->Path() / "missing.mp4"})
    {
        auto* player = Platform::SceneObject::Create("Video")->AddComponent<Platform::VideoPlayer>();
        player->SetUrl("file://" + path.string());
        player->Play();
        Frames(5);
        EXPECT_FALSE(player->IsPrepared()) << path;
        EXPECT_FALSE(player->IsPlaying()) << path;
        EXPECT_TRUE(player->HasFailed()) << path;
    }
}

namespace
{

// Whether a shared library whose file name contains `part` is mapped into this process.
bool LibraryLoaded(const std::string& part)
{
    struct Search
    {
        const std::string* part;
        bool found;
    } search{&part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            s->found = s->found || (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, s->part->c_str()) != nullptr);
            return 0;
        },
        &search);
    return search.found;
}

} // namespace

// A program that never touches a video never loads the media libraries (nor the codec libraries
// behind them); the first encode or decode loads them and works.
TEST(MediaLibrariesTest, LoadedByTheFirstVideoOnly)
{
    const char* const files[] = {"libavformat.so", "libavcodec.so", "libswscale.so", "libswresample.so", "libavutil.so"};
    if (LibraryLoaded("libavformat.so"))
    {
        GTEST_SKIP() << "an earlier test of this process opened a video";
    }
    for (const char* file : files)
    {
        EXPECT_FALSE(LibraryLoaded(file)) << file;
    }
    TempDir dir("zorblit-media");
    const std::filesystem::path sample = dir.Path() / "first.mp4";
    ASSERT_TRUE(WriteSample(sample, 32, 32, 3, false));
    std::string error;
    auto decoder = Platform::VideoDecoder::Open(ReadAll(sample), Platform::DefaultVideoDecoderLimits(), &error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(decoder->Width(), 32);
    for (const char* file : files)
    {
        EXPECT_TRUE(LibraryLoaded(file)) << file;
    }
}
