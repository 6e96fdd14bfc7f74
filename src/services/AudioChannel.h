#pragma once

#include "core/BaseBehaviour.h"
#include "services/AudioClipGroup.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Core::Audio
{

// One playback channel, routed to one mixer group: the clip it plays and its end callback.
class AudioChannel : public BaseBehaviour
{
public:
    void Init(const std::string& mixerGroup);

    // Plays the clip unless it has none, or the channel is busy and force is false (then the
    // callback is dropped). The callback runs when the clip's length has passed; delay is in
    // samples at 44 100 Hz.
    void Play(const AudioClipReference& clip, uint64_t delay, bool force, bool looping, std::function<void()> callback,
              Platform::SceneObject* instigator);
    // Plays the clip once on top of whatever the channel plays.
    void PlayOneShot(const AudioClipReference& clip, float volume);
    void SetLooping(bool looping, Platform::SceneObject* instigator);
    void Stop();

    bool IsPlaying() const { return m_playing; }
    bool IsLooping() const { return m_looping; }
    // The clip name of the current (or last) main clip; empty before the first.
    const std::string& GetCurrentClipName() const { return m_currentClip; }
    float GetSourceVolume() const { return m_sourceVolume; }
    int GetOneShotCount() const { return m_oneShotCount; }
    const std::string& GetAudioMixerGroup() const { return m_audioMixerGroup; }
    float GetVolume() const { return m_baseVolume; }
    void SetVolume(float volume) { m_baseVolume = volume; }

private:
    void ClipEnded(uint64_t playId);

    std::string m_audioMixerGroup;
    std::string m_currentClip;
    std::function<void()> m_callback;
    float m_baseVolume = 1.0f;
    float m_sourceVolume = 1.0f;
    uint64_t m_playId = 0;
    int m_oneShotCount = 0;
    bool m_playing = false;
    bool m_looping = false;
};

} // namespace Core::Audio
