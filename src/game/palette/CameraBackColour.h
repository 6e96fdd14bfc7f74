#pragma once

#include "core/BaseBehaviour.h"
#include "game/palette/RecolourSubscription.h"

#include "platform/Camera.h"
#include "platform/Component.h"

// Clears a camera's view to the background colour of the current level's palette: once when it
// starts and again on every restart and game over. While no palette is loaded it shows the
// background's back-up colour.
class CameraBackColour : public Core::BaseBehaviour
{
public:
    CameraBackColour() = default;
    explicit CameraBackColour(Platform::Camera* camera) : m_camera(camera) {}

    void TryChangeColour();

    // The camera to colour; empty means the camera on this component's object.
    void SetCamera(Platform::Camera* camera) { m_camera = camera; }
    Platform::Camera* GetCamera() const;

    void OnStart() override;
    void OnDestroy() override;

private:
    Platform::Ref<Platform::Camera> m_camera;
    RecolourSubscription m_recolour;
};
