/*
 * Feeds frames of a chosen length to the speed check and looks at the verdict, its storage and
 * whether a new check is needed. UseSettings sets the threshold and the number of samples,
 * StartCheck begins a measurement, and the following frames supply the rates until the verdict is
 * stored and SlowDeviceChecked is raised. The check keeps its state in static members, so it is
 * reset around each test, while the stored verdict lives in preferences inside a temporary folder
 * and outlasts that reset.
 */
#include "core/SlowDeviceCheck.h"

#include "core/events/GeneralEvents.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include "platform/Preferences.h"

#include <cmath>

using Core::SlowDeviceCheck;

namespace
{

class SlowDeviceCheckTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        Platform::Preferences::OpenShared(m_dir.Path());
        SlowDeviceCheck::ResetForTesting();
        // With no source set, the check falls back on its own constants, which the tests that
        // never call UseSettings rely on.
        SlowDeviceCheck::SetSettingsSource(nullptr);
        // The handler captures the fixture, so TearDown must unsubscribe it.
        m_subscription = Core::Events::GeneralEvents::SlowDeviceChecked.Subscribe([this] { ++m_checked; });
    }
    void TearDown() override
    {
        Core::Events::GeneralEvents::SlowDeviceChecked.Unsubscribe(m_subscription);
        SlowDeviceCheck::SetSettingsSource(nullptr);
        SlowDeviceCheck::ResetForTesting();
        KernelFixture::TearDown();
        Platform::Preferences::CloseShared();
    }

    Platform::Preferences& Prefs() { return Platform::Preferences::Shared(); }

    void UseSettings(int threshold, int frames)
    {
        SlowDeviceCheck::SetSettingsSource([threshold, frames] {
            return SlowDeviceCheck::Settings{threshold, frames};
        });
    }

    // Runs a measurement to its end with every frame taking frameTime seconds.
    void Measure(double frameTime, int frames)
    {
        Frames(1, frameTime); // the frame in which the check starts
        // Passing true measures again even when a verdict for the same threshold is stored, so
        // Measure can be called repeatedly.
        SlowDeviceCheck::StartCheck(true);
        // One frame more than the sample count, so the measurement has ended by the time this
        // returns.
        Frames(frames + 1, frameTime);
    }

    TempDir m_dir{"zorblit-slowdevice"};
    Core::Events::SubscriptionId m_subscription = 0;
    int m_checked = 0;
};

TEST_F(SlowDeviceCheckTest, AnUnmeasuredDeviceCountsAsSlowAndNeedsACheck)
{
    EXPECT_TRUE(SlowDeviceCheck::IsSlowDevice());
    EXPECT_TRUE(SlowDeviceCheck::IsCheckNeeded());
    EXPECT_EQ(SlowDeviceCheck::GetDeviceType(), SlowDeviceCheck::NOTCALCULATED);
}

// The stored SLOW has a matching threshold and would hold if it were read. NORMAL therefore shows
// that the store is ignored, and the unchanged value at the end shows that nothing was written.
TEST_F(SlowDeviceCheckTest, DisablingCountsTheDeviceAsNormalWithoutReadingOrStoring)
{
    Prefs().SetInt(SlowDeviceCheck::DEVICE_SPEED_CHECK, SlowDeviceCheck::SLOW);
    Prefs().SetInt(SlowDeviceCheck::DEVICE_SPEED_FRAMERATE, SlowDeviceCheck::THRESHOLD);
    SlowDeviceCheck::Disable();
    EXPECT_FALSE(SlowDeviceCheck::IsSlowDevice());
    EXPECT_FALSE(SlowDeviceCheck::IsCheckNeeded());
    SlowDeviceCheck::StartCheck(false);
    EXPECT_EQ(SlowDeviceCheck::GetDeviceType(), SlowDeviceCheck::NORMAL);
    EXPECT_EQ(Prefs().GetInt(SlowDeviceCheck::DEVICE_SPEED_CHECK, -1), SlowDeviceCheck::SLOW);
}

TEST_F(SlowDeviceCheckTest, AStoredVerdictHoldsUntilTheThresholdChanges)
{
    struct Case
    {
        int stored;
        int storedThreshold;
        int threshold;
        int type;
    };
    // A stored 1 is normal and 0 is slow. The verdict is dropped when the threshold moves in
    // either direction, 28 to 30 or 30 to 28, and an unknown value such as 7 counts as no verdict.
    for (const Case& c : {Case{1, 28, 28, SlowDeviceCheck::NORMAL}, Case{0, 28, 28, SlowDeviceCheck::SLOW},
                          Case{1, 28, 30, SlowDeviceCheck::NOTCALCULATED},
                          Case{0, 30, 28, SlowDeviceCheck::NOTCALCULATED},
                          Case{7, 28, 28, SlowDeviceCheck::NOTCALCULATED}})
    {
        SlowDeviceCheck::ResetForTesting();
        Prefs().SetInt(SlowDeviceCheck::DEVICE_SPEED_CHECK, c.stored);
        Prefs().SetInt(SlowDeviceCheck::DEVICE_SPEED_FRAMERATE, c.storedThreshold);
        UseSettings(c.threshold, 100);
        // Asked first after the reset, so IsCheckNeeded has to load the stored verdict by itself.
        EXPECT_EQ(SlowDeviceCheck::IsCheckNeeded(), c.type == SlowDeviceCheck::NOTCALCULATED) << c.stored;
        EXPECT_EQ(SlowDeviceCheck::GetDeviceType(), c.type) << c.stored << " " << c.storedThreshold;
        EXPECT_EQ(SlowDeviceCheck::IsSlowDevice(), c.type != SlowDeviceCheck::NORMAL);
    }
}

