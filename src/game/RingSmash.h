#pragma once

#include "core/BaseBehaviour.h"
#include "platform/AudioSource.h"
#include "platform/Component.h"

#include <string>

class Ring;

// The sound of a smash sound object: when the object is made, its audio source (added when it
// has none) plays the clip CLIP of the audio manager's clip group once through the smash
// group, at the pitch set right after (mixing starts at the end of the frame). Silent while
// there is no audio manager or it has no such clip.
class SmashSoundSource : public Platform::Component
{
public:
    static constexpr const char* CLIP = "RING_SMASH";

    void SetPitch(float pitch);
    float GetPitch() const { return m_pitch; }
    Platform::AudioSource* GetSource() const { return m_source.Get(); }

    void OnCreate() override;

private:
    float m_pitch = 1.0f;
    Platform::Ref<Platform::AudioSource> m_source;
};

// A breakable segment: a child of its ring's object, tagged "RingSmash". Smashing it shatters
// the whole ring: a shatter effect and a smash sound appear where it stood, RingSmashed is
// raised and the ring's object is destroyed with all its segments. Every mesh of the effect
// takes the segment's own colours (its side and top colour), so the pieces look like the ring
// they came from in any palette. The smash sound plays at a
// pitch drawn from [SMASH_PITCH_MIN, SMASH_PITCH_MAX].
class RingSmash : public Core::BaseBehaviour
{
public:
    // Range of the smash sound's pitch, drawn at each smash.
    static constexpr float SMASH_PITCH_MIN = 1.5f;
    static constexpr float SMASH_PITCH_MAX = 2.1f;

    RingSmash() = default;
    // Template paths of the shatter effect and of the smash sound object (empty: none).
    RingSmash(std::string ringShatterModel, std::string goodSmashModel);

    void SetRingShatterModel(const std::string& path) { m_ringShatterModel = path; }
    const std::string& GetRingShatterModel() const { return m_ringShatterModel; }
    void SetGoodSmashModel(const std::string& path) { m_goodSmashModel = path; }
    const std::string& GetGoodSmashModel() const { return m_goodSmashModel; }

    // The ring of the parent object, found when the segment is created (null when it has none).
    Ring* GetRing() const;
    bool IsSmashed() const { return m_smashed; }

    // Shatters the segment's ring once; does nothing when awardPoints is false or the segment
    // has already shattered.
    void DoSmash(bool awardPoints);

    void OnCreate() override;

private:
    Platform::Ref<Ring> m_ring;
    bool m_smashed = false;
    std::string m_ringShatterModel;
    std::string m_goodSmashModel;
};
