/*
 * Points the media library loader at unusable files and checks that decoding, encoding and playing
 * each fail with the loader's reason, then that the system's libraries still load. The choice of
 * files is state of the whole process: UseFiles sets it, Load and the video classes act on it, and
 * TearDown sets it back. The broken cases therefore have to run before anything has loaded the
 * libraries successfully, and the test skips itself when that has already happened. The successful
 * load comes last because it cannot be undone by a later UseFiles.
 */
#include "platform/Log.h"
#include "platform/MediaLibraries.h"
#include "platform/SceneObject.h"
#include "platform/VideoDecoder.h"
#include "platform/VideoEncoder.h"
#include "platform/VideoPlayer.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Where the dynamic loader finds a library of the given name, or "".
std::filesystem::path LibraryPath(const std::string& name)
{
    // Opening the library by its bare name makes the loader do its usual search; the handle serves
    // just to ask where that search ended.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        return {};
    }
    link_map* map = nullptr;
    std::filesystem::path path;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
    {
        // The path is copied before dlclose, since l_name belongs to the loader's record of the
        // library and may go away with it.
        path = map->l_name;
    }
    dlclose(handle);
    return path;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Gives each test a temporary folder and a check that runs the three routes by which a video
// reaches the libraries. It leaves the choice of files to the test, which must call UseFiles
// before ExpectEveryVideoFails.
class BrokenMediaLibrariesTest : public KernelFixture
{
protected:
    void TearDown() override
    {
        // The process's later videos get the system's libraries again.
        Platform::MediaLibraries::UseFiles(Platform::DefaultMediaLibraryFiles());
        KernelFixture::TearDown();
    }

    // Every way a video reaches the libraries fails with `part` in its reason: opening a file,
    // writing one, and a player, which fails and logs it.
    void ExpectEveryVideoFails(const std::string& part)
    {
        std::string error;
        // These bytes are no video either, so a null result alone would prove little; the check of
        // the reason shows that the libraries were the cause.
        EXPECT_EQ(Platform::VideoDecoder::Open("any bytes", Platform::DefaultVideoDecoderLimits(), &error), nullptr);
        EXPECT_TRUE(Contains(error, part)) << error;

        // Cleared so that the decoder's reason, which holds the same text, cannot satisfy the
        // check on the encoder.
        error.clear();
        Platform::VideoEncoderDef def = Platform::DefaultVideoEncoderDef();
        def.width = 16;
        def.height = 16;
        def.frameCount = 1;
        EXPECT_FALSE(Platform::VideoEncoder::Write(m_dir.Path() / "out.mp4", def, [](int, std::vector<uint8_t>&) {}, {}, &error));
        EXPECT_TRUE(Contains(error, part)) << error;
        // A refused write must not leave an output file behind.
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "out.mp4"));

        const std::filesystem::path file = m_dir.Path() / "clip.mp4";
        std::ofstream(file, std::ios::binary) << "not looked at before the libraries load";
        std::vector<std::string> warnings;
        // The player has no error parameter, so its reason is picked out of the warnings in the
        // log.
        const uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel level, const std::string& line) {
            if (level == Platform::LogLevel::Warning)
            {
                warnings.push_back(line);
            }
        });
        auto* player = Platform::SceneObject::Create("Video")->AddComponent<Platform::VideoPlayer>();
        player->SetUrl("file://" + file.string());
        player->Play();
        // The outcome is read after five frames rather than straight after Play, which gives the
        // player updates in which to report the failure.
        Frames(5);
        // The listener refers to the local vector and must be gone before this function returns.
        Platform::Log::RemoveListener(listener);
        EXPECT_TRUE(player->HasFailed());
        EXPECT_FALSE(player->IsPrepared());
        EXPECT_FALSE(player->IsPlaying());
        const bool logged = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) { return Contains(line, part); });
        EXPECT_TRUE(logged);
    }

    TempDir m_dir{"zorblit-media-libraries"};
};

} // namespace

