/*
 * Runs the audio manager built from the game's template against a recording backend, and checks
 * what was started, in which mixer group, how loud and when. Calls go to the manager, which passes
 * them to a channel's source; frames then move the mixer, the fades and the end callbacks along,
 * so a test runs frames before it reads recorded events. The switches for audio, music and effects
 * pick a mixer snapshot and are stored in a settings file that is read when the manager starts.
 * The fixture keeps that file in a temporary folder and collects log lines of warning level and
 * above.
 */
#include "ads/Dispatcher.h"
#include "core/JSON.h"
#include "core/utils/FileUtils.h"
#include "services/AudioChannel.h"
#include "services/AudioChannels.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "services/ServiceTemplates.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RecordingAudioBackend.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Core::Audio;
using Core::Analytics::Dispatcher;
using Platform::AudioEventType;

namespace
{

// Needs no sound file: the clip has a length, which timing tests rely on, but adds nothing to the
// recorded peak.
AudioClipReference Clip(const std::string& name, double seconds)
{
    AudioClipReference reference(name);
    reference.audioClip = AudioClip::Silent(name, seconds);
    return reference;
}

// The game's audio template, its sounds read from the build's assets.
class AudioManagerTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // Data path and asset root belong to the whole process, so the old values are kept and put
        // back in TearDown.
        m_previousData = Platform::App::DataPath();
        m_previousAssets = Platform::Assets::Root();
        Platform::App::SetDataPath(m_dir.Path());
        // Set before the templates are registered, because the template's sounds are found under
        // this root.
        Platform::Assets::SetRoot(std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets");
        // Without a backend of its own the output uses the recording one, which Rec() dereferences
        // unchecked.
        Platform::AudioOutput::SetBackend(nullptr);
        AudioClips::ResetForTesting();
        Dispatcher::ClearSentEvents();
        // The listener refers to the fixture, so it must be removed before the fixture goes. Lines
        // below warning level are dropped, which lets tests count complaints exactly.
        m_log = Platform::Log::AddListener([this](Platform::LogLevel level, const std::string& line) {
            if (level >= Platform::LogLevel::Warning)
            {
                m_warnings.push_back(line);
            }
        });
        RegisterServiceTemplates();
    }

    void TearDown() override
    {
        Platform::Log::RemoveListener(m_log);
        KernelFixture::TearDown();
        Platform::Templates::Unregister(AudioManager::PREFAB_NAME);
        AudioClips::ResetForTesting();
        Platform::App::SetDataPath(m_previousData);
        Platform::Assets::SetRoot(m_previousAssets);
    }

    // Makes the manager and starts it (it reads the settings file when it starts).
    AudioManager* Start()
    {
        AudioManager::Instantiate();
        // The settings are read in this frame, so a test that wants its own file writes it before
        // calling Start().
        Frames(1);
        return AudioManager::Instance();
    }

    static Platform::RecordingAudioBackend& Rec() { return *Platform::AudioOutput::Recording(); }

    std::filesystem::path SettingsFile() const { return m_dir.Path() / AudioManager::SAVE_FILE; }

    void WriteSettings(const std::string& text) const { ASSERT_TRUE(::Utils::FileUtils::WriteTextFile(SettingsFile().string(), text)); }

    // No value means no file, which differs from an empty file: the settings test expects a
    // warning for the second and none for the first.
    std::optional<std::string> ReadSettings() const
    {
        std::error_code ec;
        if (!std::filesystem::exists(SettingsFile(), ec))
        {
            return std::nullopt;
        }
        return ::Utils::FileUtils::ReadTextFile(SettingsFile().string());
    }

    // The snapshot the mixer is in.
    static std::string Snapshot()
    {
        const auto& mixer = AudioManager::Instance()->GetAudioMixer();
        return mixer->SnapshotName(mixer->CurrentSnapshot());
    }

    // The groups the clips started in, in order.
    static std::vector<std::string> StartedGroups(const std::string& clip)
    {
        std::vector<std::string> groups;
        for (const Platform::AudioEvent& event : Rec().Events())
        {
            // A main clip and a one-shot are recorded as different events; both count as a start
            // here.
            if ((event.type == AudioEventType::Start || event.type == AudioEventType::OneShot) && event.clip == clip)
            {
                groups.push_back(event.group);
            }
        }
        return groups;
    }

