/*
 * Keeps the voices of one source and hands them to the output when they are cut. Play and
 * PlayOneShot only set up a voice with a start frame; the sound, the position and the Start event
 * come later, when the output mixes it. Voices are taken off the source before
 * AudioOutput::Release, because that calls listeners which may use the source again.
 */
#include "platform/AudioSource.h"

#include "platform/AudioOutput.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"

#include <algorithm>
#include <cmath>

namespace Platform
{

namespace
{

float UnitVolume(float volume)
{
    return volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
}

} // namespace

AudioSource::AudioSource()
{
    AudioOutput::AttachToLoop();
    AudioOutput::Register(this);
}

AudioSource::~AudioSource()
{
    AudioOutput::Unregister(this);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip)
{
    // Setting the same clip again leaves it playing.
    if (clip == m_clip)
    {
        return;
    }
    Stop();
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume)
{
    m_volume = UnitVolume(volume);
}

void AudioSource::SetPitch(float pitch)
{
    // NaN needs its own test, as std::clamp would let it through.
    m_pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, MIN_PITCH, MAX_PITCH);
}

void AudioSource::Play(uint64_t delayFrames)
{
    if (!m_clip || IsDestroyed() || !IsActiveAndEnabled())
    {
        return;
    }
    ReleaseMain();
    // Cleared only after ReleaseMain: Release looks at the pause flag, and a held clip must go
    // without a fade.
    m_paused = false;
    AudioVoice voice;
    voice.clip = m_clip;
    // With 10000 frames mixed and a delay of 22050, the voice starts at frame 32050. The cap also
    // keeps a huge delay from overflowing the sum.
    voice.startFrame = AudioOutput::FramesMixed() + std::min(delayFrames, MAX_DELAY);
    m_main = std::move(voice);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume)
{
    if (!clip || IsDestroyed() || !IsActiveAndEnabled())
    {
        return;
    }
    // With 16 one-shots present, a seventeenth cuts the front one, which is the oldest.
    if (m_oneShots.size() >= MAX_ONE_SHOTS)
    {
        AudioVoice oldest = std::move(m_oneShots.front());
        m_oneShots.erase(m_oneShots.begin());
        AudioOutput::Release(*this, std::move(oldest));
    }
    AudioVoice voice;
    voice.clip = std::move(clip);
    voice.oneShot = true;
    voice.volume = UnitVolume(volume);
    voice.startFrame = AudioOutput::FramesMixed();
    m_oneShots.push_back(std::move(voice));
}

void AudioSource::Pause()
{
    if (m_paused)
    {
        return;
    }
    m_paused = true;
    if (m_main && m_main->started)
    {
        AudioOutput::Report(AudioEventType::Pause, *this, *m_main);
    }
    for (const AudioVoice& voice : m_oneShots)
    {
        if (voice.started)
        {
            AudioOutput::Report(AudioEventType::Pause, *this, voice);
        }
    }
}

void AudioSource::UnPause()
{
    if (!m_paused)
    {
        return;
    }
    m_paused = false;
    // The held clips come back in with a short fade instead of a jump.
    if (m_main)
    {
        // MixVoice ramps from applied, so 0 gives the fade-in. A voice not yet started has it
        // overwritten by its target when it begins.
        m_main->applied = 0.0f;
        if (m_main->started)
        {
            AudioOutput::Report(AudioEventType::Unpause, *this, *m_main);
        }
    }
    for (AudioVoice& voice : m_oneShots)
    {
        voice.applied = 0.0f;
        if (voice.started)
        {
            AudioOutput::Report(AudioEventType::Unpause, *this, voice);
        }
    }
}

void AudioSource::Stop()
{
    ReleaseMain();
    std::vector<AudioVoice> oneShots;
    // Swapped out first, so a listener that plays a one-shot during the loop does not change the
    // list being walked.
    oneShots.swap(m_oneShots);
    for (AudioVoice& voice : oneShots)
    {
        AudioOutput::Release(*this, std::move(voice));
    }
    m_paused = false;
}

void AudioSource::ReleaseMain()
{
    // Taken off the source first: a listener hearing of the stop may play on it again.
    if (m_main)
    {
        AudioVoice voice = std::move(*m_main);
        m_main.reset();
        AudioOutput::Release(*this, std::move(voice));
    }
}

double AudioSource::Time() const
{
    // Position counts clip frames, not output frames: one second of output at pitch 2 gives 2.0.
    return m_main ? m_main->position / AudioClip::SAMPLE_RATE : 0.0;
}

float AudioSource::EffectiveGain() const
{
    return m_volume * m_group.Gain() * AudioOutput::ListenerVolume();
}

// The returned pointer is good only until the output destroys the object. With a null clip Play
// does nothing, and the next block mixed finds the source finished.
AudioSource* AudioSource::PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, const glm::vec3& position,
                                          float volume, AudioMixerGroup group)
{
    SceneObject* object = SceneObject::Create("One shot audio");
    object->GetTransform().SetPosition(position);
    AudioSource* source = object->AddComponent<AudioSource>();
    // The output destroys it once nothing sounds on it any more.
    source->m_temporary = true;
    source->SetClip(std::move(clip));
    source->SetVolume(volume);
    source->SetOutputGroup(std::move(group));
    source->Play();
    return source;
}

void AudioSource::OnDisable()
{
    Stop();
}

void AudioSource::OnDestroy()
{
    // Stop comes before the source leaves the output, so clips already started still send their
    // Stop events and fade.
    Stop();
    AudioOutput::Unregister(this);
}

} // namespace Platform