// A library that is missing, lacks a function or has another major version refuses every video
// with the reason, and is not tried again; the system's libraries still serve afterwards.
TEST_F(BrokenMediaLibrariesTest, EveryVideoFailsWithTheReasonAndTheLoadIsNotRetried)
{
    const Platform::MediaLibraryFiles real = Platform::DefaultMediaLibraryFiles();
    // The real file name inside the temporary folder: nothing exists there until the symlink is
    // made further down.
    const std::filesystem::path missing = m_dir.Path() / real.util.file;
    struct Case
    {
        const char* name;
        std::function<void(Platform::MediaLibraryFiles&)> change;
        std::string errorPart;
    };
    // Each case spoils one entry of a copy of the real set. The resampling library in place of the
    // scaling one does load but has none of the swscale functions, and raising the expected codec
    // major by one makes the installed library the wrong version.
    const Case cases[] = {
        {"missing", [&](Platform::MediaLibraryFiles& f) { f.util.file = missing.string(); },
         missing.string() + " cannot be loaded"},
        {"lacking functions", [&](Platform::MediaLibraryFiles& f) { f.scale.file = real.resample.file; },
         "lack swscale_version, sws_getContext"},
        {"another major version", [&](Platform::MediaLibraryFiles& f) { ++f.codec.major; },
         "reports major version " + std::to_string(real.codec.major) + ", not " + std::to_string(real.codec.major + 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Platform::MediaLibraryFiles files = real;
        c.change(files);
        // UseFiles returns false once the libraries are loaded, and then no broken set can be
        // tried in this process.
        if (!Platform::MediaLibraries::UseFiles(files))
        {
            GTEST_SKIP() << "an earlier test of this process loaded the media libraries";
        }
        ExpectEveryVideoFails(c.errorPart);
        // Asked again, the reason comes at once.
        ExpectEveryVideoFails(c.errorPart);
    }

    // A failed load is not tried again even when the file has appeared since.
    Platform::MediaLibraryFiles files = real;
    files.util.file = missing.string();
    ASSERT_TRUE(Platform::MediaLibraries::UseFiles(files));
    std::string error;
    EXPECT_EQ(Platform::MediaLibraries::Load(error), nullptr);
    const std::filesystem::path installed = LibraryPath(real.util.file);
    ASSERT_FALSE(installed.empty());
    // From here on the path that failed leads to the installed library, so a second attempt at
    // loading would find a file.
    std::filesystem::create_symlink(installed, missing);
    std::string again;
    EXPECT_EQ(Platform::MediaLibraries::Load(again), nullptr);
    // The same text as before shows that the remembered failure is returned.
    EXPECT_EQ(again, error);
    EXPECT_THROW(Platform::MediaLibraries::Get(), std::logic_error);

    // The system's libraries, chosen again, load and serve; once loaded they stay.
    ASSERT_TRUE(Platform::MediaLibraries::UseFiles(real));
    Platform::VideoEncoderDef def = Platform::DefaultVideoEncoderDef();
    def.width = 16;
    def.height = 16;
    def.frameCount = 2;
    const std::filesystem::path sample = m_dir.Path() / "sample.mp4";
    // The callback receives a buffer that already has the frame's size; assign keeps that size and
    // sets each byte to 200.
    ASSERT_TRUE(Platform::VideoEncoder::Write(sample, def, [](int, std::vector<uint8_t>& rgba) { rgba.assign(rgba.size(), 200); },
                                              {}, &error))
        << error;
    std::ifstream in(sample, std::ios::binary);
    // The decoder takes the file's contents, not its path, so the sample is read into a string
    // first.
    auto decoder = Platform::VideoDecoder::Open(std::string(std::istreambuf_iterator<char>(in), {}),
                                                Platform::DefaultVideoDecoderLimits(), &error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(decoder->Width(), 16);
    // After a successful load another choice is refused, and Load goes on returning the libraries
    // although this set names another file.
    EXPECT_FALSE(Platform::MediaLibraries::UseFiles(files));
    EXPECT_NE(Platform::MediaLibraries::Load(error), nullptr);
}
