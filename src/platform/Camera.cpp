/*
 * Works out what a camera shows and hands the camera to the renderer. Both matrices are built on
 * each call from the object's transform and the lens fields, so nothing has to be refreshed after
 * a move. The projection takes its aspect ratio from the pixel size unless one is set, and that
 * size follows the target texture while it is created, else the screen.
 */
#include "platform/Camera.h"

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Platform
{

Camera* Camera::Main()
{
    for (Camera* camera : Engine::Get().FindComponentsOfType<Camera>())
    {
        if (camera->Enabled() && camera->IsMain())
        {
            return camera;
        }
    }
    return nullptr;
}

float Camera::Aspect() const
{
    // ResetAspect stores 0 to mean "not set"; a 1920 by 1080 screen then gives about 1.78.
    if (m_aspect > 0.0f)
    {
        return m_aspect;
    }
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

int Camera::PixelWidth() const
{
    if (m_targetTexture && m_targetTexture->IsCreated())
    {
        return m_targetTexture->Width();
    }
    return Input::ScreenWidth();
}

int Camera::PixelHeight() const
{
    if (m_targetTexture && m_targetTexture->IsCreated())
    {
        return m_targetTexture->Height();
    }
    return Input::ScreenHeight();
}

glm::mat4 Camera::WorldToCameraMatrix() const
{
    glm::mat4 cameraToWorld(1.0f);
    if (SceneObject* object = Object())
    {
        const Transform& transform = object->GetTransform();
        // Scale is left out, so a scaled object does not stretch its view.
        cameraToWorld = glm::translate(glm::mat4(1.0f), transform.Position()) * glm::mat4_cast(transform.Rotation());
    }
    // The object looks down +Z; view space looks down -Z.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const
{
    float aspect = Aspect();
    if (m_orthographic)
    {
        // Size 5 with aspect 2 spans -10 to 10 across and -5 to 5 up.
        float halfHeight = m_orthographicSize;
        float halfWidth = halfHeight * aspect;
        return glm::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, m_nearClip, m_farClip);
    }
    return glm::perspective(glm::radians(m_fieldOfView), aspect, m_nearClip, m_farClip);
}

void Camera::Render()
{
    Renderer::Current().Render(*this);
}

void Camera::OnCreate()
{
    Renderer::AttachToLoop();
}

} // namespace Platform
