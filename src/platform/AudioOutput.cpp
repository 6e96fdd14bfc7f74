/*
 * Mixes the registered sources into blocks of 16-bit stereo, hands them to the backend and tells
 * listeners what happened. Update runs once per frame and asks the backend for a frame count; Mix
 * cuts that into blocks, and MixBlock adds up the voices, converts, submits and advances the
 * clock. Only then does it deliver the queued events and destroy finished temporary sources. All
 * of this shares one State, which Synced resets when the engine's generation changes, so entry
 * points that depend on the clock, volume or fades go through Synced first.
 */
#include "platform/AudioOutput.h"

#include "platform/App.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/RecordingAudioBackend.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace Platform
{

namespace
{

// A smaller difference counts as no change: going from 0.80000 to 0.80005 starts no ramp and sends
// no Gain event.
constexpr float GAIN_EPSILON = 1e-4f;
// Brings 16-bit samples into -1..1, so -32768 becomes -1.0. MixBlock multiplies by 32768 to go
// back.
constexpr float SAMPLE_SCALE = 1.0f / 32768.0f;

// A clip that was cut: it fades out over RAMP_FRAMES, then goes.
struct Fading
{
    AudioVoice voice;
    float pitch = 1.0f;
    bool loop = false;
};

struct State
{
    std::unique_ptr<AudioBackend> backend = std::make_unique<RecordingAudioBackend>();
    std::vector<AudioSource*> sources;
    // These voices belong to the output, along with copies of pitch and loop, so a cut clip can
    // finish fading without its source.
    std::vector<Fading> fading;
    std::vector<AudioEvent> pending;
    std::map<uint64_t, AudioOutput::Listener> listeners;
    // Starts at 1, so 0 is not handed out and a caller can use it for "no listener".
    uint64_t nextListener = 1;
    float listenerVolume = 1.0f;
    uint64_t frame = 0;
    // The loop's unscaled clock at the last update.
    double loopTime = 0.0;
    uint64_t generation = 0;
    bool attached = false;
    // Both buffers hold one block of BLOCK_FRAMES, the upper limit for the count given to
    // MixBlock.
    std::vector<float> bus = std::vector<float>(AudioOutput::BLOCK_FRAMES * AudioBackend::CHANNELS);
    std::vector<int16_t> out = std::vector<int16_t>(AudioOutput::BLOCK_FRAMES * AudioBackend::CHANNELS);
};

// Never destroyed: sources may outlive static destruction order, and the device backend is
// closed by its owner before the process ends.
State& RawState()
{
    static State* state = new State();
    return *state;
}

// The reset is lazy: it happens at the first call after the generation changed. Backend, sources,
// listeners and the loop attachment are kept. The new generation is stored before OnReset, so a
// call back into the output from there does not reset again.
State& Synced()
{
    State& state = RawState();
    const uint64_t generation = Engine::Get().Generation();
    if (state.generation != generation)
    {
        state.generation = generation;
        state.fading.clear();
        state.pending.clear();
        state.frame = 0;
        state.loopTime = 0.0;
        state.listenerVolume = 1.0f;
        state.backend->OnReset();
    }
    return state;
}

// The time follows from the frame alone: at 44 100 Hz, frame 22050 is 0.5 seconds. A source
// without an object leaves the id and source name at their defaults.
AudioEvent MakeEvent(AudioEventType type, const AudioSource& source, const AudioVoice& voice, uint64_t frame,
                     float gain)
{
    AudioEvent event;
    event.type = type;
    event.frame = frame;
    event.time = static_cast<double>(frame) / AudioOutput::SAMPLE_RATE;
    if (const SceneObject* object = source.Object())
    {
        event.sourceId = object->Id();
        event.source = object->Name();
    }
    event.group = source.OutputGroup().Name();
    event.clip = voice.clip ? voice.clip->Name() : std::string();
    event.gain = gain;
    return event;
}

void Deliver(State& state, const AudioEvent& event)
{
    state.backend->OnEvent(event);
    if (state.listeners.empty())
    {
        return;
    }
    // Walking a copy lets a listener add or remove listeners while it is called. One removed
    // during the delivery still hears this event; one added hears the next.
    auto listeners = state.listeners;
    for (auto& entry : listeners)
    {
        // Named, not a structured binding: clang 14 (the fuzz preset) cannot capture one.
        auto& listener = entry.second;
        Engine::Guard(nullptr, "audio event listener", [&] { listener(event); });
    }
}

// The groupGain passed in already contains the listener volume. A one-shot at 0.5 with a groupGain
// of 0.8 gives 0.4, whatever the source's volume is.
float VoiceTarget(const AudioSource& source, const AudioVoice& voice, float groupGain)
{
    return (voice.oneShot ? voice.volume : source.Volume()) * groupGain;
}

// Adds frames [from, count) of the voice into the bus, ramping its gain from where the last
// block left it towards target. Answers true when the clip has played to its end.
bool MixVoice(AudioVoice& voice, float* bus, size_t from, size_t count, float pitch, bool loop, float target)
{
    const AudioClip& clip = *voice.clip;
    const size_t length = clip.Frames();
    // An empty clip ends at once; the code below would otherwise read a sample that does not
    // exist.
    if (length == 0)
    {
        return true;
    }
    const double end = static_cast<double>(length);
    // Silence adds nothing to the bus, so only the position moves on: 1024 frames at pitch 1.5
    // advance it by 1536.
    if (clip.IsSilent())
    {
        voice.position += static_cast<double>(pitch) * static_cast<double>(count - from);
        voice.applied = target;
        if (voice.position < end)
        {
            return false;
        }
        if (!loop)
        {
            return true;
        }
        voice.position = std::fmod(voice.position, end);
        return false;
    }

    const int16_t* samples = clip.Samples().data();
    const bool stereo = clip.Channels() == 2;
    float gain = voice.applied;
    // The ramp length is counted afresh in each block. Going from 0 to 1 over 256 frames, a
    // 64-frame block ends at 0.25; that is kept in applied, and the next block starts a new
    // 256-frame ramp from there.
    size_t ramp = std::fabs(target - gain) > GAIN_EPSILON ? AudioOutput::RAMP_FRAMES : 0;
    const float step = ramp > 0 ? (target - gain) / static_cast<float>(ramp) : 0.0f;
    if (ramp == 0)
    {
        gain = target;
    }
    double position = voice.position;
    bool ended = false;
    for (size_t i = from; i < count; ++i)
    {
        // Position 10.25 reads three quarters of frame 10 and one quarter of frame 11.
        const size_t index = static_cast<size_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        size_t next = index + 1;
        if (next >= length)
        {
            // The last frame has no successor: a loop blends into its first frame, while a clip
            // played once repeats its last.
            next = loop ? 0 : index;
        }
        const float scale = gain * SAMPLE_SCALE;
        if (stereo)
        {
            const float l0 = samples[index * 2];
            const float r0 = samples[index * 2 + 1];
            const float l1 = samples[next * 2];
            const float r1 = samples[next * 2 + 1];
            bus[i * 2] += (l0 + (l1 - l0) * fraction) * scale;
            bus[i * 2 + 1] += (r0 + (r1 - r0) * fraction) * scale;
        }
        else
        {
            const float s0 = samples[index];
            const float s1 = samples[next];
            const float value = (s0 + (s1 - s0) * fraction) * scale;
            bus[i * 2] += value;
            bus[i * 2 + 1] += value;
        }
        if (ramp > 0)
        {
            // The last step sets the target itself instead of adding up rounding errors. MixBlock
            // relies on this when it drops a fading voice whose gain has reached 0.
            gain = --ramp == 0 ? target : gain + step;
        }
        position += pitch;
        if (position >= end)
        {
            if (!loop)
            {
                ended = true;
                break;
            }
            // Subtracting keeps the fraction, so the loop stays in time. A step can be longer than
            // a tiny clip: with 3 frames at pitch 4, position 2 goes to 6, then 3, and fmod brings
            // it to 0.
            position -= end;
            if (position >= end)
            {
                position = std::fmod(position, end);
            }
        }
    }
    voice.position = position;
    voice.applied = gain;
    return ended;
}

// Mixes one voice of a source for the block starting at output frame `start`, with its start
// and gain events. Answers true when it has ended.
bool MixSourceVoice(State& state, const AudioSource& source, AudioVoice& voice, uint64_t start, size_t count,
                    float groupGain)
{
    if (voice.startFrame >= start + count)
    {
        return false;
    }
    // A voice due at frame 2500 in a block starting at 2048 begins 452 frames in. One due earlier
    // fills the block from 0.
    const size_t from = voice.startFrame > start ? static_cast<size_t>(voice.startFrame - start) : 0;
    const float target = VoiceTarget(source, voice, groupGain);
    if (!voice.started)
    {
        voice.started = true;
        // Starting at the target means no ramp in the first block, so the clip's attack is not
        // softened.
        voice.applied = target;
        voice.reported = target;
        state.pending.push_back(MakeEvent(voice.oneShot ? AudioEventType::OneShot : AudioEventType::Start, source,
                                          voice, start + from, target));
    }
    else if (std::fabs(target - voice.reported) > GAIN_EPSILON)
    {
        voice.reported = target;
        state.pending.push_back(MakeEvent(AudioEventType::Gain, source, voice, start, target));
    }
    const bool ended = MixVoice(voice, state.bus.data(), from, count, source.Pitch(),
                                !voice.oneShot && source.Loop(), target);
    if (ended)
    {
        // The End event carries the end of the block, not the exact frame at which the clip ran
        // out.
        state.pending.push_back(MakeEvent(AudioEventType::End, source, voice, start + count, target));
    }
    return ended;
}

} // namespace

// Uses RawState because Mix has already synchronised. The count must not exceed BLOCK_FRAMES.
void AudioOutput::MixBlock(size_t count)
{
    State& state = RawState();
    const uint64_t start = state.frame;
    std::fill(state.bus.begin(), state.bus.begin() + static_cast<std::ptrdiff_t>(count * AudioBackend::CHANNELS), 0.0f);
    std::vector<AudioSource*> finishedTemporaries;
    // Whether any voice adds to the bus: a block of silence needs no conversion.
    bool mixed = !state.fading.empty();
    for (AudioSource* source : state.sources)
    {
        // Skipping the source leaves its voices where they are, and also keeps a paused temporary
        // source from being counted as finished.
        if (source->m_paused)
        {
            continue;
        }
        mixed = mixed || source->m_main || !source->m_oneShots.empty();
        const float groupGain = source->m_group.Gain() * state.listenerVolume;
        if (source->m_main && MixSourceVoice(state, *source, *source->m_main, start, count, groupGain))
        {
            source->m_main.reset();
        }
        auto& oneShots = source->m_oneShots;
        // Mixing and removal share one pass. The survivors keep their order, oldest first, which
        // PlayOneShot needs to find the one to cut.
        oneShots.erase(std::remove_if(oneShots.begin(), oneShots.end(),
                                      [&](AudioVoice& voice)
                                      { return MixSourceVoice(state, *source, voice, start, count, groupGain); }),
                       oneShots.end());
        if (source->m_temporary && !source->m_main && oneShots.empty())
        {
            // Only noted here: OnDestroy unregisters the source, which would change the list being
            // walked.
            finishedTemporaries.push_back(source);
        }
    }
    // Fading voices head for 0. A block of at least RAMP_FRAMES finishes the fade; shorter blocks
    // need several rounds.
    state.fading.erase(std::remove_if(state.fading.begin(), state.fading.end(),
                                      [&](Fading& fading)
                                      {
                                          const bool ended = MixVoice(fading.voice, state.bus.data(), 0, count,
                                                                      fading.pitch, fading.loop, 0.0f);
                                          return ended || fading.voice.applied <= 0.0f;
                                      }),
                       state.fading.end());

    const size_t samples = count * AudioBackend::CHANNELS;
    if (!mixed)
    {
        std::fill_n(state.out.begin(), samples, int16_t{0});
    }
    for (size_t i = 0; mixed && i < samples; ++i)
    {
        // Loud voices can add up past full scale: a sum of 1.6 is cut to 32767, where a plain
        // conversion would not fit in 16 bits.
        const float value = std::clamp(state.bus[i] * 32768.0f, -32768.0f, 32767.0f);
        state.out[i] = static_cast<int16_t>(std::lrint(value));
    }
    state.backend->Submit(state.out.data(), count);
    // Advanced before the events go out, so a sound played by a listener starts with the next
    // block.
    state.frame += count;

    // Listeners may play sounds: they hear of the block only once it is mixed.
    std::vector<AudioEvent> events;
    // Leaves pending empty before listeners run, so one that calls Mix does not alter the list
    // walked here.
    events.swap(state.pending);
    for (const AudioEvent& event : events)
    {
        Deliver(state, event);
    }
    for (AudioSource* source : finishedTemporaries)
    {
        // A listener may have destroyed the source while the events were delivered.
        if (!source->IsDestroyed() && source->Object() != nullptr)
        {
            Engine::Get().Destroy(source->Object());
        }
    }
}

const char* AudioEventTypeName(AudioEventType type)
{
    switch (type)
    {
    case AudioEventType::Start:
        return "start";
    case AudioEventType::OneShot:
        return "one-shot";
    case AudioEventType::End:
        return "end";
    case AudioEventType::Stop:
        return "stop";
    case AudioEventType::Pause:
        return "pause";
    case AudioEventType::Unpause:
        return "unpause";
    case AudioEventType::Gain:
        return "gain";
    }
    return "?";
}

AudioBackend& AudioOutput::Backend()
{
    return *Synced().backend;
}

std::unique_ptr<AudioBackend> AudioOutput::SetBackend(std::unique_ptr<AudioBackend> backend)
{
    AttachToLoop();
    // Synchronising before the swap sends a due OnReset to the old backend; the new one is not
    // told of a reset from before its time.
    State& state = Synced();
    if (!backend)
    {
        backend = std::make_unique<RecordingAudioBackend>();
    }
    std::swap(state.backend, backend);
    return backend;
}

// The pointer does not own the backend, which SetBackend may hand away later.
RecordingAudioBackend* AudioOutput::Recording()
{
    return dynamic_cast<RecordingAudioBackend*>(Synced().backend.get());
}

void AudioOutput::SetListenerVolume(float volume)
{
    Synced().listenerVolume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
}

float AudioOutput::ListenerVolume()
{
    return Synced().listenerVolume;
}

uint64_t AudioOutput::FramesMixed()
{
    return Synced().frame;
}

double AudioOutput::Time()
{
    return static_cast<double>(FramesMixed()) / SAMPLE_RATE;
}

uint64_t AudioOutput::AddListener(Listener listener)
{
    State& state = RawState();
    const uint64_t handle = state.nextListener++;
    state.listeners.emplace(handle, std::move(listener));
    return handle;
}

void AudioOutput::RemoveListener(uint64_t handle)
{
    RawState().listeners.erase(handle);
}

void AudioOutput::AttachToLoop()
{
    State& state = RawState();
    if (state.attached)
    {
        return;
    }
    state.attached = true;
    // After the frame's hooks and routines, so what they played is mixed in the same frame.
    Engine::Get().AddLateFrameSystem([] { AudioOutput::Update(); });
}

void AudioOutput::Update()
{
    State& state = Synced();
    // The frame's time from the loop's double clock: the single-precision frame delta would
    // let the recording drift from the clock over a long run.
    const double now = Platform::Time::UnscaledTimeSinceStart();
    const double delta = now - state.loopTime;
    // Stored before the pause test, so time spent paused is not added to the first delta
    // afterwards.
    state.loopTime = now;
    if (App::IsPaused())
    {
        return;
    }
    Mix(state.backend->FramesWanted(delta));
}

void AudioOutput::Mix(size_t frames)
{
    // Called for its reset, since MixBlock does not check the generation. A request for 2500
    // frames then runs as blocks of 1024, 1024 and 452.
    Synced();
    while (frames > 0)
    {
        const size_t count = std::min(frames, BLOCK_FRAMES);
        MixBlock(count);
        frames -= count;
    }
}

size_t AudioOutput::SourceCount()
{
    return RawState().sources.size();
}

void AudioOutput::Register(AudioSource* source)
{
    RawState().sources.push_back(source);
}

// Removing a source that is not in the list does nothing, so OnDestroy and the destructor can both
// call this.
void AudioOutput::Unregister(AudioSource* source)
{
    auto& sources = RawState().sources;
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

void AudioOutput::Release(const AudioSource& source, AudioVoice&& voice)
{
    State& state = Synced();
    // A voice still waiting for its start frame was not heard or announced, so it goes without a
    // Stop event or a fade.
    if (!voice.started)
    {
        return;
    }
    Deliver(state, MakeEvent(AudioEventType::Stop, source, voice, state.frame, voice.reported));
    // A held clip is silent already: it goes without a fade.
    if (source.IsPaused())
    {
        return;
    }
    // A one-shot must not wrap around while it fades, even on a looping source.
    const bool loop = !voice.oneShot && source.Loop();
    state.fading.push_back({std::move(voice), source.Pitch(), loop});
}

// Bypasses the pending queue, which is for events of the mixing. The frame is the one at which the
// next block will start.
void AudioOutput::Report(AudioEventType type, const AudioSource& source, const AudioVoice& voice)
{
    State& state = Synced();
    Deliver(state, MakeEvent(type, source, voice, state.frame, voice.reported));
}

} // namespace Platform
