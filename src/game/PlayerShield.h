#pragma once

#include "platform/Component.h"

namespace Platform
{
class MeshRenderer;
class SceneObject;
}

// The shield around the ball: its mesh and sprite while it is up, a break effect once it broke.
// The three parts are child objects of the shield's object (see BallTemplates); any of them may
// be absent.
class PlayerShield : public Platform::Component
{
public:
    // Hides the break effect, shows the mesh and the sprite.
    void MakeActive();
    // Shows the break effect, hides the mesh and the sprite.
    void DoDestroyWork();

    // Template content, set before the object comes to life.
    void SetParts(Platform::SceneObject* effectObject, Platform::MeshRenderer* meshRenderer,
                  Platform::SceneObject* shieldSprite);

    Platform::SceneObject* GetEffectObject() const { return m_effectObject; }
    Platform::MeshRenderer* GetMeshRenderer() const { return m_meshRenderer.Get(); }
    Platform::SceneObject* GetShieldSprite() const { return m_shieldSprite; }
    // The mesh is shown and the sprite active: the shield looks up.
    bool LooksActive() const;

private:
    // Children of the shield object: live as long as it does.
    Platform::SceneObject* m_effectObject = nullptr;
    Platform::Ref<Platform::MeshRenderer> m_meshRenderer;
    Platform::SceneObject* m_shieldSprite = nullptr;
};
