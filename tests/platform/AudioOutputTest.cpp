/*
 * Runs the audio output into a recording backend and checks the samples, the event timeline and
 * the mixing clock. Clips are made with known sample values, so a captured number can be traced
 * back to a gain or a place in the clip. Most tests start sources, ask for a capture, then advance
 * time, either by engine frames of 735 sample frames or by mixing an exact number directly.
 * Output, engine, asset root and loaded clips are shared state, so loops over playback cases reset
 * the engine first and the clip-file test puts back what it changed.
 */
#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/AudioClip.h"
#include "platform/AudioMixer.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RecordingAudioBackend.h"
#include "platform/SceneObject.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// Low enough that sounds adding up to three times this level stay under the 16-bit ceiling of
// 32767, and round enough to read a gain off directly: 0.125 gives 1250.
constexpr int16_t LEVEL = 10000;

// A clip of `frames` samples all at `value`, so what reaches the output shows the gain alone.
std::shared_ptr<const AudioClip> Constant(const std::string& name, size_t frames, int16_t value = LEVEL)
{
    PcmSound sound;
    sound.samples.assign(frames, value);
    return std::make_shared<const AudioClip>(name, std::move(sound));
}

// A clip whose sample i is i * step: shows where in the clip the output is.
std::shared_ptr<const AudioClip> Ramp(const std::string& name, size_t frames, int16_t step)
{
    PcmSound sound;
    for (size_t i = 0; i < frames; ++i)
    {
        // The product is formed as an int and then narrowed, so callers keep the last sample
        // within 16 bits: 999 * 7 is 6993 and 29999 * 1 is 29999.
        sound.samples.push_back(static_cast<int16_t>(static_cast<int>(i) * step));
    }
    return std::make_shared<const AudioClip>(name, std::move(sound));
}

// The game's shape of mixer: master above music and effects, effects above bounce.
AudioMixerDef GameLikeMixer()
{
    AudioMixerDef def;
    def.name = "Test";
    // The number is the index of the parent, which stands earlier in the list; -1 marks the
    // master. Bounce has 2, which is SFX.
    def.groups = {{"Master", -1}, {"Music", 0}, {"SFX", 0}, {"Bounce", 2}};
    // Volumes go by group index, and a group left off the end counts as 1. A group's gain is the
    // product along its path to the master: Bounce in Half is 0.5 * 0.5 * 0.5 = 0.125, and in
    // MusicOnly it is 0 because SFX is.
    def.snapshots = {{"All", {}}, {"None", {0.0f}}, {"MusicOnly", {1.0f, 1.0f, 0.0f}}, {"Half", {0.5f, 1.0f, 0.5f, 0.5f}}};
    return def;
}

class AudioOutputTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // A null backend selects the recording one, which the next line makes sure of. A failed
        // assertion in SetUp keeps the test body from running, so the tests may use Rec without
        // checking for null.
        AudioOutput::SetBackend(nullptr);
        ASSERT_NE(AudioOutput::Recording(), nullptr);
    }

    // Through the output, which first catches up with a reset of the engine.
    static RecordingAudioBackend& Rec() { return *AudioOutput::Recording(); }

    // Sets the source up without starting it, so a test can still change volume, pitch or looping.
    // A default group has gain 1 and leaves the sound as it is.
    AudioSource* Source(const std::string& name, std::shared_ptr<const AudioClip> clip, AudioMixerGroup group = {})
    {
        AudioSource* source = SceneObject::CreateWith<AudioSource>(name);
        source->SetClip(std::move(clip));
        source->SetOutputGroup(std::move(group));
        return source;
    }

    // The left channel of the captured frames.
    std::vector<int> Left() const
    {
        // Captured samples are interleaved left and right, so the even positions are the left side
        // and n frames give n entries.
        std::vector<int> left;
        const auto& captured = Rec().Captured();
        for (size_t i = 0; i < captured.size(); i += 2)
        {
            left.push_back(captured[i]);
        }
        return left;
    }
};

} // namespace

