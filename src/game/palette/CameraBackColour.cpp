/*
 * Finds a camera, asks the palette manager for the background colour and sets it, once at start
 * and again through the recolour subscription until destruction.
 */
#include "game/palette/CameraBackColour.h"

#include "game/palette/ZorblitPaletteManager.h"

Platform::Camera* CameraBackColour::GetCamera() const
{
    Platform::Camera* camera = m_camera.Get();
    return camera != nullptr ? camera : GetComponent<Platform::Camera>();
}

void CameraBackColour::TryChangeColour()
{
    Platform::Camera* camera = GetCamera();
    glm::vec4 colour;
    // A failed lookup leaves the camera's present colour alone.
    if (camera != nullptr && ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::BACKGROUND, colour))
    {
        camera->SetBackgroundColor(colour);
    }
}

void CameraBackColour::OnStart()
{
    BaseBehaviour::OnStart();
    TryChangeColour();
    m_recolour.Start(this, [this] { TryChangeColour(); });
}

void CameraBackColour::OnDestroy()
{
    m_recolour.Stop();
    BaseBehaviour::OnDestroy();
}
