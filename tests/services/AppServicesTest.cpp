/*
 * Drives the audio manager, its clip table, the rate prompt and the consent manager through their
 * public calls, without the game around them. The fixture starts each test with preferences in a
 * temporary folder, an empty clip table and no audio template. A test that wants channels
 * therefore registers the service templates before it instantiates the manager; one that skips
 * this works with a bare manager. The clip table is filled from the manager in force, so a test
 * that swaps managers must also reset the table.
 */
#include "core/DeviceSettingsManager.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "services/AudioChannel.h"
#include "services/AudioChannels.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "services/GDPRData.h"
#include "services/GDPRManager.h"
#include "services/RateAppManager.h"
#include "services/ServiceTemplates.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Core::Audio;

namespace
{

class AppServicesTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        // The kernel comes up first, then the state that outlives an engine is put in order:
        // preferences, clip table and template registry.
        KernelFixture::SetUp();
        Platform::Preferences::OpenShared(m_dir.Path());
        AudioClips::ResetForTesting();
        // Without this the first test could find a template left by an earlier one, and its check
        // for no manager would fail.
        Platform::Templates::Unregister(AudioManager::PREFAB_NAME);
    }
    void TearDown() override
    {
        // The kernel goes down while the preferences are still open, in case an object reads or
        // stores something on its way out.
        KernelFixture::TearDown();
        AudioClips::ResetForTesting();
        Platform::Templates::Unregister(AudioManager::PREFAB_NAME);
        Platform::Preferences::CloseShared();
    }

    // A reference with a name alone plays nothing, so the silent clip is what makes the channel
    // busy for the given seconds.
    static AudioClipReference Clip(const std::string& name, float length)
    {
        AudioClipReference reference(name);
        reference.audioClip = AudioClip::Silent(name, length);
        return reference;
    }

    // As a member it is made before SetUp and removed after TearDown, so the folder exists for as
    // long as the preferences are open.
    TempDir m_dir{"zorblit-services"};
};

} // namespace

TEST_F(AppServicesTest, AudioManagerIsMadeOnceFromItsTemplate)
{
    AudioManager::Instantiate();
    // The search goes through the engine because Instance() makes a bare manager when there is
    // none, which would hide the result.
    EXPECT_EQ(Platform::Engine::Get().FindComponentOfType<AudioManager>(), nullptr) << "no template, no manager";

    RegisterServiceTemplates();
    AudioManager::Instantiate();
    // The second call must find the first manager and leave it alone, hence one component below.
    AudioManager::Instantiate();
    EXPECT_EQ(Platform::Engine::Get().FindComponentsOfType<AudioManager>().size(), 1u);

    AudioManager* audio = AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->GetChannelCount(), 5);
    EXPECT_EQ(audio->GetChannel(AudioChannels::CHANNEL_MUSIC)->Object()->Name(), "Music Channel (1)");
    EXPECT_EQ(audio->GetChannel(AudioChannels::CHANNEL_SMASH)->Object()->Name(), "Smash Channel (4)");
}

TEST_F(AppServicesTest, PlayInterruptsABusyChannelOnlyWhenForced)
{
    RegisterServiceTemplates();
    AudioManager::Instantiate();
    AudioManager* audio = AudioManager::Instance();
    AudioChannel* music = audio->GetChannel(AudioChannels::CHANNEL_MUSIC);
    int ended = 0;

    audio->Play(AudioClipReference("silent"), AudioChannels::CHANNEL_MUSIC, 0, true, false, nullptr, nullptr);
    EXPECT_FALSE(music->IsPlaying()) << "a reference without a clip plays nothing";

    audio->Play(Clip("BGM", 0.5f), AudioChannels::CHANNEL_MUSIC, 0, true, false, [&ended] { ++ended; }, nullptr);
    audio->Play(Clip("Other", 0.5f), AudioChannels::CHANNEL_MUSIC, 0, false, false, nullptr, nullptr);
    EXPECT_EQ(music->GetCurrentClipName(), "BGM") << "not forced: the busy channel keeps its clip";

    // 40 frames at 60 a second are 0.67 s, past the clip's 0.5 s.
    Frames(40);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(ended, 1) << "the end callback runs once the clip's length has passed";

    audio->Play(Clip("BGM", 0.5f), AudioChannels::CHANNEL_MUSIC, 0, true, true, nullptr, nullptr);
    audio->Play(Clip("SMASH", 0.5f), AudioChannels::CHANNEL_MUSIC, 0, true, false, nullptr, nullptr);
    EXPECT_EQ(music->GetCurrentClipName(), "SMASH") << "forced: the channel is interrupted";

    // The template has channels 0 to 4, so 7 falls outside and takes the fallback.
    audio->Play(Clip("SMASH", 0.5f), 7, 0, true, false, nullptr, nullptr);
    EXPECT_EQ(audio->GetClipsPlayedAtPoint(), 1) << "an invalid channel plays once at the origin";
}