// An engine frame of the default length is 735 sample frames, so 60 make 44100. Frames of 0.01 s
// are 441 each, and seven of them add 3087.
TEST_F(AudioOutputTest, TheRecordingKeepsStepWithTheLoopClock)
{
    Frames(60);
    EXPECT_EQ(Rec().FramesRecorded(), 44100u) << "one second of frames is one second of sound";
    EXPECT_EQ(AudioOutput::FramesMixed(), 44100u);
    Frames(7, 0.01);
    EXPECT_EQ(AudioOutput::FramesMixed(), 44100u + 3087u) << "fractions of a frame are carried over";

    // While the application is paused nothing is mixed, so sources hold their place.
    App::Pause();
    Frames(30);
    EXPECT_EQ(AudioOutput::FramesMixed(), 44100u + 3087u);
    App::Resume();
    Frames(1);
    // One more frame adds 735 and nothing for the 30 paused ones: the output does not catch up on
    // paused time.
    EXPECT_EQ(AudioOutput::FramesMixed(), 44100u + 3087u + 735u);

    // A reset of the scene resets the output: clock, listener volume and timeline.
    AudioOutput::SetListenerVolume(0.25f);
    Engine::Get().Reset();
    EXPECT_EQ(AudioOutput::FramesMixed(), 0u);
    EXPECT_FLOAT_EQ(AudioOutput::ListenerVolume(), 1.0f);
    EXPECT_EQ(Rec().FramesRecorded(), 0u);
}

// Finds the start of the sound by counting the silent samples before it. The delays include close
// neighbours such as 1023 and 1024, so a start rounded to a coarser step would show.
TEST_F(AudioOutputTest, ADelayInSamplesIsExact)
{
    for (uint64_t delay : {0ull, 1ull, 1000ull, 1023ull, 1024ull, 2500ull})
    {
        // Puts the clock back to 0, which makes the event's frame number equal to the delay.
        Engine::Get().Reset();
        Rec().Capture(4096);
        AudioSource* source = Source("Delayed", Constant("Tone", 44100));
        source->Play(delay);
        EXPECT_TRUE(source->IsPlaying()) << "waiting for its delay counts as playing";
        AudioOutput::Mix(4096);
        const std::vector<int> left = Left();
        size_t first = 0;
        // The clip is at full level from its first sample, so the first non-zero value is its
        // start. If nothing sounded, the count would end at the capture's size and fail the
        // comparison.
        while (first < left.size() && left[first] == 0)
        {
            ++first;
        }
        EXPECT_EQ(first, delay);
        const auto starts = Rec().EventsOf(AudioEventType::Start, "Tone");
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].frame, delay);
    }
}

// The expected gain is source volume times the product of the groups times the listener volume.
// Music in Half is 0.8 * 0.5 * 1 * 0.5 = 0.2, so a sample of 10000 comes out as 2000.
TEST_F(AudioOutputTest, AClipIsHeardAtItsVolumeTimesItsGroupsTimesTheListener)
{
    auto mixer = AudioMixer::Create(GameLikeMixer());
    struct Case
    {
        const char* snapshot;
        const char* group;
        float volume;
        float listener;
        float gain;
    };
    const Case cases[] = {
        {"All", "Bounce", 1.0f, 1.0f, 1.0f},     {"All", "Music", 0.5f, 1.0f, 0.5f},
        {"None", "Bounce", 1.0f, 1.0f, 0.0f},    {"None", "Music", 1.0f, 1.0f, 0.0f},
        {"MusicOnly", "Music", 1.0f, 1.0f, 1.0f}, {"MusicOnly", "Bounce", 1.0f, 1.0f, 0.0f},
        {"Half", "Bounce", 1.0f, 1.0f, 0.125f},  {"Half", "Music", 0.8f, 0.5f, 0.2f},
        {"All", "", 1.0f, 0.3f, 0.3f},
    };
    for (const Case& c : cases)
    {
        // The mixer is made once and used across the resets; snapshot, listener volume and source
        // are set anew for each row.
        Engine::Get().Reset();
        mixer->FindSnapshot(c.snapshot).TransitionTo();
        AudioOutput::SetListenerVolume(c.listener);
        AudioSource* source = Source("Source", Constant("Tone", 44100), mixer->FindGroup(c.group));
        source->SetVolume(c.volume);
        source->Play();
        Frames(1);
        Rec().Capture(16);
        Frames(1);
        const std::string what = std::string(c.snapshot) + "/" + c.group;
        EXPECT_NEAR(source->EffectiveGain(), c.gain, 1e-6f) << what;
        EXPECT_NEAR(Left().front(), LEVEL * c.gain, 1.0) << what;
        EXPECT_EQ(Rec().Captured()[1], Rec().Captured()[0]) << "a mono clip feeds both sides";
        EXPECT_NEAR(Rec().EventsOf(AudioEventType::Start).at(0).gain, c.gain, 1e-6f) << what;
    }
}

