/*
 * Checks the record HapticsDevice keeps of its calls: operation, generator, frame and time, with
 * old entries giving way to new ones. The record is static, so the fixture empties it before each
 * test.
 */
#include "platform/HapticsDevice.h"

#include "support/KernelFixture.h"

using namespace Platform;

namespace
{

class HapticsDeviceTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        HapticsDevice::ClearEvents();
    }
};

TEST_F(HapticsDeviceTest, RecordsEachCallWithItsGeneratorAndTheLoopTime)
{
    // The calls below are recorded although the device reports no support.
    EXPECT_FALSE(HapticsDevice::IsSupported());
    HapticsDevice::InstantiateFeedbackGenerator(1);
    // Puts three frames between the first two calls, so their entries differ by 3 in frame and by
    // 3 * FRAME in time.
    Frames(3);
    HapticsDevice::TriggerFeedbackGenerator(1);
    HapticsDevice::PrepareFeedbackGenerator(4);
    HapticsDevice::ReleaseFeedbackGenerator(4);

    const auto& events = HapticsDevice::Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].operation, HapticOperation::Instantiate);
    EXPECT_EQ(events[1].operation, HapticOperation::Trigger);
    EXPECT_EQ(events[1].generatorId, 1);
    EXPECT_EQ(events[1].frame, events[0].frame + 3);
    EXPECT_NEAR(events[1].time - events[0].time, 3 * FRAME, 1e-9);
    EXPECT_EQ(HapticsDevice::Count(HapticOperation::Trigger), 1);
    EXPECT_EQ(HapticsDevice::Count(HapticOperation::Prepare, 4), 1);
    EXPECT_EQ(HapticsDevice::Count(HapticOperation::Prepare, 1), 0);
}

TEST_F(HapticsDeviceTest, TheRecordKeepsTheMostRecentCallsOnly)
{
    for (int i = 0; i < static_cast<int>(HapticsDevice::MAX_EVENTS) + 10; ++i)
    {
        HapticsDevice::TriggerFeedbackGenerator(i);
    }
    EXPECT_LE(HapticsDevice::Events().size(), HapticsDevice::MAX_EVENTS);
    // The ids run from 0 to MAX_EVENTS + 9, so the last one shows that the newest call was kept.
    EXPECT_EQ(HapticsDevice::Events().back().generatorId, static_cast<int>(HapticsDevice::MAX_EVENTS) + 9);
}

} // namespace
