/*
 * Checks when a haptic cue reaches the device, using the device's recorded events counted by
 * operation and generator id. A trigger passes the on/off switch and the full-screen ad check
 * before its generator fires: 0 for selection, 1 to 3 for light, medium and heavy impact, 4 to 6
 * for the notification outcomes. The cues outlive a test, so SetUp first brings them to a known
 * state, then resets the engine and clears the records. Presses on selected controls and animation
 * events are tested as further ways into the same cues.
 */
#include "core/AnimAudio.h"
#include "core/HapticFeedbackManager.h"

#include "ads/AdsManager.h"
#include "ads/Dispatcher.h"
#include "core/savedata/SaveDataManager.h"
#include "services/AudioManager.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include "platform/HapticsDevice.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"

using Core::HapticFeedbackManager;
using Core::Utils::SaveDataManager;
using Platform::HapticOperation;
using Platform::HapticsDevice;

namespace
{

class HapticFeedbackManagerTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        Platform::Preferences::OpenShared(m_dir.Path());
        Core::Analytics::Dispatcher::ClearSentEvents();
        HapticFeedbackManager::SetSelectedControlQuery(nullptr);
        // The cues are process-wide: give every test ones that are neither released nor prepared.
        HapticFeedbackManager::Instance()->SetHapticEnable(true, false);
        // The switch has to be on by now, as a trigger does nothing while it is off.
        // Trigger(false) brings back a released generator and clears the prepared mark, which
        // gives the state wanted here.
        for (auto type : {HapticFeedbackManager::Type::SELECTION, HapticFeedbackManager::Type::LIGHT_IMPACT,
                          HapticFeedbackManager::Type::MEDIUM_IMPACT, HapticFeedbackManager::Type::HEAVY_IMPACT})
        {
            HapticFeedbackManager::ForType(type).Trigger(false);
        }
        HapticFeedbackManager::NOTIFICATION_HAPTIC().Trigger(HapticFeedbackManager::HapticNotifier::Type::SUCCESS,
                                                             false);
        // Drops the manager used above, so a test's first Instance() call reads the switch from
        // the save store again.
        Platform::Engine::Get().Reset();
        // Turning the switch on above reported an event of its own, so the list is cleared a
        // second time.
        Core::Analytics::Dispatcher::ClearSentEvents();
        HapticsDevice::ClearEvents();
    }
    void TearDown() override
    {
        // A query may capture a test's locals, so it must not stay installed after the test.
        HapticFeedbackManager::SetSelectedControlQuery(nullptr);
        KernelFixture::TearDown();
        Platform::Preferences::CloseShared();
    }

    // The default id of -1 counts the triggers of all generators together.
    static int Triggers(int id = -1) { return HapticsDevice::Count(HapticOperation::Trigger, id); }

    TempDir m_dir{"zorblit-haptics"};
};

TEST_F(HapticFeedbackManagerTest, TheSwitchIsReadFromTheSaveStoreAndDefaultsToOn)
{
    EXPECT_TRUE(HapticFeedbackManager::Instance()->HapticEnabled());
    // The switch is read when the manager is created, so the old manager has to go before the
    // stored value can take effect.
    Platform::Engine::Get().Reset();
    SaveDataManager::SetBool(HapticFeedbackManager::HAPTIC_ENABLED_KEY, false);
    EXPECT_FALSE(HapticFeedbackManager::Instance()->HapticEnabled());
    EXPECT_FALSE(HapticFeedbackManager::DeviceSupportsHaptic());
}

TEST_F(HapticFeedbackManagerTest, SettingTheSwitchReportsItAndSavesItOnlyWhenAsked)
{
    HapticFeedbackManager* manager = HapticFeedbackManager::Instance();
    manager->SetHapticEnable(false, false);
    EXPECT_FALSE(manager->HapticEnabled());
    // Nothing has been saved yet, so the default comes back. The reads here use the opposite of
    // the expected saved value as default, so a missing key cannot pass for a stored one.
    EXPECT_TRUE(SaveDataManager::GetBool(HapticFeedbackManager::HAPTIC_ENABLED_KEY, true));
    manager->SetHapticEnable(false, true);
    EXPECT_FALSE(SaveDataManager::GetBool(HapticFeedbackManager::HAPTIC_ENABLED_KEY, true));
    manager->SetHapticEnable(true, true);
    EXPECT_TRUE(SaveDataManager::GetBool(HapticFeedbackManager::HAPTIC_ENABLED_KEY, false));

    const auto& sent = Core::Analytics::Dispatcher::GetSentEvents();
    // Each call reports, including the second one, which leaves the switch off as it was, and
    // whether or not the value is saved.
    ASSERT_EQ(sent.size(), 3u);
    const char* statuses[] = {"off", "off", "on"};
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(sent[i].name, "haptic_toggled");
        ASSERT_TRUE(sent[i].params.has_value());
        EXPECT_EQ(sent[i].params->Get("status").AsString(), statuses[i]);
    }
}