TEST_F(AudioOutputTest, GainChangesAreRampedAndReportedOnce)
{
    auto mixer = AudioMixer::Create(GameLikeMixer());
    AudioSource* music = Source("Music", Constant("BGM", 44100 * 4), mixer->FindGroup("Music"));
    music->SetLoop(true);
    music->Play();
    Frames(2);

    // Twice the ramp's length, so the last captured sample lies past its end and can show that
    // silence was reached.
    Rec().Capture(AudioOutput::RAMP_FRAMES * 2);
    mixer->FindSnapshot("None").TransitionTo();
    Frames(1);
    const std::vector<int> left = Left();
    EXPECT_GT(left[1], LEVEL / 2) << "no jump to silence";
    for (size_t i = 1; i < left.size(); ++i)
    {
        // Steps of at most 100 mean that the fall from 10000 to 0 is spread over at least 100
        // samples.
        EXPECT_LE(std::abs(left[i] - left[i - 1]), LEVEL / 100) << "at " << i;
    }
    EXPECT_EQ(left.back(), 0) << "silent once the ramp is over";

    Frames(3);
    mixer->FindSnapshot("All").TransitionTo();
    Frames(2);
    // Two switches over several frames give two events, one per change and not one per frame. They
    // hold the gain being aimed for, 0 and then 1, not a value from the middle of the ramp.
    const auto gains = Rec().EventsOf(AudioEventType::Gain, "BGM");
    ASSERT_EQ(gains.size(), 2u);
    EXPECT_FLOAT_EQ(gains[0].gain, 0.0f);
    EXPECT_FLOAT_EQ(gains[1].gain, 1.0f);
    EXPECT_EQ(gains[0].group, "Music");
    EXPECT_EQ(gains[0].source, "Music");
}

// Works out each expected sample from the position in the clip. The ramp falls from 6993 to 0 at
// the seam, so a skipped or repeated sample there stands out.
TEST_F(AudioOutputTest, ALoopGoesOnAcrossItsSeamSampleForSample)
{
    const auto clip = Ramp("Loop", 1000, 7);
    for (float pitch : {1.0f, 0.5f, 2.0f})
    {
        Engine::Get().Reset();
        AudioSource* source = Source("Looper", clip);
        source->SetLoop(true);
        source->SetPitch(pitch);
        source->Play();
        Rec().Capture(3000);
        AudioOutput::Mix(3000);
        const std::vector<int> left = Left();
        for (size_t i = 0; i < left.size(); ++i)
        {
            const double position = std::fmod(static_cast<double>(i) * pitch, 1000.0);
            const double index = std::floor(position);
            // Between the last sample and the first, the loop interpolates towards the start.
            const double next = index + 1 >= 1000 ? 0.0 : (index + 1) * 7;
            // Linear interpolation between neighbours. At pitch 0.5, output sample 1999 is at
            // position 999.5, half way from 6993 to 0, which is 3496.5.
            const double expected = index * 7 + (next - index * 7) * (position - index);
            ASSERT_NEAR(left[i], expected, 1.0) << "pitch " << pitch << " at " << i;
        }
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_TRUE(Rec().EventsOf(AudioEventType::End).empty());
    }
}

