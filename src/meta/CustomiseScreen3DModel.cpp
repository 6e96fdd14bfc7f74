/*
 * Previews a ball skin as a turning model under a spawn point. Config accepts only a
 * BallThemeAccessor, works out the turning speed and has Spawn3DModel replace the previous ball;
 * OnFrame then turns the model a little each frame. Two weak handles are kept: the spawned ball,
 * which is what gets destroyed, and the part of it that turns. SetSpawnPoint must come before
 * Config, or nothing is spawned.
 */
#include "meta/CustomiseScreen3DModel.h"

#include "game/PlayerBall.h"
#include "meta/BallThemeAccessor.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"

#include <glm/gtc/quaternion.hpp>

namespace
{

Platform::SceneObject* Live(const std::weak_ptr<Platform::SceneObject>& held)
{
    auto object = held.lock();
    return object != nullptr && !object->IsDestroyed() ? object.get() : nullptr;
}

} // namespace

void CustomiseScreen3DModel::SetSpawnPoint(Platform::SceneObject* spawnPoint)
{
    m_3dModelSpawnTrans = spawnPoint != nullptr ? spawnPoint->weak_from_this() : std::weak_ptr<Platform::SceneObject>();
}

Platform::SceneObject* CustomiseScreen3DModel::GetModelParent() const
{
    return Live(m_modelParent);
}

Platform::SceneObject* CustomiseScreen3DModel::GetCurrentModel() const
{
    return Live(m_currentModel);
}

void CustomiseScreen3DModel::Config(const InventoryItemAccessor* data)
{
    // A null data also gives null here, so it takes the same path as an item of another kind.
    const auto* ball = dynamic_cast<const BallThemeAccessor*>(data);
    if (ball == nullptr)
    {
        Platform::Log::Warning("CustomiseScreen3DModel: '" + (data != nullptr ? data->clientID : std::string("<none>")) +
                               "' is no ball skin; nothing to preview");
        // The old preview goes as well, so that the screen does not keep showing a skin that is no
        // longer the chosen one.
        DestroyModel();
        m_data = nullptr;
        m_rotationSpeed = 0.0f;
        return;
    }
    // Kept as a plain pointer without ownership: the accessor must outlive the preview, since
    // OnFrame reads its rotation vector every frame.
    m_data = ball;
    // The direction's number is used as a factor: with a speed of 90, a value of -1 gives -90 and
    // a value of 0 stops the turning.
    m_rotationSpeed = ball->m_customiseRotationSpeed * static_cast<float>(static_cast<int32_t>(ball->m_directionOfRotation));
    Spawn3DModel();
}

void CustomiseScreen3DModel::DestroyModel()
{
    if (Platform::SceneObject* previous = Live(m_modelParent))
    {
        Platform::SceneObject::Destroy(previous);
    }
    m_modelParent.reset();
    m_currentModel.reset();
}

void CustomiseScreen3DModel::Spawn3DModel()
{
    // Comes before the checks, so a missing spawn point or template leaves an empty preview and
    // not the previous ball.
    DestroyModel();
    Platform::SceneObject* spawn = Live(m_3dModelSpawnTrans);
    if (m_data == nullptr || spawn == nullptr)
    {
        return;
    }
    if (!Platform::Templates::Exists(m_data->m_ball))
    {
        Platform::Log::Warning("CustomiseScreen3DModel: no ball template '" + m_data->m_ball + "' for '" + m_data->clientID + "'");
        return;
    }
    Platform::SceneObject* ball = Platform::Templates::Instantiate(m_data->m_ball, spawn);
    if (ball == nullptr)
    {
        return;
    }
    ball->GetTransform().SetLocalPosition(glm::vec3(0.0f));
    ball->GetTransform().SetLocalScale(m_data->m_customiseScreenScale);
    m_modelParent = ball->weak_from_this();
    PlayerBall* player = ball->GetComponentInChildren<PlayerBall>(true);
    // The ball itself turns unless its PlayerBall names a model of its own.
    Platform::SceneObject* model = ball;
    if (player != nullptr)
    {
        player->RemoveShield();
        // Switched off so that the ball's game behaviour does not run in the preview.
        player->SetEnabled(false);
        if (player->GetObjectModel() != nullptr)
        {
            model = player->GetObjectModel();
        }
    }
    model->GetTransform().SetLocalPosition(glm::vec3(0.0f));
    m_currentModel = model->weak_from_this();
    if (auto* body = ball->GetComponentInChildren<Platform::RigidBody>(true))
    {
        // Kinematic, so that gravity and collisions do not carry the ball away from the spawn
        // point.
        body->SetKinematic(true);
    }
    if (auto* animator = ball->GetComponentInChildren<Platform::Animator>(true))
    {
        // A running animator could overwrite the rotation that OnFrame sets.
        animator->SetEnabled(false);
    }
}

void CustomiseScreen3DModel::OnFrame()
{
    Platform::SceneObject* model = Live(m_currentModel);
    if (model == nullptr || m_data == nullptr)
    {
        return;
    }
    // Scaled by the frame time, so the speed does not depend on the frame rate. A vector of (0, 1,
    // 0), a speed of 90 and a frame of 0.02 s give a turn of 1.8 degrees about y.
    const glm::vec3 degrees = m_data->m_rotationVector * m_rotationSpeed * Platform::Time::DeltaTime();
    Platform::Transform& transform = model->GetTransform();
    // About its own axes: the turn is applied after the model's current rotation.
    transform.SetLocalRotation(transform.LocalRotation() * glm::quat(glm::radians(degrees)));
}

void CustomiseScreen3DModel::OnDestroy()
{
    // The ball hangs under the spawn point, which need not belong to this object, so it has to be
    // destroyed explicitly.
    DestroyModel();
    BaseBehaviour::OnDestroy();
}
