/*
 * Spins an object a little every frame: OnFrame passes the frame time to Turn, which composes
 * three local-axis rotations onto the current one.
 */
#include "game/RotateFlareHolder.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <glm/gtc/quaternion.hpp>

void RotateFlareHolder::Turn(float deltaTime)
{
    Platform::SceneObject* object = Object();
    if (object == nullptr)
    {
        return;
    }
    Platform::Transform& transform = object->GetTransform();
    // About the object's own axes: each turn is applied after the rotation it already has.
    glm::quat rotation = transform.LocalRotation();
    // Quaternion products do not commute, so swapping these three turns would change the path the
    // flare follows.
    rotation = rotation * glm::angleAxis(glm::radians(deltaTime * DOWN_DEGREES_PER_SECOND), glm::vec3(0.0f, -1.0f, 0.0f));
    rotation = rotation * glm::angleAxis(glm::radians(deltaTime * LEFT_DEGREES_PER_SECOND), glm::vec3(-1.0f, 0.0f, 0.0f));
    rotation = rotation * glm::angleAxis(glm::radians(deltaTime * BACK_DEGREES_PER_SECOND), glm::vec3(0.0f, 0.0f, -1.0f));
    // Normalising removes the rounding error that would otherwise build up over many frames.
    transform.SetLocalRotation(glm::normalize(rotation));
}

void RotateFlareHolder::OnFrame()
{
    Turn(Platform::Time::DeltaTime());
}