// The 4410 samples last 8820, 4410 and 2205 output frames at these pitches, so mixing 20000 is
// enough for the slowest.
TEST_F(AudioOutputTest, PitchChangesHowLongAClipLasts)
{
    for (float pitch : {0.5f, 1.0f, 2.0f})
    {
        Engine::Get().Reset();
        AudioSource* source = Source("Pitched", Constant("Blip", 4410));
        source->SetPitch(pitch);
        source->Play();
        AudioOutput::Mix(20000);
        EXPECT_FALSE(source->IsPlaying());
        const auto ends = Rec().EventsOf(AudioEventType::End, "Blip");
        ASSERT_EQ(ends.size(), 1u);
        // The end is reported with the block it happened in.
        EXPECT_GE(ends[0].frame, static_cast<uint64_t>(4410 / pitch));
        EXPECT_LE(ends[0].frame, static_cast<uint64_t>(4410 / pitch) + AudioOutput::BLOCK_FRAMES);
    }
    AudioSource* source = Source("Clamped", Constant("Blip", 10));
    source->SetPitch(100.0f);
    EXPECT_FLOAT_EQ(source->Pitch(), AudioSource::MAX_PITCH);
    // The pitch is at its maximum here, so reading 1 shows that NaN sets a new value and does not
    // just leave the old one.
    source->SetPitch(NAN);
    EXPECT_FLOAT_EQ(source->Pitch(), 1.0f);
}

// The first sample tells the two volumes apart: 10000 * (0.5 + 0.25) is 7500, while a one-shot
// scaled by the source as well would give 6250.
TEST_F(AudioOutputTest, OneShotsSoundOnTopOfTheMainClipAtTheirOwnVolume)
{
    AudioSource* source = Source("Channel", Constant("Main", 44100));
    source->SetVolume(0.5f);
    source->Play();
    Frames(1);
    source->PlayOneShot(Constant("Shot", 100), 0.25f);
    EXPECT_TRUE(source->IsPlaying());
    Rec().Capture(200);
    Frames(1);
    const std::vector<int> left = Left();
    EXPECT_NEAR(left[0], LEVEL * (0.5 + 0.25), 1.0) << "the source's volume does not apply to the one-shot";
    EXPECT_NEAR(left[150], LEVEL * 0.5, 1.0) << "the main clip goes on after the one-shot";
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->OneShotCount(), 0u);
    EXPECT_EQ(Rec().EventsOf(AudioEventType::OneShot, "Shot").size(), 1u);

    // No time passes in this loop, so none of these shots can run out; the count is held down by
    // the limit alone.
    for (size_t i = 0; i < AudioSource::MAX_ONE_SHOTS + 3; ++i)
    {
        source->PlayOneShot(Constant("Shot", 44100));
    }
    EXPECT_EQ(source->OneShotCount(), AudioSource::MAX_ONE_SHOTS) << "the oldest one-shots are cut";

    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->OneShotCount(), 0u);
}

// With a ramp of step 1 the sample value is the place in the clip. Ten frames bring it to 7350 and
// the one after the pause to 8085, so the fade after Stop begins near there.
TEST_F(AudioOutputTest, PauseHoldsTheClipWhereItIsAndStopCutsItWithoutAClick)
{
    AudioSource* source = Source("Held", Ramp("Ramp", 30000, 1));
    source->Play();
    Frames(10);
    const double at = source->Time();
    EXPECT_NEAR(at, 7350.0 / 44100.0, 1e-9);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->IsPaused());
    Frames(10);
    EXPECT_DOUBLE_EQ(source->Time(), at);
    source->UnPause();
    Frames(1);
    EXPECT_NEAR(source->Time(), at + 735.0 / 44100.0, 1e-9);

    Rec().Capture(AudioOutput::RAMP_FRAMES + 10);
    source->Stop();
    Frames(1);
    const std::vector<int> left = Left();
    EXPECT_GT(left[0], 7000) << "the cut clip fades instead of stopping dead";
    EXPECT_EQ(left.back(), 0);

    std::vector<AudioEventType> kinds;
    for (const AudioEvent& event : Rec().Events())
    {
        kinds.push_back(event.type);
    }
    // A source stopped by hand reports Stop and no End.
    EXPECT_EQ(kinds, (std::vector<AudioEventType>{AudioEventType::Start, AudioEventType::Pause,
                                                   AudioEventType::Unpause, AudioEventType::Stop}));
}

