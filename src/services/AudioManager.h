#pragma once

#include "core/MonoSingleton.h"
#include "services/AudioClipGroup.h"

#include "platform/AudioMixer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class AudioSource;
}

namespace Core::Audio
{

class AudioChannel;

// All game sound. Every group of the mixer gets one playback channel (its position in the
// group list is its number: 0 master, 1 music, 2 effects, 3 bounce, 4 smash); clips play by
// reference or by name on a channel, or in turn over the one-shot channels. Three switches
// (all audio, music, effects) select one of four mixer snapshots:
//
//   audio off                 -> none       audio on, music on,  effects on  -> all
//   audio on, music on only   -> music      audio on, effects on only        -> effects
//   audio on, both off        -> none
//
// The switches persist in "audio_settings.txt" in the data folder, read when the manager
// starts: each of "music_key", "sfx_key", "audio_key" is taken when present and boolean, and
// the file is rewritten from the switches when any is not (also when there is no file or its
// text is no JSON object); a file written is complete or the old one stays (written beside it,
// then renamed over it). Temporary mutes (ads, promotion videos) pass save = false and put the
// old values back afterwards.
//
// Bad input never stops the caller: a channel number outside -1..channels-1 or an unknown
// clip name logs one line and falls back as below; a missing clip is silence.
class AudioManager : public MonoSingleton<AudioManager>
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/AudioManager";
    static constexpr const char* SAVE_FILE = "audio_settings.txt";
    static constexpr const char* SFX_KEY = "sfx_key";
    static constexpr const char* MUSIC_KEY = "music_key";
    static constexpr const char* AUDIO_KEY = "audio_key";
    static constexpr int32_t CHANNEL_ONESHOT = -1;
    static constexpr int32_t CHANNEL_MASTER = 0;
    static constexpr int32_t CHANNEL_MUSIC = 1;
    static constexpr int32_t CHANNEL_SFX = 2;

    // When no audio manager exists, creates one from the packaged template PREFAB_NAME; when
    // that template does not exist nothing happens.
    static void Instantiate();
    // The settings file in the data folder.
    static std::filesystem::path SettingsFile();

    // On a channel of the list: that channel plays the clip (a busy channel is interrupted only
    // with force; delay in samples at 44 100 Hz). Any other number: the clip plays once
    // through a temporary source at the manager's position, routed to the effects group so the
    // switches apply to it too.
    void Play(const AudioClipReference& clipRef, int channel, uint64_t delay, bool force, bool looping,
              std::function<void()> callback, Platform::SceneObject* instigator);
    // The same with the clip group's entry of that name.
    void Play(const std::string& clipName, int channel, uint64_t delay, bool force, bool looping,
              std::function<void()> callback, Platform::SceneObject* instigator);
    // On a channel of the list: once on top of what the channel plays. Any other number: on
    // the next one-shot channel in turn, or, without one-shot channels, at the manager's
    // position as above.
    void PlayOneShot(const AudioClipReference& clip, int channel, float volume);
    // The named clip of the clip group; nothing without a clip group.
    void PlayOneShot(const std::string& clipName, int channel, float volume);
    // The next one-shot channel in turn: its base volume becomes `volume` (and stays), it plays
    // the clip (forced, once, no callback), and the turn moves on.
    void PlayOneShotChannel(const AudioClipReference& clip, float volume);
    void Stop(int channel);
    void SetLooping(int channel, bool looping, Platform::SceneObject* instigator);
    void PauseChannel(int channel, float time);
    void UnpauseChannel(int channel, float time);
    // time <= 0: the channel source's volume at once; otherwise a linear fade over time seconds.
    void SetChannelVolumeInTime(int channel, float volume, float time);

