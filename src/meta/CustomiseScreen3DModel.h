#pragma once

#include "core/BaseBehaviour.h"

#include <memory>

namespace Platform
{
class SceneObject;
}
class BallThemeAccessor;
class InventoryItemAccessor;

// The skin screen's spinning preview: the skin's ball template, made inert (no input, no
// physics, no shield), spawned under the spawn point and turned about its own axes every frame
// by the skin's rotation vector times its signed speed (degrees per second).
class CustomiseScreen3DModel : public Core::BaseBehaviour
{
public:
    void SetSpawnPoint(Platform::SceneObject* spawnPoint);

    // Shows that skin; a descriptor that is no ball descriptor is logged and shows nothing.
    void Config(const InventoryItemAccessor* data);
    // Replaces the previous preview by the current skin's ball; a ball template that is not
    // registered leaves no preview (logged).
    void Spawn3DModel();

    void OnFrame() override;
    void OnDestroy() override;

    const BallThemeAccessor* GetData() const { return m_data; }
    float GetRotationSpeed() const { return m_rotationSpeed; }
    Platform::SceneObject* GetModelParent() const;
    Platform::SceneObject* GetCurrentModel() const;

private:
    void DestroyModel();

    std::weak_ptr<Platform::SceneObject> m_3dModelSpawnTrans;
    std::weak_ptr<Platform::SceneObject> m_modelParent;
    std::weak_ptr<Platform::SceneObject> m_currentModel;
    const BallThemeAccessor* m_data = nullptr;
    float m_rotationSpeed = 0.0f;
};