TEST_F(AppServicesTest, OneShotsNeedAClipGroup)
{
    // Made directly and not from the template, this manager has neither channels nor a clip group,
    // so the name cannot be resolved.
    AudioManager* bare = Platform::SceneObject::CreateWith<AudioManager>("Bare");
    EXPECT_NO_THROW(bare->PlayOneShot("BUTTON_BACK", AudioChannels::CHANNEL_SFX, 1.0f));
    EXPECT_EQ(bare->GetClipsPlayedAtPoint(), 0);

    auto group = std::make_shared<AudioClipGroup>();
    group->audioClips.push_back(Clip("BUTTON_BACK", 0.1f));
    bare->SetAudioClips(group);
    bare->PlayOneShot("BUTTON_BACK", AudioChannels::CHANNEL_SFX, 1.0f);
    EXPECT_EQ(bare->GetClipsPlayedAtPoint(), 1) << "without channels the one-shot plays at the origin";
}

TEST_F(AppServicesTest, ClipTableTakesEntriesByIndexWithEntryZeroForMissingOnes)
{
    RegisterServiceTemplates();
    AudioManager::Instantiate();
    ASSERT_GE(AudioManager::Instance()->GetAudioClips()->audioClips.size(), static_cast<size_t>(AudioClips::COUNT));
    EXPECT_EQ(AudioClips::SMASH().name, "SMASH");
    EXPECT_EQ(AudioClips::BGM().name, "BGM") << "the template carries every index the game uses";

    // A group of ten entries: the fields past its end all hold entry 0.
    Platform::Engine::Get().Reset();
    // The table still holds the template's clips after the engine reset; cleared, it is read again
    // from the manager made below.
    AudioClips::ResetForTesting();
    std::vector<AudioClipReference> ten;
    for (int i = 0; i < 10; ++i)
    {
        ten.push_back(Clip("CLIP_" + std::to_string(i), 0.1f));
    }
    Platform::SceneObject::CreateWith<AudioManager>("Ten")->SetAudioClips(std::make_shared<AudioClipGroup>(ten));
    // TICKING_LOOP is index 9, the last one that ten entries cover. Index 10, BUTTON_POSITIVE, is
    // the first to fall back to CLIP_0.
    EXPECT_EQ(AudioClips::TICKING_LOOP().name, "CLIP_9");
    for (int index = 10; index < AudioClips::COUNT; ++index)
    {
        EXPECT_EQ(AudioClips::At(index).name, "CLIP_0") << index;
    }
    EXPECT_EQ(AudioClipGroup(std::vector<AudioClipReference>{}).GetClipAtIndex(3).name, "") << "an empty group gives an empty reference";
}

TEST_F(AppServicesTest, RatePromptWaitsOnTheScreenItIsGiven)
{
    RateAppManager* rate = RateAppManager::Instance();
    // The default is checked first, so that the setter is seen to change something.
    EXPECT_EQ(rate->GetPopupScreen(), ScreenID::CHALLENGES_SCREEN);
    rate->SetPopupScreen(ScreenID::START_SCREEN);
    EXPECT_EQ(rate->GetPopupScreen(), ScreenID::START_SCREEN);
}

TEST_F(AppServicesTest, ConsentStateFollowsTheStoredAnswerOfTheAssetsVersion)
{
    using Core::GDPR::GDPRManager;
    GDPRManager* gdpr = GDPRManager::Instance();
    EXPECT_TRUE(gdpr->IsEUCountry()) << "an unknown region counts as EU";
    EXPECT_FALSE(gdpr->HasAnsweredGDPR()) << "no asset yet";
    EXPECT_FALSE(gdpr->HasGivenConsent());

    GDPRData consent;
    consent.version = "v2";
    // The answer is stored per version: a yes under v1 stays unseen while the asset asks for v2.
    Core::Utils::SaveDataManager::SetBool(GDPRManager::AGREED_KEY, "v1", true);
    gdpr->SetGDPRData(&consent);
    EXPECT_FALSE(gdpr->HasAnsweredGDPR()) << "an answer to another version does not count";

    Core::Utils::SaveDataManager::SetBool(GDPRManager::AGREED_KEY, "v2", true);
    EXPECT_TRUE(gdpr->HasAnsweredGDPR());
    EXPECT_TRUE(gdpr->HasGivenConsent());
    EXPECT_FALSE(gdpr->CanTrack()) << "inside the EU the device must allow tracking too";

    // No settings are supplied in this test, so the check must return without a popup.
    gdpr->CheckGPDR();
    EXPECT_FALSE(gdpr->WasPopupShown()) << "the question is asked only when the settings enable it";
}