    // Made before SetUp and removed after TearDown, so the settings file has a home for the whole
    // life of the manager.
    TempDir m_dir{"zorblit-audio"};
    std::filesystem::path m_previousData;
    std::filesystem::path m_previousAssets;
    uint64_t m_log = 0;
    std::vector<std::string> m_warnings;
};

} // namespace

TEST_F(AudioManagerTest, TheTemplateCarriesTheMixerChannelsAndEveryClipOfTheGame)
{
    AudioManager* audio = Start();
    ASSERT_NE(audio, nullptr);

    const std::vector<std::string> channels = {"Master Channel (0)", "Music Channel (1)", "SFX Channel (2)",
                                               "Bounce Channel (3)", "Smash Channel (4)"};
    ASSERT_EQ(audio->GetChannelCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(audio->GetChannel(i)->Object()->Name(), channels[static_cast<size_t>(i)]);
        // Channel number and mixer group index must agree, otherwise a switch or snapshot would
        // act on the wrong channel.
        EXPECT_EQ(audio->GetAudioSourceForChannel(i)->OutputGroup().index, static_cast<size_t>(i));
    }
    // These are SFX, Bounce and Smash, the ones that take turns when a one-shot names no channel.
    EXPECT_EQ(audio->GetOneShotChannelCount(), 3);

    // Every index the game reaches, by its field's name.
    const char* indexed[AudioClips::COUNT] = {
        "SMASH", "AUDIO_SFX_PRESSED_STAR", "AUDIO_SFX_NOT_NOW", "AUDIO_SFX_CONFIRM", "AUDIO_SFX_LEAVE_FEEDBACK",
        "AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED", "AUDIO_XP_AUDIO_BACK", "AUDIO_XP_REROLL", "AUDIO_XP_EQUIP_PRESSED",
        "TICKING_LOOP", "BUTTON_POSITIVE", "BUTTON_NEGATIVE", "BGM", "MENU_SELECT"};
    // The position in the array is the index under test. More names than COUNT would not compile,
    // and fewer would leave null pointers at the end.
    for (int i = 0; i < AudioClips::COUNT; ++i)
    {
        EXPECT_EQ(AudioClips::At(i).name, indexed[i]) << i;
        ASSERT_NE(AudioClips::At(i).audioClip, nullptr) << indexed[i];
        // A clip object alone is not enough; frames above 0 show that sound data was really
        // loaded.
        EXPECT_GT(AudioClips::At(i).audioClip->Frames(), 0u) << indexed[i] << " is a packaged sound";
    }
    // Every name callers look up, and the game's own sounds.
    for (const char* name : {"AUDIO_SFX_POPUP_APPEARS", "AUDIO_SFX_PRESSED_STAR", "AUDIO_SFX_NOT_NOW", "AUDIO_SFX_CONFIRM",
                             "AUDIO_SFX_LEAVE_FEEDBACK", "AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED", "AUDIO_XP_AUDIO_BACK",
                             "AUDIO_XP_REROLL", "AUDIO_NO_THANKS", "GIFT_BOX_FALLS", "GIFT_BOX_SQUEEZE", "MENU_SELECT",
                             "MENU_CANCEL", "BUTTON_POSITIVE", "BUTTON_BACK", "RING_SMASH", "BALL_BOUNCE"})
    {
        // This goes through the group by name and so reaches sounds outside the index table, such
        // as BALL_BOUNCE.
        const AudioClipReference clip = audio->GetAudioClips()->GetClipFromName(name);
        ASSERT_NE(clip.audioClip, nullptr) << name;
        EXPECT_GT(clip.audioClip->Frames(), 0u) << name;
    }
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
    EXPECT_EQ(Snapshot(), "All");
}

