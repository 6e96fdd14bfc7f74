/*
 * Breaks a whole ring when one of its segments is smashed. DoSmash spawns the shatter effect and
 * the sound object, reports the ring through GameEvents and destroys the ring's object last.
 * SmashSoundSource plays its clip by itself as it is created, and takes its pitch before or after
 * that.
 */
#include "game/RingSmash.h"

#include "game/GameEvents.h"
#include "game/Ring.h"

#include "services/AudioChannels.h"
#include "services/AudioManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include <utility>

void SmashSoundSource::OnCreate()
{
    Platform::AudioSource* source = GetComponent<Platform::AudioSource>();
    if (source == nullptr)
    {
        source = Object()->AddComponent<Platform::AudioSource>();
    }
    m_source = source;
    // Applies a pitch that was set before the audio source was known.
    source->SetPitch(m_pitch);
    // No manager is made here: a smash before the audio start-up step is silent.
    Core::Audio::AudioManager* audio =
        Core::Audio::AudioManager::IsInitialised() ? Core::Audio::AudioManager::Instance() : nullptr;
    // Playback needs a successful attach, which supplies the clip and the channel.
    if (audio != nullptr && audio->AttachSource(*source, Core::Audio::AudioChannels::CHANNEL_SMASH, CLIP))
    {
        source->Play();
    }
}

void SmashSoundSource::SetPitch(float pitch)
{
    m_pitch = pitch;
    if (Platform::AudioSource* source = m_source.Get())
    {
        source->SetPitch(pitch);
    }
}

RingSmash::RingSmash(std::string ringShatterModel, std::string goodSmashModel)
    : m_ringShatterModel(std::move(ringShatterModel)), m_goodSmashModel(std::move(goodSmashModel))
{
}

void RingSmash::OnCreate()
{
    BaseBehaviour::OnCreate();
    Platform::SceneObject* parent = Object() != nullptr ? Object()->Parent() : nullptr;
    // Only the direct parent is asked, so the segment must already hang under its ring. Without
    // one, DoSmash still plays its effects and sends the event with a null ring.
    m_ring = parent != nullptr ? parent->GetComponent<Ring>() : nullptr;
    if (!m_ring)
    {
        Platform::Log::Warning("RingSmash: segment " + Object()->Name() + " has no ring above it");
    }
}

Ring* RingSmash::GetRing() const
{
    return m_ring.Get();
}

void RingSmash::DoSmash(bool awardPoints)
{
    // A call without points returns before the segment is marked, so a later call with points can
    // still smash it. After that, repeated contacts do nothing.
    if (m_smashed || !awardPoints || Object() == nullptr || IsDestroyed())
    {
        return;
    }
    m_smashed = true;

    glm::vec3 position = Object()->GetTransform().Position();
    if (!m_ringShatterModel.empty())
    {
        // The effect's template is registered inactive, so it is placed before its pieces come
        // to life and launch from where the segment stood.
        Platform::SceneObject* effect = Platform::Templates::Instantiate(m_ringShatterModel);
        if (effect != nullptr)
        {
            effect->GetTransform().SetPosition(position);
            // The pieces are made of the segment: they show the colours the level's palette
            // gave it, whatever the template was painted in.
            if (const Platform::MeshRenderer* segment = GetComponent<Platform::MeshRenderer>())
            {
                const glm::vec4 side = segment->GetMaterial().Color();
                const glm::vec4 top = segment->GetMaterial().TopColor();
                Platform::ForEachMeshRenderer(*effect, [&](Platform::MeshRenderer& piece) {
                    piece.GetMaterial().SetColor(Platform::Material::COLOR, side);
                    piece.GetMaterial().SetColor(Platform::Material::TOP_COLOR, top);
                });
            }
            if (!effect->ActiveSelf())
            {
                effect->SetActive(true);
            }
        }
    }
    if (!m_goodSmashModel.empty())
    {
        if (Platform::SceneObject* sound = Platform::Templates::Instantiate(m_goodSmashModel))
        {
            const float pitch = Platform::Random::Shared().Range(SMASH_PITCH_MIN, SMASH_PITCH_MAX);
            // A source already created changes pitch at once; one yet to be created keeps the
            // value for its OnCreate.
            if (SmashSoundSource* source = sound->GetComponentInChildren<SmashSoundSource>(true))
            {
                source->SetPitch(pitch);
            }
        }
    }

    Ring* ring = m_ring.Get();
    // Sent before the destroy request, so listeners are handed the ring ahead of its removal.
    GameEvents::SendRingSmashedEvent(ring, true);

    if (ring != nullptr && ring->Object() != nullptr && !ring->Object()->IsDestroyed())
    {
        // This segment is a child of the object destroyed here, so work that needs the segment
        // belongs above this step.
        Platform::Engine::Get().Destroy(ring->Object());
    }
}
