/*
 * Builds the game scene's camera and pole, applies the camera settings once at start, then eases
 * the camera towards the top ring frame by frame. The spawner supplies both the ring count that
 * gates the movement and the ring to aim at. SetUpCamera stores the offset that Follow adds to
 * that ring's position, so it has to run first; until then the offset is zero and the camera would
 * head for the ring itself. Spawner and pole are resolved at each use, and a null result skips the
 * step that needs them.
 */
#include "game/CameraTracker.h"

#include "game/GameSettingsManager.h"
#include "game/Pole.h"
#include "game/Ring.h"
#include "game/RingSpawner.h"
#include "game/palette/CameraBackColour.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"

#include <glm/gtc/quaternion.hpp>

#include <memory>

namespace
{

// The held settings document, without starting a fetch and without creating a settings manager
// (that would take the place of the game's own class); null while none runs.
const ZorblitGameSettings* HeldSettings()
{
    if (!GameSettingsManager::IsInitialised())
    {
        return nullptr;
    }
    GameSettingsManager* manager = GameSettingsManager::Instance();
    if (manager == nullptr)
    {
        return nullptr;
    }
    // The cast gives null both when no document is held and when the held one is of another type.
    // OnStart passes that null straight to GetCameraSettings.
    return dynamic_cast<const ZorblitGameSettings*>(manager->PeekGameSettings().get());
}

} // namespace

CameraTracker* CameraTracker::CreateForGameScene(RingSpawner* spawner, Platform::SceneObject* parent)
{
    Platform::SceneObject* object = Platform::SceneObject::Create("Main Camera", parent);
    const ZorblitGameSettings::CameraSettings& defaults = ZorblitGameSettings::GetCameraSettings(nullptr);
    // SetUpCamera stores the offset but never moves the camera, so this position is where the
    // easing starts from.
    object->GetTransform().SetLocalPosition(glm::vec3(0.0f, defaults.cameraOffsetY, defaults.cameraOffsetZ));
    auto* camera = object->AddComponent<Platform::Camera>();
    camera->SetMain(true);
    object->AddComponent<CameraBackColour>(camera);
    auto* tracker = object->AddComponent<CameraTracker>();
    tracker->SetSpawner(spawner);
    Pole* pole = Pole::CreateForGameScene(parent);
    pole->SetCamera(object);
    // Has to be set before OnStart runs, because the pole's height is applied only in SetUpCamera.
    tracker->SetPole(pole->Object());
    return tracker;
}

CameraTracker::ScreenShape CameraTracker::ShapeOf(int width, int height)
{
    // A 1080 x 2400 screen gives 2.22 and is LONG, 1080 x 1920 gives 1.78 and is STANDARD, 768 x
    // 1024 gives 1.33 and is WIDE. Both comparisons are strict, so a ratio equal to a limit falls
    // to the wider shape.
    const float ratio = width > 0 ? static_cast<float>(height) / static_cast<float>(width) : 0.0f;
    if (ratio > LONG_SCREEN_RATIO)
    {
        return ScreenShape::LONG;
    }
    if (ratio > STANDARD_SCREEN_RATIO)
    {
        return ScreenShape::STANDARD;
    }
    return ScreenShape::WIDE;
}

const ZorblitGameSettings::AspectConfig* CameraTracker::LensFor(const ZorblitGameSettings::CameraSettings& settings,
                                                                ScreenShape shape)
{
    switch (shape)
    {
    case ScreenShape::LONG:
        return settings.longScreen.get();
    case ScreenShape::STANDARD:
        return settings.standarScreen.get();
    case ScreenShape::WIDE:
        return settings.wideScreen.get();
    }
    return nullptr;
}

glm::vec3 CameraTracker::Ease(const glm::vec3& position, const glm::vec3& target)
{
    // From 10 towards 0 the results are 9, then 8.1, then 7.29: the step shrinks with the gap, so
    // the camera slows down as it nears the target and does not overshoot it.
    return position + (target - position) * FOLLOW_FACTOR;
}

void CameraTracker::SetSpawner(RingSpawner* spawner)
{
    m_spawner = spawner;
}

RingSpawner* CameraTracker::GetSpawner() const
{
    return m_spawner.Get();
}

void CameraTracker::SetPole(Platform::SceneObject* pole)
{
    // -1 stands for no pole, and GetPole skips the lookup for negative ids.
    m_poleId = pole != nullptr ? pole->Id() : -1;
}

Platform::SceneObject* CameraTracker::GetPole() const
{
    Platform::SceneObject* pole = m_poleId >= 0 ? Platform::Engine::Get().FindObjectById(m_poleId) : nullptr;
    return pole != nullptr && !pole->IsDestroyed() ? pole : nullptr;
}

void CameraTracker::SetUpCamera(const ZorblitGameSettings::CameraSettings& settings)
{
    m_ringsBeforeStoppingCamera = RINGS_BEFORE_AB;
    m_offset = glm::vec3(0.0f, settings.cameraOffsetY, settings.cameraOffsetZ);

    // Without a camera component only the projection and lens are skipped; offset, pole height and
    // tilt still apply.
    Platform::Camera* camera = GetComponent<Platform::Camera>();
    if (camera != nullptr)
    {
        camera->SetOrthographic(settings.orthographic);
    }
    if (Platform::SceneObject* pole = GetPole())
    {
        pole->GetTransform().SetPosition(glm::vec3(0.0f, settings.polePosY, 0.0f));
    }
    // A missing lens block leaves the lens as it is.
    const ZorblitGameSettings::AspectConfig* lens =
        LensFor(settings, ShapeOf(Platform::Input::ScreenWidth(), Platform::Input::ScreenHeight()));
    if (camera != nullptr && lens != nullptr)
    {
        camera->SetOrthographicSize(lens->orthographicSize);
        camera->SetFieldOfView(lens->projection);
    }
    // Replaces the whole rotation with a tilt about the x axis, so any turn the object had before
    // is lost. The setting is in degrees.
    Object()->GetTransform().SetRotation(
        glm::angleAxis(glm::radians(settings.cameraAngle), glm::vec3(1.0f, 0.0f, 0.0f)));
}

void CameraTracker::Follow()
{
    RingSpawner* spawner = m_spawner.Get();
    // With the limit at 5, six rings still move the camera and five hold it where it is, even
    // partway through an ease.
    if (spawner == nullptr || spawner->GetRingCount() <= m_ringsBeforeStoppingCamera)
    {
        return;
    }
    Ring* top = spawner->GetTopRing();
    if (top == nullptr || top->Object() == nullptr)
    {
        return;
    }
    Platform::Transform& transform = Object()->GetTransform();
    // Taken afresh from the current top ring, so when another ring becomes the top one the target
    // jumps and the easing smooths the move.
    const glm::vec3 target = top->Object()->GetTransform().Position() + m_offset;
    transform.SetPosition(Ease(transform.Position(), target));
}

// The settings are read once here. A document that arrives later changes nothing until SetUpCamera
// is called again.
void CameraTracker::OnStart()
{
    BaseBehaviour::OnStart();
    SetUpCamera(ZorblitGameSettings::GetCameraSettings(HeldSettings()));
}

void CameraTracker::OnFrame()
{
    BaseBehaviour::OnFrame();
    Follow();
}