TEST_F(AudioManagerTest, PlayInterruptsABusyChannelOnlyWhenForced)
{
    AudioManager* audio = Start();
    AudioChannel* sfx = audio->GetChannel(AudioChannels::CHANNEL_SFX);
    struct Case
    {
        // Whether a clip named Old is already playing when New is asked for.
        bool busy;
        bool force;
        const char* heard;
    };
    // Old neither loops nor has a callback, while New has both. With a busy channel and no force,
    // looping and the pending end must therefore both read false.
    for (const Case& c : {Case{false, false, "New"}, Case{false, true, "New"}, Case{true, false, "Old"}, Case{true, true, "New"}})
    {
        // Empties the channel, so that a case does not inherit the clip of the one before.
        audio->Stop(AudioChannels::CHANNEL_SFX);
        if (c.busy)
        {
            audio->Play(Clip("Old", 5.0), AudioChannels::CHANNEL_SFX, 0, true, false, nullptr, nullptr);
        }
        int called = 0;
        // The callback refers to a local of this loop body. That holds because the clips last 5 s
        // and the test runs no frames, so no clip reaches its end.
        audio->Play(Clip("New", 5.0), AudioChannels::CHANNEL_SFX, 0, c.force, true, [&called] { ++called; }, nullptr);
        EXPECT_EQ(sfx->GetCurrentClipName(), c.heard) << c.busy << c.force;
        EXPECT_TRUE(sfx->IsPlaying());
        EXPECT_EQ(sfx->IsLooping(), std::string(c.heard) == "New") << "a refused play changes nothing";
        EXPECT_EQ(sfx->IsInvoking(AudioChannel::CLIP_ENDED), std::string(c.heard) == "New")
            << "a refused play drops its callback";
    }
    audio->Play(AudioClipReference("Nothing"), AudioChannels::CHANNEL_MUSIC, 0, true, false, nullptr, nullptr);
    EXPECT_FALSE(audio->GetChannel(AudioChannels::CHANNEL_MUSIC)->IsPlaying()) << "a reference without a clip is silence";
}

TEST_F(AudioManagerTest, AOneShotPlaysOnTopOfTheChannelsMainClip)
{
    AudioManager* audio = Start();
    audio->Play(AudioClips::TICKING_LOOP(), AudioChannels::CHANNEL_SFX, 0, true, true, nullptr, nullptr);
    Frames(1);
    // Sent to the channel that is already looping, so its source has to carry two sounds at once.
    audio->PlayOneShot("BUTTON_POSITIVE", AudioChannels::CHANNEL_SFX, 1.0f);
    Frames(2);
    EXPECT_TRUE(audio->GetChannel(AudioChannels::CHANNEL_SFX)->IsPlaying());
    EXPECT_EQ(audio->GetChannel(AudioChannels::CHANNEL_SFX)->GetCurrentClipName(), "TICKING_LOOP");
    EXPECT_EQ(StartedGroups("BUTTON_POSITIVE"), std::vector<std::string>{"SFX"});
    // No stop was recorded, so the loop ran on beneath the one-shot and was not restarted after
    // it.
    EXPECT_TRUE(Rec().EventsOf(AudioEventType::Stop, "TICKING_LOOP").empty());
    // Works because both are packaged sounds; clips made with Clip() would leave the peak at 0.
    EXPECT_GT(Rec().Peak(), 0) << "something was heard";
}

TEST_F(AudioManagerTest, OneShotsWithoutAChannelTakeTheOneShotChannelsInTurn)
{
    AudioManager* audio = Start();
    const AudioClipReference blip = audio->GetAudioClips()->GetClipFromName("MENU_SELECT");
    // Four plays over three channels: 2, 3, 4 and then 2 again, which shows the turn wrapping
    // round.
    for (int i = 0; i < 4; ++i)
    {
        audio->PlayOneShot(blip, AudioChannels::CHANNEL_ONESHOT, 0.5f);
        Frames(1);
    }
    EXPECT_EQ(StartedGroups("MENU_SELECT"), (std::vector<std::string>{"SFX", "Bounce", "Smash", "SFX"}));
    // The turn leaves its volume on the channels it used (they keep it for later plays).
    EXPECT_FLOAT_EQ(audio->GetChannel(AudioChannels::CHANNEL_BOUNCE)->GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio->GetAudioSourceForChannel(AudioChannels::CHANNEL_BOUNCE)->Volume(), 0.5f);
    EXPECT_TRUE(m_warnings.empty());

    // A number that is no channel at all: one log line, and the turn goes on.
    audio->PlayOneShot(blip, 12, 1.0f);
    Frames(1);
    EXPECT_EQ(m_warnings.size(), 1u);
    // The fourth play had used SFX, so the fifth falls to Bounce: a bad number costs a warning but
    // moves the turn on as usual.
    EXPECT_EQ(StartedGroups("MENU_SELECT").back(), "Bounce");
}