TEST_F(SlowDeviceCheckTest, TheDeviceCountsAsSlowWhileItIsMeasured)
{
    SlowDeviceCheck::StartCheck(false);
    EXPECT_EQ(SlowDeviceCheck::GetDeviceType(), SlowDeviceCheck::CALCULATING);
    EXPECT_TRUE(SlowDeviceCheck::IsSlowDevice());
    // False while measuring, so a caller that asks first does not start a second check on top of
    // the running one.
    EXPECT_FALSE(SlowDeviceCheck::IsCheckNeeded());
    Frames(SlowDeviceCheck::FRAME_TEST + 2);
    // The verdict itself is left open, because this test is only about the measurement coming to
    // an end.
    EXPECT_NE(SlowDeviceCheck::GetDeviceType(), SlowDeviceCheck::CALCULATING);
    EXPECT_EQ(m_checked, 1);
}

TEST_F(SlowDeviceCheckTest, TheVerdictComparesTheAverageRateOverTheSampledFrames)
{
    // The smoothing starts from the first frame time, so a steady rate averages to itself.
    struct Case
    {
        double frameTime;
        int frames;
        int threshold;
        int type;
    };
    // The rate is one over the frame time: 28.5 passes a threshold of 28 and 27 does not. A frame
    // of 0.25 s gives 4, which is normal against 4 and slow against 5, so a rate equal to the
    // threshold is enough.
    const Case cases[] = {
        {1.0 / 60.0, 100, 28, SlowDeviceCheck::NORMAL},
        {1.0 / 30.0, 100, 28, SlowDeviceCheck::NORMAL},
        {1.0 / 28.5, 100, 28, SlowDeviceCheck::NORMAL},
        {1.0 / 27.0, 100, 28, SlowDeviceCheck::SLOW},
        {1.0 / 25.0, 100, 28, SlowDeviceCheck::SLOW},
        {1.0 / 10.0, 100, 28, SlowDeviceCheck::SLOW},
        // One sample: its own rate.
        {0.25, 1, 4, SlowDeviceCheck::NORMAL},
        {0.25, 1, 5, SlowDeviceCheck::SLOW},
    };
    for (const Case& c : cases)
    {
        // This clears the state in memory only. The previous case's verdict is still stored and is
        // overwritten by the new measurement.
        SlowDeviceCheck::ResetForTesting();
        UseSettings(c.threshold, c.frames);
        m_checked = 0;
        Measure(c.frameTime, c.frames);
        EXPECT_EQ(SlowDeviceCheck::GetDeviceType(), c.type) << c.frameTime << " fps " << SlowDeviceCheck::GetAverageFPS();
        EXPECT_NEAR(SlowDeviceCheck::GetAverageFPS(), 1.0 / c.frameTime, 1e-2);
        EXPECT_EQ(m_checked, 1);
        EXPECT_EQ(Prefs().GetInt(SlowDeviceCheck::DEVICE_SPEED_CHECK, -1), c.type);
        EXPECT_EQ(Prefs().GetInt(SlowDeviceCheck::DEVICE_SPEED_FRAMERATE, -1), c.threshold);
    }
}

TEST_F(SlowDeviceCheckTest, EveryMeasurementStartsAfreshAndSkipsFramesThatTookNoTime)
{
    UseSettings(28, 1);
    Measure(0.25, 1);
    float first = SlowDeviceCheck::GetAverageFPS();
    EXPECT_FLOAT_EQ(first, 4.0f);
    // A second measurement gives the same result: nothing is carried over from the first.
    Measure(0.25, 1);
    EXPECT_FLOAT_EQ(SlowDeviceCheck::GetAverageFPS(), first);

    // Frames without time (a paused clock) are not samples.
    UseSettings(28, 3);
    Frames(1, 0.0);
    SlowDeviceCheck::StartCheck(true);
    // Five frames are more than the three samples asked for, so a check still calculating has
    // skipped them. Counting them would divide by zero and make the rate infinite, hence the
    // isfinite check below.
    Frames(5, 0.0);
    EXPECT_EQ(SlowDeviceCheck::GetDeviceType(), SlowDeviceCheck::CALCULATING);
    Frames(3, 0.25);
    EXPECT_NE(SlowDeviceCheck::GetDeviceType(), SlowDeviceCheck::CALCULATING);
    EXPECT_TRUE(std::isfinite(SlowDeviceCheck::GetAverageFPS()));
    // The smoothing starts at the first frame that took time: three samples of 4 fps.
    EXPECT_NEAR(SlowDeviceCheck::GetAverageFPS(), 4.0, 1e-4);
}

TEST_F(SlowDeviceCheckTest, AVerdictSurvivesARestart)
{
    UseSettings(28, 10);
    Measure(1.0 / 60.0, 10);
    ASSERT_EQ(SlowDeviceCheck::GetDeviceType(), SlowDeviceCheck::NORMAL);
    // Closing and reopening the preferences makes the verdict come back from the folder, and the
    // reset drops the copy in memory.
    Platform::Preferences::CloseShared();
    Platform::Preferences::OpenShared(m_dir.Path());
    SlowDeviceCheck::ResetForTesting();
    EXPECT_FALSE(SlowDeviceCheck::IsSlowDevice());
    EXPECT_FALSE(SlowDeviceCheck::IsCheckNeeded());
}

} // namespace