// Covers sources that do not start, being disabled or without a clip, and running ones that are
// stopped from outside, by their object or by a new clip.
TEST_F(AudioOutputTest, OnlyLiveEnabledSourcesPlay)
{
    AudioSource* disabled = Source("Disabled", Constant("A", 44100));
    disabled->SetEnabled(false);
    disabled->Play();
    EXPECT_FALSE(disabled->IsPlaying());

    AudioSource* playing = Source("Playing", Constant("B", 44100));
    playing->Play();
    playing->Object()->SetActive(false);
    EXPECT_FALSE(playing->IsPlaying()) << "an object going inactive stops its sources";

    AudioSource* empty = Source("Empty", nullptr);
    empty->Play();
    EXPECT_FALSE(empty->IsPlaying());

    AudioSource* changed = Source("Changed", Constant("C", 44100));
    changed->Play();
    changed->SetClip(Constant("D", 44100));
    EXPECT_FALSE(changed->IsPlaying()) << "a new clip stops the old one";

    // Compared by difference, because the sources made above still count.
    const size_t sources = AudioOutput::SourceCount();
    Engine::Get().Destroy(changed->Object());
    Frames(1);
    EXPECT_EQ(AudioOutput::SourceCount(), sources - 1);
}

// The source removes its own object once the clip is over, so a caller must not hold on to the
// pointer.
TEST_F(AudioOutputTest, AClipPlayedAtAPointGoesWithItsTemporarySource)
{
    auto mixer = AudioMixer::Create(GameLikeMixer());
    AudioSource* source = AudioSource::PlayClipAtPoint(Constant("Point", 1000), glm::vec3(1.0f, 2.0f, 3.0f), 0.5f,
                                                       mixer->FindGroup("SFX"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Object()->Name(), "One shot audio");
    EXPECT_TRUE(source->IsPlaying());
    Frames(1);
    EXPECT_EQ(Rec().EventsOf(AudioEventType::Start, "Point").at(0).group, "SFX");
    // The first frame played 735 of the 1000 samples. The next one reaches the end, and the third
    // leaves time for the object to go.
    Frames(2);
    EXPECT_EQ(Engine::Get().FindObject("One shot audio"), nullptr);

    AudioSource::PlayClipAtPoint(nullptr, glm::vec3(0.0f));
    Frames(2);
    EXPECT_EQ(Engine::Get().FindObject("One shot audio"), nullptr) << "nothing to play: it goes at once";
}

// Five sources at 30000 add up to 150000, which must come out as the 16-bit maximum. Keeping just
// the low 16 bits would give 18928.
TEST_F(AudioOutputTest, TheSumIsClampedNotWrapped)
{
    for (int i = 0; i < 5; ++i)
    {
        Source("Loud" + std::to_string(i), Constant("Loud", 44100, 30000))->Play();
    }
    Rec().Capture(10);
    Frames(1);
    EXPECT_EQ(Left().front(), 32767);
}

// The listener starts another source from inside a start event. The expected order puts both
// events of First before those of Echo, so a sound started there begins after the one being
// reported has had its say.
TEST_F(AudioOutputTest, EventListenersHearEveryStartAndMayPlayFromThere)
{
    AudioSource* echo = Source("Echo", Constant("Echo", 100));
    std::vector<std::string> heard;
    // Refers to locals, so it has to be removed before the test ends.
    const uint64_t handle = AudioOutput::AddListener([&](const AudioEvent& event) {
        heard.push_back(std::string(AudioEventTypeName(event.type)) + " " + event.clip);
        if (event.type == AudioEventType::Start && event.clip == "First")
        {
            echo->Play();
        }
    });
    Source("First", Constant("First", 100))->Play();
    Frames(2);
    AudioOutput::RemoveListener(handle);
    EXPECT_EQ(heard, (std::vector<std::string>{"start First", "end First", "start Echo", "end Echo"}));
}

TEST_F(AudioOutputTest, MixerDefinitionsAreCheckedWhole)
{
    const auto mixer = AudioMixer::Create(GameLikeMixer());
    std::vector<std::string> names;
    for (const AudioMixerGroup& group : mixer->Groups())
    {
        names.push_back(group.Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Master", "Music", "SFX", "Bounce"}));
    // An unknown name gives an invalid handle and no exception, so callers have to ask IsValid.
    EXPECT_FALSE(mixer->FindGroup("Voice").IsValid());
    EXPECT_FALSE(mixer->FindSnapshot("Loud").IsValid());
    EXPECT_FLOAT_EQ(AudioMixerGroup{}.Gain(), 1.0f);
    EXPECT_EQ(AudioMixer::Create(DefaultAudioMixerDef())->GroupName(0), "Master");

    struct Case
    {
        const char* what;
        void (*change)(AudioMixerDef&);
    };
    // Each change breaks one rule of a valid definition. A parent needs a lower index than its
    // group, names are unique within their list, a snapshot has no more volumes than the 4 groups,
    // and the start snapshot is one of 0 to 3.
    const Case cases[] = {
        {"no group", [](AudioMixerDef& d) { d.groups.clear(); }},
        {"no snapshot", [](AudioMixerDef& d) { d.snapshots.clear(); }},
        {"master with a parent", [](AudioMixerDef& d) { d.groups[0].parent = 1; }},
        {"parent after its group", [](AudioMixerDef& d) { d.groups[1].parent = 3; }},
        {"no parent", [](AudioMixerDef& d) { d.groups[2].parent = -1; }},
        {"two groups of one name", [](AudioMixerDef& d) { d.groups[3].name = "Music"; }},
        {"two snapshots of one name", [](AudioMixerDef& d) { d.snapshots[1].name = "All"; }},
        {"too many volumes", [](AudioMixerDef& d) { d.snapshots[0].volumes.assign(5, 1.0f); }},
        {"start snapshot out of range", [](AudioMixerDef& d) { d.startSnapshot = 4; }},
    };
    for (const Case& c : cases)
    {
        AudioMixerDef def = GameLikeMixer();
        c.change(def);
        EXPECT_THROW(AudioMixer::Create(def), std::invalid_argument) << c.what;
    }

    AudioMixerDef loud = GameLikeMixer();
    // Volumes out of range are pulled into 0 to 1, not refused. This is the starting snapshot, so
    // it applies without a transition. The NaN is on SFX, and Bounce, which has no volume listed,
    // shows it as 0 through its parent.
    loud.snapshots[0].volumes = {4.0f, -1.0f, NAN};
    const auto clamped = AudioMixer::Create(loud);
    EXPECT_FLOAT_EQ(clamped->GroupGain(0), 1.0f);
    EXPECT_FLOAT_EQ(clamped->GroupGain(1), 0.0f);
    EXPECT_FLOAT_EQ(clamped->GroupGain(3), 0.0f) << "a NaN volume is silence";
}

// Loads four paths that give no sound and one that does, then replaces the good file on disk. A
// failed load still returns a clip, one of zero frames, so it can be given to a source like any
// other.
TEST_F(AudioOutputTest, ClipsThatCannotBeReadAreSilenceWithOneLogLine)
{
    TempDir folder("zorblit-audio-clips");
    std::filesystem::create_directories(folder.Path() / "Audio");
    {
        std::ofstream(folder.Path() / "Audio" / "Broken.wav", std::ios::binary) << "RIFF....WAVEjunk";
        PcmSound sound;
        sound.samples = {1, 2, 3};
        const std::vector<uint8_t> bytes = WavCodec::Encode(sound);
        std::ofstream(folder.Path() / "Audio" / "Good.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // One byte short, so the last of the three 16-bit samples is cut in half.
        std::ofstream(folder.Path() / "Audio" / "Short.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() - 1));
        std::ofstream(folder.Path() / "Audio" / "Empty.wav", std::ios::binary).flush();
    }
    const std::filesystem::path previous = Assets::Root();
    Assets::SetRoot(folder.Path());
    std::vector<std::string> lines;
    const uint64_t handle = Log::AddListener([&](LogLevel, const std::string& line) { lines.push_back(line); });

    for (const char* path : {"Audio/Missing", "Audio/Broken", "Audio/Short", "Audio/Empty"})
    {
        lines.clear();
        const auto clip = AudioClip::Load(path);
        ASSERT_NE(clip, nullptr) << path;
        EXPECT_EQ(clip->Frames(), 0u) << path;
        EXPECT_EQ(lines.size(), 1u) << path;
        AudioSource* source = Source("Silent", clip);
        source->Play();
        Frames(1);
        EXPECT_FALSE(source->IsPlaying()) << path;
    }
    lines.clear();
    const auto good = AudioClip::Load("Audio/Good");
    EXPECT_EQ(good->Name(), "Good");
    EXPECT_EQ(good->Frames(), 3u);
    EXPECT_EQ(std::vector<int16_t>(good->Samples().begin(), good->Samples().end()), (std::vector<int16_t>{1, 2, 3}));
    // Both spellings lead to the same clip object, so what is kept goes by the file and not by the
    // text of the path.
    EXPECT_EQ(AudioClip::Load("Audio/Good.wav"), good) << "a file is decoded once";
    EXPECT_TRUE(lines.empty());
    {
        // Packaged files are replaced whole (written aside, then renamed over): a loaded clip
        // keeps playing the sound it was loaded with.
        PcmSound other;
        other.samples = {9, 9, 9, 9};
        const std::vector<uint8_t> bytes = WavCodec::Encode(other);
        std::ofstream(folder.Path() / "Audio" / "New.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::filesystem::rename(folder.Path() / "Audio" / "New.wav", folder.Path() / "Audio" / "Good.wav");
    }
    EXPECT_EQ(std::vector<int16_t>(good->Samples().begin(), good->Samples().end()), (std::vector<int16_t>{1, 2, 3}));

    // The listener refers to a local vector, and the loaded clips come from a temporary folder
    // under a global root, so these are undone before later tests run.
    Log::RemoveListener(handle);
    Assets::SetRoot(previous);
    AudioClip::ClearLoaded();
}

// Mixes a silent block, a sounding one and a silent one, and checks them as one stretch. Sound
// left over in a reused buffer would show in the rest of the second block or in the third.
TEST_F(AudioOutputTest, BlocksWithNothingPlayingAreSilentAlsoRightAfterASound)
{
    constexpr size_t BLOCK = AudioOutput::BLOCK_FRAMES;
    constexpr size_t TONE = 100;
    Rec().Capture(3 * BLOCK);
    AudioOutput::Mix(BLOCK); // nothing plays yet
    AudioSource* source = Source("Short", Constant("Tone", TONE));
    source->Play();
    AudioOutput::Mix(BLOCK); // the tone, then the rest of the block after its end
    EXPECT_FALSE(source->IsPlaying());
    AudioOutput::Mix(BLOCK); // nothing plays again
    const std::vector<int> left = Left();
    ASSERT_EQ(left.size(), 3 * BLOCK);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // The tone fills the first 100 frames of the second block. Inside that window a sample
        // must be exactly LEVEL, since the gain is 1, and outside it exactly 0.
        const bool tone = i >= BLOCK && i < BLOCK + TONE;
        if (tone ? left[i] != LEVEL : left[i] != 0)
        {
            ADD_FAILURE() << "frame " << i << " is " << left[i];
            break;
        }
    }
    EXPECT_EQ(Rec().Peak(), LEVEL);
}
