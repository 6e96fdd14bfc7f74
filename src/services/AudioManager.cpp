#include "services/AudioManager.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "services/AudioChannel.h"

namespace Core::Audio
{

void AudioManager::Instantiate()
{
    if (Platform::Engine::Get().FindComponentOfType<AudioManager>() != nullptr)
    {
        return;
    }
    if (Platform::Templates::Exists(PREFAB_NAME))
    {
        Platform::Templates::Instantiate(PREFAB_NAME);
    }
}

void AudioManager::OnCreate()
{
    MonoSingleton<AudioManager>::OnCreate();
    if (IsDestroyed())
    {
        return;
    }
    PopulateChannels();
}

void AudioManager::PopulateChannels()
{
    m_channels.clear();
    for (size_t i = 0; i < m_mixerGroups.size(); ++i)
    {
        const std::string& group = m_mixerGroups[i];
        Platform::SceneObject* child =
            Platform::SceneObject::Create(group + " Channel (" + std::to_string(i) + ")", Object());
        AudioChannel* channel = child->AddComponent<AudioChannel>();
        channel->Init(group);
        m_channels.emplace_back(channel);
    }
}

AudioChannel* AudioManager::GetChannel(int channel) const
{
    if (channel < 0 || channel >= GetChannelCount())
    {
        return nullptr;
    }
    return m_channels[static_cast<size_t>(channel)].Get();
}

void AudioManager::Play(const AudioClipReference& clipRef, int channel, uint64_t delay, bool force, bool looping,
                        std::function<void()> callback, Platform::SceneObject* instigator)
{
    if (AudioChannel* target = GetChannel(channel))
    {
        target->Play(clipRef, delay, force, looping, std::move(callback), instigator);
        return;
    }
    PlayClipAtPoint(clipRef, 1.0f);
}

void AudioManager::PlayOneShot(const std::string& clipName, int channel, float volume)
{
    if (!m_audioClips)
    {
        return;
    }
    PlayOneShot(m_audioClips->GetClipFromName(clipName), channel, volume);
}

void AudioManager::PlayOneShot(const AudioClipReference& clip, int channel, float volume)
{
    if (AudioChannel* target = GetChannel(channel))
    {
        target->PlayOneShot(clip, volume);
        return;
    }
    PlayClipAtPoint(clip, volume);
}

void AudioManager::Stop(int channel)
{
    if (AudioChannel* target = GetChannel(channel))
    {
        target->Stop();
    }
}

AudioClipReference AudioManager::GetClipAtIndex(int index) const
{
    return m_audioClips ? m_audioClips->GetClipAtIndex(index) : AudioClipReference();
}

void AudioManager::PlayClipAtPoint(const AudioClipReference& clip, float volume)
{
    (void)volume;
    if (clip.audioClip)
    {
        ++m_clipsPlayedAtPoint;
    }
}

} // namespace Core::Audio
