/*
 * Feeds argument lists to the command-line parser and checks the options or the exact error text
 * that come back, then checks the mean, percentile and summary that a collection of frame times
 * yields. A parse answers an optional: filled when the arguments are accepted, empty when they are
 * refused, with the reason in the string passed by reference. Tests therefore assert the optional
 * before reading through it and print the error when that fails. No window or scene is needed, and
 * each test builds its own values.
 */
#include "app/AppOptions.h"
#include "app/FrameStats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Clears the error first, so a string shared by several calls in one test can't pass a check on
// the message of an earlier refusal.
std::optional<AppOptions> Parse(const std::vector<std::string>& args, std::string& error)
{
    error.clear();
    return AppOptions::Parse(args, error);
}

} // namespace

TEST(AppOptionsTest, WindowOptionsHaveTheirDefaults)
{
    std::string error;
    const auto options = Parse({}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_FALSE(options->headless) << "a window opens whenever a display exists";
    EXPECT_EQ(options->width, 540) << "portrait, as the game is played";
    EXPECT_EQ(options->height, 960);
    // Tells the default 540x960 apart from a size the user asked for; the numbers alone could not.
    EXPECT_FALSE(options->sizeGiven);
    EXPECT_TRUE(options->screenshot.empty());
    EXPECT_FALSE(options->stats);

    const auto chosen = Parse({"--size", "640x360", "--screenshot", "out/shot.png", "--stats", "--frames", "30"}, error);
    ASSERT_TRUE(chosen) << error;
    EXPECT_EQ(chosen->width, 640);
    EXPECT_EQ(chosen->height, 360);
    EXPECT_TRUE(chosen->sizeGiven);
    EXPECT_EQ(chosen->screenshot, "out/shot.png");
    EXPECT_TRUE(chosen->stats);
    EXPECT_EQ(chosen->frames, 30);
}

TEST(AppOptionsTest, SizesAreCheckedWithAClearError)
{
    // Each side may run from 1 to 16384, with either case of x between them. Signs, fractions,
    // spaces and a third number are refused, and 99999999999, too large for a 32-bit int, must be
    // refused rather than wrap into range.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1x1", true},        {"16384x16384", true}, {"720X1280", true}, {"16385x10", false}, {"0x720", false},
        {"1280", false},      {"1280x", false},      {"x720", false},    {"-1x720", false},   {"12.5x720", false},
        {"1280x720x3", false}, {" 1280x720", false}, {"99999999999x1", false}, {"", false},
    };
    for (const auto& [text, valid] : cases)
    {
        std::string error;
        const auto options = Parse({"--size", text}, error);
        EXPECT_EQ(options.has_value(), valid) << "'" << text << "'";
        if (!valid)
        {
            EXPECT_NE(error.find("--size needs WIDTHxHEIGHT"), std::string::npos) << error;
        }
    }
    // With no argument after it, the option fails before any size is read, so the message differs
    // from the one for an empty size in the table above.
    std::string error;
    EXPECT_FALSE(Parse({"--size"}, error));
    EXPECT_EQ(error, "--size needs a value");
}

TEST(AppOptionsTest, AScreenshotNeedsTheWindow)
{
    std::string error;
    EXPECT_FALSE(Parse({"--headless", "--screenshot", "shot.png"}, error));
    EXPECT_NE(error.find("cannot go with --headless"), std::string::npos) << error;
    EXPECT_FALSE(Parse({"--screenshot", ""}, error));
    EXPECT_EQ(error, "--screenshot needs a file name");
    EXPECT_FALSE(Parse({"--screenshot"}, error));
    // Only the screenshot conflicts with running headless; statistics and a size are still
    // accepted.
    EXPECT_TRUE(Parse({"--headless", "--stats", "--size", "720x1280"}, error)) << error;
}