TEST_F(AudioManagerTest, EachSwitchCombinationSelectsItsSnapshot)
{
    AudioManager* audio = Start();
    AudioChannel* music = audio->GetChannel(AudioChannels::CHANNEL_MUSIC);
    // Music has to be playing for its gain to mean anything in the cases below.
    audio->Play(AudioClips::BGM(), AudioChannels::CHANNEL_MUSIC, 0, true, true, nullptr, nullptr);
    struct Case
    {
        bool audio;
        bool music;
        bool sfx;
        const char* snapshot;
        // Whether the music source comes out with a gain above 0 in that snapshot; the next field
        // says the same for the effects.
        bool musicHeard;
        bool effectsHeard;
    };
    const Case cases[] = {
        {true, true, true, "All", true, true},        {true, true, false, "MusicOnly", true, false},
        {true, false, true, "SFXOnly", false, true},  {true, false, false, "None", false, false},
        {false, true, true, "None", false, false},    {false, true, false, "None", false, false},
        {false, false, true, "None", false, false},   {false, false, false, "None", false, false},
    };
    for (const Case& c : cases)
    {
        // The second argument asks for saving and the third for the analytics event; both are off,
        // so the loop touches just the mixer.
        audio->SetMusicEnable(c.music, false, false);
        audio->SetSFXEnable(c.sfx, false, false);
        audio->SetAudioEnable(c.audio, false, false);
        // Names the case by its switches in the order audio, music, effects: 101 is audio on,
        // music off, effects on.
        const std::string what = std::to_string(c.audio) + std::to_string(c.music) + std::to_string(c.sfx);
        EXPECT_EQ(Snapshot(), c.snapshot) << what;
        EXPECT_EQ(music->GetAudioSource()->EffectiveGain() > 0.0f, c.musicHeard) << what;
        // The smash channel stands in for the effects groups here.
        EXPECT_EQ(audio->GetAudioSourceForChannel(AudioChannels::CHANNEL_SMASH)->EffectiveGain() > 0.0f, c.effectsHeard)
            << what;
    }
    // The first start wrote the file with the three switches on, so a false in it could only have
    // come from the loop above.
    EXPECT_FALSE(ReadSettings()->find("false") != std::string::npos) << "switches set without save leave the file";
    EXPECT_TRUE(Dispatcher::GetSentEvents().empty());

    // The ads' mute: silent at once, the switches untouched; putting audio back restores all.
    audio->SetAudioEnable(true, false, false);
    audio->SetMusicEnable(true, false, false);
    audio->SetSFXEnable(true, false, false);
    audio->MuteForAds();
    EXPECT_EQ(Snapshot(), "None");
    // The mute goes past the switch, which still reads true.
    EXPECT_TRUE(audio->AudioEnabled());
    // Sets the value the switch already has. It must select the snapshot again all the same; a
    // setter that returned early on an unchanged value would leave the game silent after an ad.
    audio->SetAudioEnable(true, false, false);
    EXPECT_EQ(Snapshot(), "All");
}

