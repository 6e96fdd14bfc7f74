/*
 * Builds the game scene's pole and moves it along with a camera. The camera is kept as an object
 * id and looked up at each use, so once it is gone Follow leaves the pole where it stands. OnStart
 * settles the camera and measures the offset that Follow then adds every frame.
 */
#include "game/Pole.h"

#include "game/palette/ColourController.h"
#include "game/palette/ColourLocation.h"
#include "game/palette/ZorblitPaletteManager.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"

namespace
{

glm::vec4 BackUpColour(ColourLocation location)
{
    bool makeDarker = false;
    const std::string text = ZorblitPaletteManager::GetColourForLocation(nullptr, location, makeDarker);
    return ZorblitPaletteManager::GetColorFromHex(text, makeDarker);
}

} // namespace

Pole* Pole::CreateForGameScene(Platform::SceneObject* parent)
{
    Platform::SceneObject* object = Platform::SceneObject::Create("Pole", parent);
    Platform::CylinderShape shape;
    shape.radius = POLE_RADIUS;
    shape.height = POLE_HEIGHT;
    auto* renderer = object->AddComponent<Platform::MeshRenderer>(Platform::MeshShape(shape));
    // The back-up colours until a palette colours it.
    renderer->GetMaterial().SetColor(Platform::Material::COLOR, BackUpColour(ColourLocation::POLE_SIDE));
    renderer->GetMaterial().SetColor(Platform::Material::TOP_COLOR, BackUpColour(ColourLocation::POLE_TOP));
    ColourController::AddSideAndTop(*object, ColourLocation::POLE_SIDE, ColourLocation::POLE_TOP);
    return object->AddComponent<Pole>();
}

void Pole::SetCamera(Platform::SceneObject* camera)
{
    // -1 stands for no camera, as GetCamera looks up only ids from 0 upwards.
    m_cameraId = camera != nullptr ? camera->Id() : -1;
}

Platform::SceneObject* Pole::GetCamera() const
{
    Platform::SceneObject* camera = m_cameraId >= 0 ? Platform::Engine::Get().FindObjectById(m_cameraId) : nullptr;
    return camera != nullptr && !camera->IsDestroyed() ? camera : nullptr;
}

void Pole::Follow()
{
    Platform::SceneObject* camera = GetCamera();
    if (camera == nullptr)
    {
        return;
    }
    Platform::Transform& transform = Object()->GetTransform();
    const glm::vec3 cameraPosition = camera->GetTransform().Position();
    // With the pole at y 0 and the camera at y 5 on start, the offset is -5; a camera at y 2 then
    // puts the pole at y -3.
    transform.SetPosition(glm::vec3(cameraPosition.x + m_offset.x, cameraPosition.y + m_offset.y,
                                    transform.Position().z));
}

void Pole::OnStart()
{
    BaseBehaviour::OnStart();
    // A camera set before the start is kept; the main one is only the fallback.
    if (GetCamera() == nullptr)
    {
        Platform::Camera* main = Platform::Camera::Main();
        SetCamera(main != nullptr ? main->Object() : nullptr);
    }
    Platform::SceneObject* camera = GetCamera();
    if (camera != nullptr)
    {
        // Measured only here: a camera set later is followed at the old offset, or at zero when
        // there was no camera at the start.
        m_offset = Object()->GetTransform().Position() - camera->GetTransform().Position();
    }
}

void Pole::OnFrame()
{
    BaseBehaviour::OnFrame();
    Follow();
}
