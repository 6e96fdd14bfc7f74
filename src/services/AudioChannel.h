#pragma once

#include "core/BaseBehaviour.h"
#include "services/AudioClipGroup.h"

#include "platform/AudioMixer.h"
#include "platform/AudioSource.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Core::Audio
{

// One playback channel: an audio source on the channel's own object, routed to one mixer
// group, with the callback of the clip it plays and an optional instigator that a looping
// clip is tied to.
class AudioChannel : public BaseBehaviour
{
public:
    static constexpr const char* CLIP_ENDED = "ClipEnded";

    // Keeps the group, adds the channel's audio source to its object and routes it there.
    void Init(const Platform::AudioMixerGroup& mixerGroup);

    // Plays the clip unless it has none, or the source is playing and force is false (then the
    // callback is dropped). The source plays at the base volume times the clip's volume and
    // starts `delay` samples (at 44 100 Hz) later; a delay with the top bit set is a negative
    // number passed through an unsigned one, and plays at once with a log line.
    // The callback runs once when the clip has ended (delay plus its length, on the game's
    // clock), then is cleared; a later Play cancels it, so it never runs for another clip.
    void Play(const AudioClipReference& clip, uint64_t delay, bool force, bool looping, std::function<void()> callback,
              Platform::SceneObject* instigator);
    // Plays the clip once on top of whatever the channel plays, at the clip's volume times
    // `volume` (the base volume does not apply).
    void PlayOneShot(const AudioClipReference& clip, float volume);
    // The source's loop flag; a looping channel given an instigator stops when that object is
    // gone.
    void SetLooping(bool looping, Platform::SceneObject* instigator);
    // With time 0 at once; otherwise a fade of the source's volume to 0 (then held) or back
    // up to the base volume over `time` seconds, replacing a fade that runs.
    void Pause(float time);
    void Unpause(float time);
    void Stop();

    void SetVolume(float volume) { m_baseVolume = volume; }
    float GetVolume() const { return m_baseVolume; }
    bool GetChannelPaused() const { return m_channelPaused; }
    Platform::AudioSource* GetAudioSource() const { return m_audioSource.Get(); }
    const Platform::AudioMixerGroup& GetAudioMixerGroup() const { return m_audioMixerGroup; }

    bool IsPlaying() const;
    bool IsLooping() const;
    // The name of the current (or last) main clip; empty before the first.
    const std::string& GetCurrentClipName() const { return m_currentClip; }
    bool IsTiedToInstigator() const { return m_hasInstigator; }

    void OnFrame() override;

private:
    void ClipEnded();
    void StartFade(float target, float time);
    Platform::Routine Fade(float target, float time);

    Platform::Ref<Platform::AudioSource> m_audioSource;
    Platform::AudioMixerGroup m_audioMixerGroup;
    std::function<void()> m_callback;
    std::string m_currentClip;
    int m_instigator = 0; // the instigator's object id
    bool m_hasInstigator = false;
    float m_baseVolume = 1.0f;
    bool m_channelPaused = false;
    Platform::RoutineId m_pauseFn = 0;
};

} // namespace Core::Audio
