#pragma once

#include "core/MonoSingleton.h"
#include "services/AudioClipGroup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core::Audio
{

class AudioChannel;

// All game sound: one channel per mixer group (its position in the group list is its number),
// clips played by reference or by name.
class AudioManager : public MonoSingleton<AudioManager>
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/AudioManager";
    static constexpr int32_t CHANNEL_ONESHOT = -1;
    static constexpr int32_t CHANNEL_MASTER = 0;
    static constexpr int32_t CHANNEL_MUSIC = 1;
    static constexpr int32_t CHANNEL_SFX = 2;

    // When no audio manager exists, creates one from the packaged template PREFAB_NAME; when
    // that template does not exist nothing happens.
    static void Instantiate();

    // On a channel of the list: that channel plays the clip (a busy channel is interrupted only
    // with force). Any other number: the clip plays once at the manager's position.
    void Play(const AudioClipReference& clipRef, int channel, uint64_t delay, bool force, bool looping,
              std::function<void()> callback, Platform::SceneObject* instigator);
    // The named clip of the clip group, once, on the channel; nothing without a clip group.
    void PlayOneShot(const std::string& clipName, int channel, float volume);
    void PlayOneShot(const AudioClipReference& clip, int channel, float volume);
    void Stop(int channel);

    AudioChannel* GetChannel(int channel) const;
    int GetChannelCount() const { return static_cast<int>(m_channels.size()); }
    const std::shared_ptr<AudioClipGroup>& GetAudioClips() const { return m_audioClips; }
    AudioClipReference GetClipAtIndex(int index) const;
    // How many clips were played once at the manager's position.
    int GetClipsPlayedAtPoint() const { return m_clipsPlayedAtPoint; }

    // Template content, set before the object wakes: the clip table and the mixer's groups in
    // channel order (master, music, sound effects, bounce, smash).
    void SetAudioClips(std::shared_ptr<AudioClipGroup> clips) { m_audioClips = std::move(clips); }
    void SetMixerGroups(std::vector<std::string> groups) { m_mixerGroups = std::move(groups); }

    void OnCreate() override;

protected:
    void Init() override {}

private:
    void PopulateChannels();
    void PlayClipAtPoint(const AudioClipReference& clip, float volume);

    std::shared_ptr<AudioClipGroup> m_audioClips;
    std::vector<std::string> m_mixerGroups;
    std::vector<Platform::Ref<AudioChannel>> m_channels;
    int m_clipsPlayedAtPoint = 0;
};

} // namespace Core::Audio
