/*
 * Routes sound requests to channels built from the mixer's groups and keeps the switches for all
 * sound, music and effects. OnCreate builds the channels; OnStart then loads the switches from the
 * settings file. A play request whose number finds no channel falls back to a clip played at the
 * manager's position, or first to the rotating one-shot channels if it is a one-shot. Every switch
 * change goes through SetSwitch, which selects a mixer snapshot and saves when asked.
 * PopulateChannels reads the mixer and the one-shot groups as it runs, so both must be set before
 * it.
 */
#include "services/AudioManager.h"

#include "ads/Dispatcher.h"
#include "core/JSON.h"
#include "core/utils/FileUtils.h"
#include "services/AudioChannel.h"

#include "platform/App.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"

#include <algorithm>

namespace Core::Audio
{

// Makes the manager from its template unless the engine already has one; without the template
// nothing is made and nothing is logged.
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

std::filesystem::path AudioManager::SettingsFile()
{
    return Platform::App::DataPath() / SAVE_FILE;
}

void AudioManager::SetSnapshots(Platform::AudioMixerSnapshot all, Platform::AudioMixerSnapshot none,
                                Platform::AudioMixerSnapshot music, Platform::AudioMixerSnapshot sfx)
{
    // Storing the snapshots does not switch the mixer; that waits for UpdateChannels or
    // MuteForAds.
    m_allSnapshot = std::move(all);
    m_noneSnapshot = std::move(none);
    m_musicSnapshot = std::move(music);
    m_sfxSnapshot = std::move(sfx);
}

void AudioManager::OnCreate()
{
    MonoSingleton<AudioManager>::OnCreate();
    // The object may already be destroyed when the base call returns, and it must not gain child
    // objects then.
    if (IsDestroyed())
    {
        return;
    }
    PopulateChannels();
}

void AudioManager::OnStart()
{
    MonoSingleton<AudioManager>::OnStart();
    ReadAudioSettingsFromFile();
}

void AudioManager::PopulateChannels()
{
    m_channels.clear();
    const std::vector<Platform::AudioMixerGroup> groups =
        m_audioMixer ? m_audioMixer->Groups() : std::vector<Platform::AudioMixerGroup>();
    // The position in the mixer's list becomes the channel number, so reordering the groups
    // changes what the fixed channel numbers reach. A group "Music" at position 1 gets the object
    // name "Music Channel (1)".
    for (size_t i = 0; i < groups.size(); ++i)
    {
        Platform::SceneObject* child =
            Platform::SceneObject::Create(groups[i].Name() + " Channel (" + std::to_string(i) + ")", Object());
        AudioChannel* channel = child->AddComponent<AudioChannel>();
        channel->Init(groups[i]);
        m_channels.emplace_back(channel);
    }
    if (m_oneShotGroups.empty())
    {
        return;
    }
    m_oneShotChannels.clear();
    for (const Platform::Ref<AudioChannel>& channel : m_channels)
    {
        for (const Platform::AudioMixerGroup& group : m_oneShotGroups)
        {
            // Groups are matched by name. The rotation shares the numbered channels instead of
            // making its own, and follows the mixer's order, not that of the one-shot groups.
            if (group.Name() == channel->GetAudioMixerGroup().Name())
            {
                m_oneShotChannels.push_back(channel);
            }
        }
    }
}

AudioChannel* AudioManager::GetChannel(int channel) const
{
    // The quiet lookup, for callers that treat a missing channel as normal; ChannelFor adds the
    // log line.
    if (channel < 0 || channel >= GetChannelCount())
    {
        return nullptr;
    }
    return m_channels[static_cast<size_t>(channel)].Get();
}

AudioChannel* AudioManager::ChannelFor(int channel, const char* call) const
{
    if (AudioChannel* found = GetChannel(channel))
    {
        return found;
    }
    // The one-shot number is a deliberate request for the fallback, so it is not logged; any other
    // number without a channel is.
    if (channel != CHANNEL_ONESHOT)
    {
        Platform::Log::Warning(std::string("AudioManager::") + call + ": no channel " + std::to_string(channel)
                               + " (there are " + std::to_string(GetChannelCount()) + ")");
    }
    return nullptr;
}

Platform::AudioSource* AudioManager::GetAudioSourceForChannel(int channel) const
{
    AudioChannel* found = GetChannel(channel);
    return found != nullptr ? found->GetAudioSource() : nullptr;
}

void AudioManager::Play(const AudioClipReference& clipRef, int channel, uint64_t delay, bool force, bool looping,
                        std::function<void()> callback, Platform::SceneObject* instigator)
{
    if (AudioChannel* target = ChannelFor(channel, "Play"))
    {
        target->Play(clipRef, delay, force, looping, std::move(callback), instigator);
        return;
    }
    // Only the clip and its own volume count from here on: the delay, loop flag, callback and
    // instigator need a channel.
    PlayClipAtPoint(clipRef, 1.0f);
}

void AudioManager::Play(const std::string& clipName, int channel, uint64_t delay, bool force, bool looping,
                        std::function<void()> callback, Platform::SceneObject* instigator)
{
    const AudioClipReference clip = m_audioClips ? m_audioClips->GetClipFromName(clipName) : AudioClipReference();
    // An unknown name is logged but still passed on; the empty reference is then ignored further
    // down.
    if (clip.name.empty())
    {
        Platform::Log::Warning("AudioManager::Play: no clip named '" + clipName + "'");
    }
    Play(clip, channel, delay, force, looping, std::move(callback), instigator);
}

void AudioManager::PlayOneShot(const std::string& clipName, int channel, float volume)
{
    if (!m_audioClips)
    {
        return;
    }
    const AudioClipReference clip = m_audioClips->GetClipFromName(clipName);
    if (clip.name.empty())
    {
        Platform::Log::Warning("AudioManager::PlayOneShot: no clip named '" + clipName + "'");
        return;
    }
    PlayOneShot(clip, channel, volume);
}

void AudioManager::PlayOneShot(const AudioClipReference& clip, int channel, float volume)
{
    if (AudioChannel* target = ChannelFor(channel, "PlayOneShot"))
    {
        target->PlayOneShot(clip, volume);
        return;
    }
    // Reached when the number gave no channel. The rotation comes first because its channels keep
    // their own mixer groups; the clip at a point is the last resort.
    if (!m_oneShotChannels.empty())
    {
        PlayOneShotChannel(clip, volume);
        return;
    }
    PlayClipAtPoint(clip, volume);
}

void AudioManager::PlayOneShotChannel(const AudioClipReference& clip, float volume)
{
    if (m_oneShotChannels.empty())
    {
        return;
    }
    // The index outlives a rebuild of the list, which may have become shorter: 5 becomes 2 when
    // three channels are left. The empty list is ruled out above, since a clamp with an upper
    // bound of -1 is undefined.
    m_oneShotIndex = std::clamp(m_oneShotIndex, 0, static_cast<int>(m_oneShotChannels.size()) - 1);
    if (AudioChannel* channel = m_oneShotChannels[static_cast<size_t>(m_oneShotIndex)].Get())
    {
        // Set before Play, which multiplies it by the clip's volume. It stays as the channel's
        // base volume for later plays by number.
        channel->SetVolume(volume);
        // Forced, so a sound still playing in this slot is cut off: with three channels, a fourth
        // sound replaces the first.
        channel->Play(clip, 0, true, false, nullptr, nullptr);
    }
    // The index advances even when the channel is gone, so a dead entry costs one sound and does
    // not block the rotation.
    if (++m_oneShotIndex >= static_cast<int>(m_oneShotChannels.size()))
    {
        m_oneShotIndex = 0;
    }
}

void AudioManager::PlayClipAtPoint(const AudioClipReference& clip, float volume)
{
    if (!clip.audioClip)
    {
        return;
    }
    ++m_clipsPlayedAtPoint;
    // Through the effects group, so a clip sent to a channel that does not exist is still
    // silenced by the switches; a manager without a mixer sends it straight to the listener.
    AudioChannel* effects = GetChannel(CHANNEL_SFX);
    Platform::AudioSource::PlayClipAtPoint(clip.audioClip, Object()->GetTransform().Position(), clip.volume * volume,
                                           effects != nullptr ? effects->GetAudioMixerGroup() : Platform::AudioMixerGroup());
}

void AudioManager::Stop(int channel)
{
    if (AudioChannel* target = ChannelFor(channel, "Stop"))
    {
        target->Stop();
    }
}

void AudioManager::SetLooping(int channel, bool looping, Platform::SceneObject* instigator)
{
    if (AudioChannel* target = ChannelFor(channel, "SetLooping"))
    {
        target->SetLooping(looping, instigator);
    }
}

void AudioManager::PauseChannel(int channel, float time)
{
    if (AudioChannel* target = ChannelFor(channel, "PauseChannel"))
    {
        target->Pause(time);
    }
}

void AudioManager::UnpauseChannel(int channel, float time)
{
    if (AudioChannel* target = ChannelFor(channel, "UnpauseChannel"))
    {
        target->Unpause(time);
    }
}

void AudioManager::SetChannelVolumeInTime(int channel, float volume, float time)
{
    // This works on the source and leaves the channel's base volume alone, so the next Play sets
    // the volume afresh.
    AudioChannel* target = ChannelFor(channel, "SetChannelVolumeInTime");
    Platform::AudioSource* source = target != nullptr ? target->GetAudioSource() : nullptr;
    if (source == nullptr)
    {
        return;
    }
    // Handled here because the routine divides by the time.
    if (time <= 0.0f)
    {
        source->SetVolume(volume);
        return;
    }
    StartRoutine(SetVolumeInTime(source, volume, time), "AudioManager.SetVolumeInTime");
}

Platform::Routine AudioManager::SetVolumeInTime(Platform::AudioSource* source, float volume, float time)
{
    // The source lives on a child of the manager: it goes with the manager, and so does this.
    const float initial = source->Volume();
    float timer = 0.0f;
    while (timer < time)
    {
        timer += Platform::Time::DeltaTime();
        // Computed from the starting volume, not the current one: from 1.0 to 0.2 over 2 seconds,
        // 0.5 seconds in gives 1.0 - 0.8 * 0.25 = 0.8. The clamp stops a long last frame from
        // overshooting.
        source->SetVolume(initial + (volume - initial) * std::clamp(timer / time, 0.0f, 1.0f));
        co_await Platform::NextFrame{};
    }
    source->SetVolume(volume);
}

void AudioManager::SetAudioEnable(bool enable, bool save, bool sendAnalytic)
{
    SetSwitch(m_audioEnabled, "sound_toggled", enable, save, sendAnalytic);
}

void AudioManager::SetMusicEnable(bool enable, bool save, bool sendAnalytic)
{
    SetSwitch(m_musicEnabled, "music_toggled", enable, save, sendAnalytic);
}

void AudioManager::SetSFXEnable(bool enable, bool save, bool sendAnalytic)
{
    SetSwitch(m_sfxEnabled, "sfx_toggled", enable, save, sendAnalytic);
}

void AudioManager::SetSwitch(bool& field, const char* event, bool enable, bool save, bool sendAnalytic)
{
    // The event is sent whenever asked for, even if the switch already has that value.
    if (sendAnalytic)
    {
        Core::Analytics::Dispatcher::SendEvent(event, "status", JsonValue(enable ? "on" : "off"));
    }
    // The field is one of the manager's own switches, so it must be set before UpdateChannels and
    // the save, which both read all three.
    field = enable;
    UpdateChannels();
    if (save)
    {
        WriteAudioSettingsToFile();
    }
}

void AudioManager::MuteForAds()
{
    // The switches stay as they are, so the next UpdateChannels call brings back the sound they
    // ask for.
    m_noneSnapshot.TransitionTo();
}

void AudioManager::UpdateChannels()
{
    // The audio switch outranks the other two, which keep their values while it is off. With audio
    // and effects on and music off, the effects snapshot is chosen.
    if (!m_audioEnabled)
    {
        m_noneSnapshot.TransitionTo();
    }
    else if (m_musicEnabled && m_sfxEnabled)
    {
        m_allSnapshot.TransitionTo();
    }
    else if (m_musicEnabled)
    {
        m_musicSnapshot.TransitionTo();
    }
    else if (m_sfxEnabled)
    {
        m_sfxSnapshot.TransitionTo();
    }
    else
    {
        m_noneSnapshot.TransitionTo();
    }
}

void AudioManager::ReadAudioSettingsFromFile()
{
    const std::filesystem::path file = SettingsFile();
    std::error_code ec;
    // The error code form does not throw on a file system error; such an error counts as no file.
    const bool exists = std::filesystem::exists(file, ec);
    int taken = 0;
    if (exists)
    {
        const std::optional<std::string> text = ::Utils::FileUtils::ReadTextFile(file.string());
        // Unreadable or broken text yields no table, so nothing is taken and the mixer is left
        // alone.
        const JsonValue settings = text ? JSON::JsonDecode(*text) : JsonValue();
        if (const JsonTable* table = settings.TryTable())
        {
            const auto take = [&](const char* key, bool& field) {
                const JsonValue* value = table->Find(key);
                // A value of another type, such as the number 1, is passed over as if the key were
                // absent.
                if (value != nullptr && value->IsBool())
                {
                    field = value->AsBool();
                    ++taken;
                }
            };
            take(MUSIC_KEY, m_musicEnabled);
            take(SFX_KEY, m_sfxEnabled);
            take(AUDIO_KEY, m_audioEnabled);
        }
        // What was read decides the mixer; the switches it lacked keep their defaults.
        if (taken > 0)
        {
            UpdateChannels();
        }
    }
    // Three is the number of keys taken above; a new switch needs a take call, a higher count here
    // and an entry in WriteAudioSettingsToFile. A file with only the music key gives 1: its value
    // is applied, then the whole file is rewritten.
    if (taken == 3)
    {
        return;
    }
    // A missing file is the normal first run and is created without a warning.
    if (exists)
    {
        Platform::Log::Warning("Audio settings in " + file.string()
                               + " are incomplete or damaged: rewritten from the current switches");
    }
    WriteAudioSettingsToFile();
}

void AudioManager::WriteAudioSettingsToFile() const
{
    const JsonTable settings = {{MUSIC_KEY, m_musicEnabled}, {SFX_KEY, m_sfxEnabled}, {AUDIO_KEY, m_audioEnabled}};
    const std::optional<std::string> text = JSON::JsonEncode(JsonValue(settings));
    const std::filesystem::path file = SettingsFile();
    // A failed write is only logged; the switches still hold for this run.
    if (!text || !::Utils::FileUtils::WriteTextFile(file.string(), *text))
    {
        Platform::Log::Warning("Audio settings could not be written to " + file.string());
    }
}

bool AudioManager::AttachSource(Platform::AudioSource& source, int channel, const std::string& clipName) const
{
    const AudioChannel* target = GetChannel(channel);
    const AudioClipReference clip = m_audioClips ? m_audioClips->GetClipFromName(clipName) : AudioClipReference();
    // Both parts are checked before the source is touched, so a false result leaves it unchanged.
    // Success only prepares the source; starting it is up to the caller.
    if (target == nullptr || !clip.audioClip)
    {
        return false;
    }
    source.SetOutputGroup(target->GetAudioMixerGroup());
    source.SetClip(clip.audioClip);
    source.SetVolume(clip.volume);
    return true;
}

AudioClipReference AudioManager::GetClipAtIndex(int index) const
{
    // Without a clip table the result is an empty reference, which the play calls treat as
    // silence.
    return m_audioClips ? m_audioClips->GetClipAtIndex(index) : AudioClipReference();
}

} // namespace Core::Audio