TEST(AppOptionsTest, AutoplayAndItsLevelCount)
{
    std::string error;
    const auto options = Parse({"--headless", "--autoplay", "--levels", "3", "--audio-trace"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->autoplay);
    ASSERT_TRUE(options->levels);
    EXPECT_EQ(*options->levels, 3);
    EXPECT_TRUE(options->audioTrace);

    const auto endless = Parse({"--autoplay"}, error);
    ASSERT_TRUE(endless) << error;
    // Without a count the optional stays empty, so no number has to stand for "no limit".
    EXPECT_FALSE(endless->levels);
    EXPECT_FALSE(endless->audioTrace);

    const struct
    {
        std::vector<std::string> args;
        std::string error;
    } bad[] = {
        {{"--levels", "3"}, "--levels goes with --autoplay"},
        {{"--autoplay", "--levels", "0"}, "--levels needs a whole number of levels (1 or more), got '0'"},
        {{"--autoplay", "--levels", "two"}, "--levels needs a whole number of levels (1 or more), got 'two'"},
        {{"--autoplay", "--levels"}, "--levels needs a value"},
    };
    for (const auto& c : bad)
    {
        EXPECT_FALSE(Parse(c.args, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(FrameStatsTest, MeanAndNearestRankPercentile)
{
    // With no samples both answers are 0, not the result of a division by zero.
    FrameStats empty;
    EXPECT_EQ(empty.Mean(), 0.0);
    EXPECT_EQ(empty.Percentile(99.0), 0.0);

    FrameStats hundred;
    // Added from slowest to fastest, so a percentile that relied on the order of arrival would
    // fail.
    for (int i = 100; i >= 1; --i)
    {
        hundred.Add(i / 1000.0);
    }
    // The times 1 to 100 ms sum to 5050 ms, so the mean is 50.5 ms. The 99th percentile is the
    // 99th smallest sample, with no interpolation, and percentile 0 gives the smallest.
    EXPECT_NEAR(hundred.Mean(), 0.0505, 1e-12);
    EXPECT_DOUBLE_EQ(hundred.Percentile(99.0), 0.099);
    EXPECT_DOUBLE_EQ(hundred.Percentile(100.0), 0.100);
    EXPECT_DOUBLE_EQ(hundred.Percentile(50.0), 0.050);
    EXPECT_DOUBLE_EQ(hundred.Percentile(0.0), 0.001);

    // One slow frame among 300 stays out of the 99th percentile; four do not.
    FrameStats run;
    for (int i = 0; i < 296; ++i)
    {
        run.Add(0.002);
    }
    run.Add(0.050);
    // Of 297 samples the rank is 0.99 * 297 = 294.03, rounded up to 295, which still falls among
    // the 296 fast ones.
    EXPECT_DOUBLE_EQ(run.Percentile(99.0), 0.002);
    for (int i = 0; i < 3; ++i)
    {
        run.Add(0.040);
    }
    // Now the rank is 297 of 300, the first sample past the fast ones: 40 ms, not the 50 ms
    // maximum. Samples added after an earlier percentile call must count too.
    EXPECT_DOUBLE_EQ(run.Percentile(99.0), 0.040);
    // (296 * 2 + 50 + 3 * 40) / 300 = 762 / 300 = 2.54 ms.
    EXPECT_EQ(run.Summary(), "frame time: mean 2.54 ms, 99th percentile 40.00 ms over 300 frames");
}

TEST(AppOptionsTest, AdProfilesByName)
{
    std::string error;
    const auto plain = Parse({}, error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->adProfile, "default");
    for (const char* name : {"default", "nofill", "slow", "flaky"})
    {
        const auto options = Parse({"--ad-profile", name}, error);
        ASSERT_TRUE(options) << name << ": " << error;
        EXPECT_EQ(options->adProfile, name);
    }
    // Names match by exact case, and an empty name is refused as an unknown one, quoted back as
    // ''.
    for (const char* name : {"NoFill", "", "none"})
    {
        EXPECT_FALSE(Parse({"--ad-profile", name}, error)) << name;
        EXPECT_EQ(error, std::string("--ad-profile needs one of default, nofill, slow, flaky, got '") + name + "'");
    }
    EXPECT_FALSE(Parse({"--ad-profile"}, error));
    EXPECT_EQ(error, "--ad-profile needs a value");
    EXPECT_NE(AppOptions::Usage().find("--ad-profile NAME"), std::string::npos);
}

// Only a developer build knows the switch that keeps the debug menu; any other build refuses it
// as it refuses every option it does not know, so a player has no way to reach the menu.
TEST(AppOptionsTest, DebugMenuSwitchOnlyInDeveloperBuilds)
{
    std::string error;
    const auto options = Parse({"--debug-menu"}, error);
#if ZORBLIT_DEBUG_MENU
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->debugMenu);
    EXPECT_FALSE(Parse({}, error)->debugMenu);
    EXPECT_NE(AppOptions::Usage().find("--debug-menu"), std::string::npos);
#else
    EXPECT_FALSE(options);
    EXPECT_EQ(error, "unknown option '--debug-menu'");
    // The usage text must not reveal the switch where the parser refuses it.
    EXPECT_EQ(AppOptions::Usage().find("--debug-menu"), std::string::npos);
#endif
}
