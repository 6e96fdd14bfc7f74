#include "services/AudioChannel.h"

#include <utility>

namespace Core::Audio
{

namespace
{

constexpr double SAMPLE_RATE = 44100.0;

} // namespace

void AudioChannel::Init(const std::string& mixerGroup)
{
    m_audioMixerGroup = mixerGroup;
}

void AudioChannel::Play(const AudioClipReference& clip, uint64_t delay, bool force, bool looping,
                        std::function<void()> callback, Platform::SceneObject* instigator)
{
    if (!clip.audioClip || (m_playing && !force))
    {
        return;
    }
    m_currentClip = clip.audioClip->name;
    m_callback = std::move(callback);
    m_sourceVolume = m_baseVolume * clip.volume;
    SetLooping(looping, instigator);
    m_playing = true;
    uint64_t playId = ++m_playId;
    float startDelay = static_cast<float>(static_cast<double>(delay) / SAMPLE_RATE);
    // The callback held when the clip's length has passed runs then; a later play replaces the
    // callback but not this timer.
    Invoke("ClipEnded", [this, playId] { ClipEnded(playId); }, startDelay + clip.audioClip->length);
}

void AudioChannel::ClipEnded(uint64_t playId)
{
    if (playId == m_playId && !m_looping)
    {
        m_playing = false;
    }
    if (m_callback)
    {
        std::function<void()> callback = m_callback;
        callback();
    }
}

void AudioChannel::PlayOneShot(const AudioClipReference& clip, float volume)
{
    (void)volume;
    if (clip.audioClip)
    {
        ++m_oneShotCount;
    }
}

void AudioChannel::SetLooping(bool looping, Platform::SceneObject* instigator)
{
    (void)instigator;
    m_looping = looping;
}

void AudioChannel::Stop()
{
    m_playing = false;
}

} // namespace Core::Audio