    // The switches: analytics event ("sound_toggled", "music_toggled", "sfx_toggled" with
    // "status" "on"/"off") when sendAnalytic, then the switch, the snapshot, and the file when
    // save.
    void SetAudioEnable(bool enable, bool save, bool sendAnalytic);
    void SetMusicEnable(bool enable, bool save, bool sendAnalytic);
    void SetSFXEnable(bool enable, bool save, bool sendAnalytic);
    bool AudioEnabled() const { return m_audioEnabled; }
    bool MusicEnabled() const { return m_musicEnabled; }
    bool SFXEnabled() const { return m_sfxEnabled; }
    // The silent snapshot at once, the switches untouched.
    void MuteForAds();

    // Routes a source of a game object to the group of `channel` and gives it the clip group's
    // entry of that name at the entry's volume (the ball's bounce, the rings' smash). False,
    // with the source left silent and nothing logged (it may be asked often), when the channel
    // or the clip is unknown.
    bool AttachSource(Platform::AudioSource& source, int channel, const std::string& clipName) const;

    AudioChannel* GetChannel(int channel) const;
    Platform::AudioSource* GetAudioSourceForChannel(int channel) const;
    int GetChannelCount() const { return static_cast<int>(m_channels.size()); }
    int GetOneShotChannelCount() const { return static_cast<int>(m_oneShotChannels.size()); }
    const std::shared_ptr<AudioClipGroup>& GetAudioClips() const { return m_audioClips; }
    AudioClipReference GetClipAtIndex(int index) const;
    const std::shared_ptr<Platform::AudioMixer>& GetAudioMixer() const { return m_audioMixer; }
    // How many clips were played through a temporary source.
    int GetClipsPlayedAtPoint() const { return m_clipsPlayedAtPoint; }

    // Template content, set before the object wakes: the clip table, the mixer (its groups in
    // channel order), its four snapshots and the groups whose channels take one-shots in turn.
    void SetAudioClips(std::shared_ptr<AudioClipGroup> clips) { m_audioClips = std::move(clips); }
    void SetAudioMixer(std::shared_ptr<Platform::AudioMixer> mixer) { m_audioMixer = std::move(mixer); }
    void SetSnapshots(Platform::AudioMixerSnapshot all, Platform::AudioMixerSnapshot none,
                      Platform::AudioMixerSnapshot music, Platform::AudioMixerSnapshot sfx);
    void SetOneShotGroups(std::vector<Platform::AudioMixerGroup> groups) { m_oneShotGroups = std::move(groups); }

    void OnCreate() override;
    void OnStart() override;

protected:
    void Init() override {}

private:
    void PopulateChannels();
    void SetSwitch(bool& field, const char* event, bool enable, bool save, bool sendAnalytic);
    void UpdateChannels();
    void ReadAudioSettingsFromFile();
    void WriteAudioSettingsToFile() const;
    void PlayClipAtPoint(const AudioClipReference& clip, float volume);
    // The channel, or null with a log line when the number is outside -1..channels-1.
    AudioChannel* ChannelFor(int channel, const char* call) const;
    Platform::Routine SetVolumeInTime(Platform::AudioSource* source, float volume, float time);

    std::shared_ptr<AudioClipGroup> m_audioClips;
    std::shared_ptr<Platform::AudioMixer> m_audioMixer;
    Platform::AudioMixerSnapshot m_allSnapshot;
    Platform::AudioMixerSnapshot m_noneSnapshot;
    Platform::AudioMixerSnapshot m_musicSnapshot;
    Platform::AudioMixerSnapshot m_sfxSnapshot;
    std::vector<Platform::AudioMixerGroup> m_oneShotGroups;

    std::vector<Platform::Ref<AudioChannel>> m_channels;
    std::vector<Platform::Ref<AudioChannel>> m_oneShotChannels;
    bool m_sfxEnabled = true;
    bool m_musicEnabled = true;
    bool m_audioEnabled = true;
    int m_oneShotIndex = 0;
    int m_clipsPlayedAtPoint = 0;
};

} // namespace Core::Audio
