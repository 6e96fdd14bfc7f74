// The game's sounds as the build makes them (tools/sound_synth_tool into the build's assets),
// checked by their numbers since nobody listens here: each decodes, is loud enough without
// clipping, starts and ends in silence unless it loops, and a loop has no seam.
#include "platform/WavCodec.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// The path is built on the first call and kept, so each test looks at the same folder below the
// build directory.
const std::filesystem::path& SoundFolder()
{
    static const std::filesystem::path folder = std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets" / "Audio";
    return folder;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file)
{
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // vector here instead of an error, so the failure shows up in the caller's check.
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A failed decode is recorded without stopping the test, and the sound is still returned. Callers
// therefore check the samples before they use the first or last one.
Platform::PcmSound Decode(const std::filesystem::path& file)
{
    Platform::PcmSound sound;
    std::string error;
    EXPECT_TRUE(Platform::WavCodec::Decode(ReadBytes(file), sound, error)) << file << ": " << error;
    return sound;
}

// These are file names without their extension. A sound not listed here is held to the rules for
// one-shots: at most 1.5 seconds, with quiet ends.
const std::vector<std::string>& Loops()
{
    static const std::vector<std::string> loops = {"BGM", "TICKING_LOOP"};
    return loops;
}

} // namespace

TEST(GameSoundsTest, EverySoundIsAudibleWithoutClippingAndOneShotsBeginAndEndInSilence)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SoundFolder()))
    {
        const std::string name = entry.path().stem().string();
        const Platform::PcmSound sound = Decode(entry.path());
        // This has to be fatal, because front() and back() below are undefined on an empty vector.
        ASSERT_FALSE(sound.samples.empty()) << name;
        ++count;
        EXPECT_EQ(sound.channels, 1) << name;
        int peak = 0;
        for (int16_t sample : sound.samples)
        {
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        // With 16-bit samples the two bounds admit peaks from 9831 to 29490.
        EXPECT_LT(peak, 0.9 * 32767) << name << " leaves headroom";
        EXPECT_GT(peak, 0.3 * 32767) << name << " is heard";

        const bool loop = std::find(Loops().begin(), Loops().end(), name) != Loops().end();
        const double seconds = static_cast<double>(sound.Frames()) / 44100.0;
        if (!loop)
        {
            EXPECT_LE(seconds, 1.5) << name << " is a short effect";
            EXPECT_LE(std::abs(sound.samples.front()), 100) << name;
            EXPECT_LE(std::abs(sound.samples.back()), 100) << name;
        }
    }
    // An empty folder would pass the loop without checking anything, so the number of sounds is
    // checked too.
    EXPECT_GE(count, 22u);
}

TEST(GameSoundsTest, LoopsRunOnAcrossTheirSeam)
{
    for (const std::string& name : Loops())
    {
        const Platform::PcmSound sound = Decode(SoundFolder() / (name + ".wav"));
        const std::vector<int16_t>& s = sound.samples;
        // Guarantees that steps has entries to index and that front() and back() exist.
        ASSERT_GE(s.size(), 44100u) << name;
        // The step from the last sample to the first is one the clip takes anyway.
        std::vector<int> steps;
        for (size_t i = 1; i < s.size(); ++i)
        {
            steps.push_back(std::abs(s[i] - s[i - 1]));
        }
        std::sort(steps.begin(), steps.end());
        // The 99th percentile, so a few sharp attacks in the clip don't loosen the limit: 44100
        // samples give 44099 sorted steps, and index 43658 is taken, with 440 steps after it.
        const int typical = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::abs(s.back() - s.front()), typical) << name;
    }
    const Platform::PcmSound music = Decode(SoundFolder() / "BGM.wav");
    const double seconds = static_cast<double>(music.Frames()) / 44100.0;
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 60.0);
}

TEST(GameSoundsTest, TheSynthesiserWritesTheSameBytesEveryTime)
{
    TempDir again("zorblit-sounds");
    const std::string tool = std::string(ZORBLIT_BINARY_DIR) + "/sound_synth_tool";
    const std::string command = "'" + tool + "' '" + again.Path().string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SoundFolder()))
    {
        // A file the second run did not write reads as empty and so differs from the build's copy.
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(again.Path() / entry.path().filename())) << entry.path().filename();
        ++compared;
    }
    EXPECT_GE(compared, 22u);
}
