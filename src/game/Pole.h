#pragma once

#include "core/BaseBehaviour.h"

#include <glm/vec3.hpp>

namespace Platform
{
class SceneObject;
}

// Keeps the column's pole at a fixed offset from the camera in x and y (its own z kept), so the
// pole seems endless while the camera descends. The offset is measured when it starts.
class Pole : public Core::BaseBehaviour
{
public:
    // Radius and height of the pole the game scene has.
    static constexpr float POLE_RADIUS = 0.3f;
    static constexpr float POLE_HEIGHT = 40.0f;

    // The pole as the game scene has it: a cylinder along Y at the origin, painted in the palette's
    // pole colours (side and darker top), following the main camera. Created under parent when
    // given.
    static Pole* CreateForGameScene(Platform::SceneObject* parent = nullptr);

    // The camera object followed; empty means the main camera's, taken at start.
    void SetCamera(Platform::SceneObject* camera);
    Platform::SceneObject* GetCamera() const;
    const glm::vec3& GetOffset() const { return m_offset; }

    // One frame of following.
    void Follow();

    void OnStart() override;
    void OnFrame() override;

private:
    int m_cameraId = -1;
    glm::vec3 m_offset{0.0f};
};
