#include "game/palette/CameraBackColour.h"

#include "game/GameEvents.h"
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
    if (camera != nullptr && ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::BACKGROUND, colour))
    {
        camera->SetBackgroundColor(colour);
    }
}

void CameraBackColour::OnStart()
{
    BaseBehaviour::OnStart();
    TryChangeColour();
    m_restartSubscription = GameEvents::Restart.Subscribe(this,
                                                          [this](bool playerDied)
                                                          {
                                                              (void)playerDied;
                                                              TryChangeColour();
                                                          });
    m_gameOverSubscription = GameEvents::GameOver.Subscribe(this, [this] { TryChangeColour(); });
}

void CameraBackColour::OnDestroy()
{
    GameEvents::Restart.Unsubscribe(m_restartSubscription);
    GameEvents::GameOver.Unsubscribe(m_gameOverSubscription);
    m_restartSubscription = Core::Events::NO_SUBSCRIPTION;
    m_gameOverSubscription = Core::Events::NO_SUBSCRIPTION;
    BaseBehaviour::OnDestroy();
}
