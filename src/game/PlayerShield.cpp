/*
 * Switches the shield between its whole and broken looks by toggling three parts, which SetParts
 * must supply first. MakeActive and DoDestroyWork set opposite states, and LooksActive reads the
 * parts back instead of keeping a flag.
 */
#include "game/PlayerShield.h"

#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"

void PlayerShield::SetParts(Platform::SceneObject* effectObject, Platform::MeshRenderer* meshRenderer,
                            Platform::SceneObject* shieldSprite)
{
    m_effectObject = effectObject;
    m_meshRenderer = meshRenderer;
    m_shieldSprite = shieldSprite;
}

namespace
{

void SetObjectActive(Platform::SceneObject* object, bool active)
{
    // An object already in the wanted state is left alone, so repeating a call does not activate
    // it again.
    if (object != nullptr && !object->IsDestroyed() && object->ActiveSelf() != active)
    {
        object->SetActive(active);
    }
}

} // namespace

void PlayerShield::MakeActive()
{
    SetObjectActive(m_effectObject, false);
    if (Platform::MeshRenderer* mesh = m_meshRenderer.Get())
    {
        mesh->SetEnabled(true);
    }
    SetObjectActive(m_shieldSprite, true);
}

void PlayerShield::DoDestroyWork()
{
    SetObjectActive(m_effectObject, true);
    if (Platform::MeshRenderer* mesh = m_meshRenderer.Get())
    {
        mesh->SetEnabled(false);
    }
    SetObjectActive(m_shieldSprite, false);
}

bool PlayerShield::LooksActive() const
{
    Platform::MeshRenderer* mesh = m_meshRenderer.Get();
    // A missing part counts as shown, so the answer then rests on the other one.
    bool meshShown = mesh == nullptr || mesh->Enabled();
    bool spriteShown = m_shieldSprite == nullptr || m_shieldSprite->ActiveSelf();
    return meshShown && spriteShown;
}