TEST_F(AudioManagerTest, SwitchesSendTheirEventAndSaveWhenAsked)
{
    AudioManager* audio = Start();
    struct Case
    {
        // A member pointer lets one loop drive the three setters, which share the same signature.
        void (AudioManager::*set)(bool, bool, bool);
        bool enable;
        bool save;
        bool send;
        const char* event;
        const char* stored; // the member that must change in the file, or null
    };
    const Case cases[] = {
        {&AudioManager::SetSFXEnable, false, false, true, "sfx_toggled", nullptr},
        {&AudioManager::SetSFXEnable, false, true, false, nullptr, "\"sfx_key\":false"},
        {&AudioManager::SetMusicEnable, false, true, true, "music_toggled", "\"music_key\":false"},
        {&AudioManager::SetAudioEnable, false, true, true, "sound_toggled", "\"audio_key\":false"},
        {&AudioManager::SetAudioEnable, true, true, true, "sound_toggled", "\"audio_key\":true"},
    };
    // The rows build on each other. The first turns effects off without saving, and the second
    // sets the same value with saving: the file must change although the switch does not.
    for (const Case& c : cases)
    {
        Dispatcher::ClearSentEvents();
        // Read anew for each row, since earlier rows may have saved. The file is there because the
        // first start wrote it.
        const std::string before = *ReadSettings();
        (audio->*c.set)(c.enable, c.save, c.send);
        const auto& sent = Dispatcher::GetSentEvents();
        // Without a name the send flag was off and nothing may have been sent; with one, exactly
        // one event is due.
        if (c.event != nullptr)
        {
            ASSERT_EQ(sent.size(), 1u) << c.event;
            EXPECT_EQ(sent[0].name, c.event);
            ASSERT_TRUE(sent[0].params.has_value());
            EXPECT_EQ(sent[0].params->Get("status").AsString(), c.enable ? "on" : "off");
        }
        else
        {
            EXPECT_TRUE(sent.empty());
        }
        const std::string after = *ReadSettings();
        if (c.stored != nullptr)
        {
            // Searched as text, so the file must be written compactly, with no space after the
            // colon.
            EXPECT_NE(after.find(c.stored), std::string::npos) << after;
        }
        else
        {
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(AudioManagerTest, TheSettingsFileIsReadKeyByKeyAndRewrittenWhenIncomplete)
{
    struct Case
    {
        const char* what;
        // No value leaves the file out altogether, while an empty string writes an empty file.
        std::optional<std::string> text;
        bool audio;
        bool music;
        bool sfx;
        const char* snapshot;
        // True when the manager must write the file itself: it was absent, damaged or lacked a
        // usable key.
        bool rewritten;
    };
    const std::vector<Case> cases = {
        {"first start", std::nullopt, true, true, true, "All", true},
        {"music off", R"({"music_key":false,"sfx_key":true,"audio_key":true})", true, false, true, "SFXOnly", false},
        {"audio off", R"({"audio_key":false,"sfx_key":true,"music_key":true})", false, true, true, "None", false},
        {"music only, the rest missing", R"({"music_key":false})", true, false, true, "SFXOnly", true},
        {"no music key", R"({"sfx_key":false,"audio_key":true})", true, true, false, "MusicOnly", true},
        {"a member that is no boolean", R"({"music_key":"no","sfx_key":false,"audio_key":true})", true, true, false,
         "MusicOnly", true},
        {"not an object", "[true, false]", true, true, true, "All", true},
        {"not JSON", "music_key=false", true, true, true, "All", true},
        {"empty", "", true, true, true, "All", true},
    };
    for (const Case& c : cases)
    {
        // The file is read at start alone, so each case needs a new manager, and the old one must
        // be gone before its file is replaced.
        Platform::Engine::Get().Reset();
        std::filesystem::remove(SettingsFile());
        if (c.text)
        {
            WriteSettings(*c.text);
        }
        // Cleared after the reset and before the start, so the count further down belongs to this
        // case.
        m_warnings.clear();
        AudioManager* audio = Start();
        // Keys stand alone: with music_key holding "no", music falls back to on while the false of
        // sfx_key beside it is still obeyed.
        EXPECT_EQ(audio->AudioEnabled(), c.audio) << c.what;
        EXPECT_EQ(audio->MusicEnabled(), c.music) << c.what;
        EXPECT_EQ(audio->SFXEnabled(), c.sfx) << c.what;
        EXPECT_EQ(Snapshot(), c.snapshot) << c.what;

        const std::optional<std::string> text = ReadSettings();
        ASSERT_TRUE(text.has_value()) << c.what;
        if (!c.rewritten)
        {
            // Compared as text: a complete file must keep its own order of keys, so reading it may
            // not trigger a save.
            EXPECT_EQ(*text, *c.text) << c.what;
            continue;
        }
        // Rewritten whole from the switches in force.
        const JsonValue stored = JSON::JsonDecode(*text);
        ASSERT_TRUE(stored.IsTable()) << c.what;
        // Three members exactly, so a rewrite fills in missing keys and adds no others.
        EXPECT_EQ(stored.AsTable().Size(), 3u) << c.what;
        EXPECT_EQ(stored["audio_key"], JsonValue(c.audio)) << c.what;
        EXPECT_EQ(stored["music_key"], JsonValue(c.music)) << c.what;
        EXPECT_EQ(stored["sfx_key"], JsonValue(c.sfx)) << c.what;
        EXPECT_EQ(m_warnings.size(), c.text ? 1u : 0u) << c.what << ": a damaged file says so, a first start does not";
    }
    // Nothing is left beside the file.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
    {
        (void)entry;
        ++files;
    }
    // The last case leaves its settings file. A second entry would mean that a save had left a
    // helper file behind.
    EXPECT_EQ(files, 1u);
}

TEST_F(AudioManagerTest, AClipEndCallbackRunsOnceAtTheEndOfItsOwnClip)
{
    AudioManager* audio = Start();
    const int channel = AudioChannels::CHANNEL_SFX;
    std::vector<std::string> calls;
    // Makes a callback that notes its name, so the list shows which callbacks ran and in what
    // order. It keeps the bare pointer, which is fine for the string literals used here.
    const auto record = [&calls](const char* name) { return [&calls, name] { calls.push_back(name); }; };

    // A replay before the end: only the second clip's callback runs, at its own end.
    audio->Play(Clip("First", 0.5), channel, 0, true, false, record("first"), nullptr);
    Frames(12); // 0.2 s
    // Second starts at 0.2 s and so ends at 0.7 s. At 0.53 s a callback of First that was still
    // pending would have shown up.
    audio->Play(Clip("Second", 0.5), channel, 0, true, false, record("second"), nullptr);
    Frames(20); // 0.53 s: the first clip's end has passed
    EXPECT_TRUE(calls.empty());
    Frames(12); // 0.73 s
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    Frames(60);
    EXPECT_EQ(calls.size(), 1u) << "a callback runs once";

    // A replay without a callback cancels the one pending; a looping clip calls once too.
    calls.clear();
    audio->Play(Clip("Third", 0.3), channel, 0, true, false, record("third"), nullptr);
    // Follows with no frame between, so Third is replaced before it is heard, and its callback
    // must go with it.
    audio->Play(Clip("Fourth", 0.3), channel, 0, true, false, nullptr, nullptr);
    audio->Play(Clip("Loop", 0.3), AudioChannels::CHANNEL_MUSIC, 0, true, true, record("loop"), nullptr);
    // One second is enough for the 0.3 s loop to come round three times, yet one call is expected.
    Frames(60);
    EXPECT_EQ(calls, std::vector<std::string>{"loop"});

    // The delay counts: the end comes after delay plus length.
    calls.clear();
    // The delay is in samples: 22050 at 44100 a second is 0.5 s, which puts the end at 1.0 s. The
    // checks stand on either side of it, at 0.9 s and 1.03 s.
    audio->Play(Clip("Late", 0.5), channel, 22050, true, false, record("late"), nullptr);
    Frames(54); // 0.9 s
    EXPECT_TRUE(calls.empty());
    Frames(8);
    EXPECT_EQ(calls, std::vector<std::string>{"late"});
}

TEST_F(AudioManagerTest, BadRequestsLogALineAndLeaveTheCallerGoing)
{
    AudioManager* audio = Start();
    // Drops what the start may have logged; from here the count grows by one for each bad request.
    m_warnings.clear();

    audio->PlayOneShot("NO_SUCH_CLIP", AudioChannels::CHANNEL_SFX, 1.0f);
    EXPECT_EQ(m_warnings.size(), 1u) << "an unknown name";

    // A channel that does not exist: once through a temporary source in the effects group.
    audio->Play(AudioClips::BUTTON_NEGATIVE(), 7, 0, true, false, nullptr, nullptr);
    EXPECT_EQ(m_warnings.size(), 2u);
    EXPECT_EQ(audio->GetClipsPlayedAtPoint(), 1);
    // The start is recorded when the mixer runs, so the group can be read only after a frame.
    Frames(1);
    EXPECT_EQ(StartedGroups("BUTTON_NEGATIVE"), std::vector<std::string>{"SFX"});
    Platform::SceneObject* temporary = Platform::Engine::Get().FindObject("One shot audio");
    ASSERT_NE(temporary, nullptr);
    audio->SetSFXEnable(false, false, false);
    // The temporary source belongs to no channel. It falls silent because it plays in the effects
    // group, which the snapshot turns down.
    EXPECT_FLOAT_EQ(temporary->GetComponent<Platform::AudioSource>()->EffectiveGain(), 0.0f)
        << "the switches reach it";
    // Half a second, long enough for this sound to end and its object to be removed.
    Frames(30);
    EXPECT_EQ(Platform::Engine::Get().FindObject("One shot audio"), nullptr) << "the temporary source goes";
    // Puts effects back on, so the requests below run under the same switches as those above.
    audio->SetSFXEnable(true, false, false);

    // Play with -1 takes the same way, without a line: it is the documented fallback.
    audio->Play(AudioClips::BUTTON_NEGATIVE(), AudioChannels::CHANNEL_ONESHOT, 0, true, false, nullptr, nullptr);
    // Still 2 warnings, while the count of clips played at a point rises from 1 to 2.
    EXPECT_EQ(m_warnings.size(), 2u);
    EXPECT_EQ(audio->GetClipsPlayedAtPoint(), 2);

    // A negative delay that came through the unsigned parameter: played at once.
    const uint64_t now = Platform::AudioOutput::FramesMixed();
    // Cast to unsigned, -4410 becomes 18446744073709547206. Taken at its word, that delay would
    // keep the clip from ever being heard.
    audio->Play(AudioClips::BUTTON_POSITIVE(), AudioChannels::CHANNEL_SFX, static_cast<uint64_t>(-4410), true, false,
                nullptr, nullptr);
    EXPECT_EQ(m_warnings.size(), 3u);
    Frames(1);
    const auto starts = Rec().EventsOf(AudioEventType::Start, "BUTTON_POSITIVE");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].frame, now);

    // With channels 0 to 4 and -1 for one-shots, -2 and 5 are the nearest numbers outside on
    // either side, and 100 lies far out.
    for (int channel : {-2, 5, 100})
    {
        EXPECT_NO_THROW(audio->Stop(channel));
        EXPECT_NO_THROW(audio->PauseChannel(channel, 0.0f));
        EXPECT_NO_THROW(audio->SetChannelVolumeInTime(channel, 0.5f, 1.0f));
    }
}

TEST_F(AudioManagerTest, ClipsTakenBeforeTheTemplateExistAreSilence)
{
    // The clip table is read before any audio step ran: a bare manager is made, with no
    // channels and no clip group.
    const AudioClipReference& smash = AudioClips::SMASH();
    // The template is registered in SetUp but was not instantiated, so the table found no clip
    // group to read from.
    EXPECT_EQ(smash.audioClip, nullptr);
    AudioManager* bare = AudioManager::Instance();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetChannelCount(), 0);
    EXPECT_NO_THROW(bare->Play(smash, AudioChannels::CHANNEL_SMASH, 0, true, false, nullptr, nullptr));
    EXPECT_NO_THROW(bare->PlayOneShot("BUTTON_BACK", AudioChannels::CHANNEL_SFX, 1.0f));
    EXPECT_NO_THROW(bare->SetMusicEnable(false, false, false));
    Frames(2);
    // The table keeps the empty entries it read; making the real manager later would not fill them
    // without a reset.
    EXPECT_TRUE(AudioClips::BGM().name.empty());
    // Nothing reached the backend, not even a start of zero length.
    EXPECT_EQ(Rec().Events().size(), 0u);
}

