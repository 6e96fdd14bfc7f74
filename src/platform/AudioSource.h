#pragma once

#include "platform/AudioClip.h"
#include "platform/AudioMixer.h"
#include "platform/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Platform
{

// One clip sounding on a source, as the output mixes it.
struct AudioVoice
{
    std::shared_ptr<const AudioClip> clip;
    // Frames into the clip (fractional while the pitch is not 1).
    double position = 0.0;
    // The output frame at which it begins to sound.
    uint64_t startFrame = 0;
    // A one-shot's own volume; the main clip plays at the source's volume.
    float volume = 1.0f;
    bool oneShot = false;
    bool started = false;
    // The gain reached at the end of the last block mixed, and the last gain reported.
    float applied = 0.0f;
    float reported = 0.0f;
};

// An audio source: plays its clip (the main clip) and one-shots on top of it, through a mixer
// group, at its volume and pitch. The output mixes every source once per frame (AudioOutput).
//
//   - Play(delay) starts the main clip from its beginning `delay` sample frames (at 44 100 Hz)
//     after the next frame the output mixes, cutting the clip it played (with a short fade).
//     It does nothing on a source whose object is inactive or that is disabled.
//   - PlayOneShot(clip, volume) plays a clip once on top of whatever the source plays, at that
//     volume (the source's own volume does not apply), through the source's group and pitch;
//     at most MAX_ONE_SHOTS sound at once, a new one cutting the oldest.
//   - Pause holds the main clip and the one-shots where they are; UnPause goes on from there.
//   - Stop ends the main clip and the one-shots; so does disabling the source or its object.
//   - IsPlaying: the main clip has been started (it may still wait for its delay), has not
//     ended or been stopped, and the source is not paused.
//   - Volume (0..1), pitch (MIN_PITCH..MAX_PITCH, 1 = as recorded; it changes speed and pitch
//     together), loop and group take effect in the next block mixed.
class AudioSource : public Component
{
public:
    static constexpr float MIN_PITCH = 0.1f;
    static constexpr float MAX_PITCH = 4.0f;
    static constexpr size_t MAX_ONE_SHOTS = 16;
    // Longer delays are cut to this (one hour).
    static constexpr uint64_t MAX_DELAY = 3600ull * AudioClip::SAMPLE_RATE;

    AudioSource();
    ~AudioSource() override;

    // Changing the clip stops the source.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return m_clip; }
    void SetVolume(float volume);
    float Volume() const { return m_volume; }
    void SetPitch(float pitch);
    float Pitch() const { return m_pitch; }
    void SetLoop(bool loop) { m_loop = loop; }
    bool Loop() const { return m_loop; }
    void SetOutputGroup(AudioMixerGroup group) { m_group = std::move(group); }
    const AudioMixerGroup& OutputGroup() const { return m_group; }

    void Play(uint64_t delayFrames = 0);
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume = 1.0f);
    void Pause();
    void UnPause();
    void Stop();

    bool IsPlaying() const { return m_main.has_value() && !m_paused; }
    bool IsPaused() const { return m_paused; }
    // Seconds into the main clip (0 when none plays).
    double Time() const;
    size_t OneShotCount() const { return m_oneShots.size(); }
    // The gain the main clip is heard at: volume, group gain and listener volume.
    float EffectiveGain() const;

    // Plays the clip once at a point through a temporary source (object "One shot audio"),
    // which is destroyed when the clip has ended. Answers that source.
    static AudioSource* PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, const glm::vec3& position,
                                        float volume = 1.0f, AudioMixerGroup group = {});

    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioOutput;
    void ReleaseMain();

    std::shared_ptr<const AudioClip> m_clip;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_loop = false;
    bool m_paused = false;
    bool m_temporary = false;
    AudioMixerGroup m_group;
    std::optional<AudioVoice> m_main;
    std::vector<AudioVoice> m_oneShots;
};

} // namespace Platform