TEST_F(HapticFeedbackManagerTest, WithTheSwitchOffNoGeneratorCallHappensAtAll)
{
    HapticFeedbackManager::HapticFeedback& light = HapticFeedbackManager::LIGHT_IMPACT_HAPTIC();
    // Released while the switch is still on, because with it off Release() would not reach the
    // device.
    light.Release();
    ASSERT_TRUE(light.IsReleased());
    // Removes the release just made, so the empty list below speaks only for the calls made with
    // the switch off.
    HapticsDevice::ClearEvents();

    HapticFeedbackManager::Instance()->SetHapticEnable(false, false);
    light.Trigger(true);
    light.Prepare();
    light.Release();
    HapticFeedbackManager::NOTIFICATION_HAPTIC().Trigger(HapticFeedbackManager::HapticNotifier::Type::FAIL, true);
    EXPECT_TRUE(HapticsDevice::Events().empty());
    EXPECT_TRUE(light.IsReleased());

    HapticFeedbackManager::Instance()->SetHapticEnable(true, false);
    light.Trigger(false);
    EXPECT_EQ(HapticsDevice::Count(HapticOperation::Instantiate, 1), 1); // a released generator comes back first
    EXPECT_EQ(Triggers(1), 1);
    EXPECT_FALSE(light.IsReleased());
}

TEST_F(HapticFeedbackManagerTest, TriggersReachTheirGeneratorAndStayPreparedWhenAsked)
{
    HapticFeedbackManager::HapticFeedback& medium = HapticFeedbackManager::MEDIUM_IMPACT_HAPTIC();
    // The argument asks for the generator to be prepared again after firing, hence one Trigger and
    // one Prepare for id 2.
    medium.Trigger(true);
    EXPECT_EQ(Triggers(2), 1);
    EXPECT_EQ(HapticsDevice::Count(HapticOperation::Prepare, 2), 1);
    EXPECT_TRUE(medium.IsPrepared());
    medium.Trigger(false);
    EXPECT_FALSE(medium.IsPrepared());

    // The notification cue fires generator 4 + the outcome and keeps its own id.
    using Notifier = HapticFeedbackManager::HapticNotifier;
    HapticFeedbackManager::NOTIFICATION_HAPTIC().Trigger(Notifier::Type::SUCCESS, false);
    HapticFeedbackManager::NOTIFICATION_HAPTIC().Trigger(Notifier::Type::WARNING, false);
    HapticFeedbackManager::NOTIFICATION_HAPTIC().Trigger(Notifier::Type::FAIL, false);
    EXPECT_EQ(Triggers(4), 1);
    EXPECT_EQ(Triggers(5), 1);
    EXPECT_EQ(Triggers(6), 1);
    EXPECT_EQ(HapticFeedbackManager::NOTIFICATION_HAPTIC().GetId(), 4);
}

TEST_F(HapticFeedbackManagerTest, NoCueReachesTheDeviceWhileAFullScreenAdShows)
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    HapticFeedbackManager::HapticFeedback& heavy = HapticFeedbackManager::HEAVY_IMPACT_HAPTIC();
    // Prepared before the ad starts, so the test can tell a suppressed trigger from one that is
    // skipped altogether.
    heavy.Prepare();
    ASSERT_TRUE(heavy.IsPrepared());

    ads->OnAdStarted();
    heavy.Trigger(false);
    EXPECT_EQ(Triggers(), 0);
    EXPECT_FALSE(heavy.IsPrepared()); // the prepared mark is still cleared

    ads->OnAdFinished();
    heavy.Trigger(false);
    EXPECT_EQ(Triggers(3), 1);
}

TEST_F(HapticFeedbackManagerTest, APressOnASelectedControlTicksUnlessItIsTaggedOrHapticsAreOff)
{
    // Creates the manager up front: the presses below are noticed through the frame loop, not
    // through a call to it.
    HapticFeedbackManager::Instance();
    Platform::SceneObject* button = Platform::SceneObject::Create("Button");
    Platform::SceneObject* selected = nullptr;
    // The query captures the variable by reference, so changing the selection later needs no new
    // query.
    HapticFeedbackManager::SetSelectedControlQuery([&] { return selected; });
    auto press = [this] {
        // Down and up get a frame each, so every press is seen as a separate one.
        Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, 10, 10});
        Frames(1);
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, 10, 10});
        Frames(1);
    };

    press(); // nothing selected
    EXPECT_EQ(Triggers(0), 0);
    selected = button;
    press();
    EXPECT_EQ(Triggers(0), 1);
    Frames(3); // no press, no tick
    Platform::Input::QueuePointer({Platform::PointerPhase::Down, 1, 10, 10}); // not the primary pointer
    Frames(1);
    EXPECT_EQ(Triggers(0), 1);

    button->SetTag(HapticFeedbackManager::DONT_TRIGGER_HAPTIC_TAG);
    // The counts are running totals: staying at 1 means this press added no tick.
    press();
    EXPECT_EQ(Triggers(0), 1);
    // With the tag gone, the switch alone has to keep the next press silent.
    button->SetTag("Untagged");
    HapticFeedbackManager::Instance()->SetHapticEnable(false, false);
    press();
    EXPECT_EQ(Triggers(0), 1);
}

TEST_F(HapticFeedbackManagerTest, AnimationEventsFireTheirCueOrNothing)
{
    Core::AnimAudio* anim = Platform::SceneObject::CreateWith<Core::AnimAudio>("Animated");
    // Types 0 to 3 fire the generator with the same id, while -1 and 4 lie just outside and are
    // ignored, so six calls give four triggers.
    for (int type = -1; type <= 4; ++type)
    {
        anim->AnimEventHaptic(type);
    }
    EXPECT_EQ(Triggers(), 4);
    for (int id = 0; id < 4; ++id)
    {
        EXPECT_EQ(Triggers(id), 1) << id;
    }
    // Cues fired from an animation are not kept prepared afterwards.
    EXPECT_EQ(HapticsDevice::Count(HapticOperation::Prepare), 0);
    // Without an audio manager a sound event plays nothing and creates nothing.
    anim->AnimEventPlaySound("BUTTON_BACK");
    EXPECT_FALSE(Core::Audio::AudioManager::IsInitialised());
}

} // namespace