TEST_F(AudioManagerTest, PauseAndUnpauseFadeTheChannelWhenGivenATime)
{
    AudioManager* audio = Start();
    const int channel = AudioChannels::CHANNEL_MUSIC;
    Platform::AudioSource* source = audio->GetAudioSourceForChannel(channel);
    audio->Play(AudioClips::BGM(), channel, 0, true, true, nullptr, nullptr);
    // The playing volume is the measure for the fade down, so the half-way check does not depend
    // on a fixed number.
    const float full = source->Volume();
    ASSERT_GT(full, 0.0f);

    audio->PauseChannel(channel, 0.5f);
    // The channel counts as paused as soon as it is asked, while its source plays on until the
    // fade has reached 0.
    EXPECT_TRUE(audio->GetChannel(channel)->GetChannelPaused());
    Frames(15);
    // A fade of 0.5 s takes 30 frames, so 15 of them leave half. One frame moves the volume by
    // about 3 percent, and the tolerance of 5 allows for one frame either way.
    EXPECT_NEAR(source->Volume(), full * 0.5f, full * 0.05f) << "half way down after a quarter second";
    EXPECT_TRUE(source->IsPlaying());
    Frames(20);
    EXPECT_FLOAT_EQ(source->Volume(), 0.0f);
    // 35 frames have passed, more than the fade's 30. The source pauses at the end, so the way
    // down is still heard.
    EXPECT_TRUE(source->IsPaused());

    // The way back up goes to the channel's base volume (1), and a new fade replaces the old.
    audio->UnpauseChannel(channel, 1.0f);
    Frames(10);
    // Comes 10 frames into a rise of 60 and takes 12 of its own.
    audio->UnpauseChannel(channel, 0.2f);
    Frames(15);
    // After 25 frames the first fade would be at about 0.42. A volume of exactly 1 shows that it
    // no longer writes to the source.
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FALSE(audio->GetChannel(channel)->GetChannelPaused());

    audio->PauseChannel(channel, 0.0f);
    // A time of 0 acts within the call; no frame runs before the check.
    EXPECT_TRUE(source->IsPaused());
    audio->UnpauseChannel(channel, 0.0f);
    EXPECT_TRUE(source->IsPlaying());

    audio->SetChannelVolumeInTime(channel, 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(source->Volume(), 0.25f);
    // Starts from the 0.25 just set: half of the 0.5 s brings it to 0.5, and the target is reached
    // after 30 frames.
    audio->SetChannelVolumeInTime(channel, 0.75f, 0.5f);
    Frames(15);
    EXPECT_NEAR(source->Volume(), 0.5f, 0.03f);
    Frames(20);
    EXPECT_FLOAT_EQ(source->Volume(), 0.75f);
}

TEST_F(AudioManagerTest, ALoopTiedToAnInstigatorStopsWhenItGoes)
{
    AudioManager* audio = Start();
    Platform::SceneObject* owner = Platform::SceneObject::Create("Owner");
    // Looping and an owner are given together, and both are needed for the tie.
    audio->Play(AudioClips::TICKING_LOOP(), AudioChannels::CHANNEL_SFX, 0, true, true, nullptr, owner);
    AudioChannel* channel = audio->GetChannel(AudioChannels::CHANNEL_SFX);
    EXPECT_TRUE(channel->IsTiedToInstigator());
    Frames(3);
    EXPECT_TRUE(channel->IsPlaying());
    Platform::Engine::Get().Destroy(owner);
    // Gives the destruction time to take effect and the channel time to notice that its owner is
    // gone.
    Frames(2);
    EXPECT_FALSE(channel->IsPlaying());
    // The tie is dropped along with the sound, so the channel is free for a later play.
    EXPECT_FALSE(channel->IsTiedToInstigator());

    // Without looping there is no tie.
    audio->Play(AudioClips::TICKING_LOOP(), AudioChannels::CHANNEL_SFX, 0, true, false, nullptr,
                Platform::SceneObject::Create("Other"));
    // The owner is passed in the same way, but a clip that ends by itself needs nobody to stop it.
    EXPECT_FALSE(channel->IsTiedToInstigator());
}
