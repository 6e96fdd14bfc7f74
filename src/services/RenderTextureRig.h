#pragma once

#include "core/BaseBehaviour.h"

#include <memory>

namespace Platform
{
class Camera;
class Canvas;
class RenderTexture;
class SceneObject;
class Texture2D;
} // namespace Platform

// The off-screen camera that renders a UI element into a picture. The rig's camera (template
// content: disabled, so it renders only when asked) carries a camera canvas OBJECT_DISTANCE in
// front of it; Init puts a copy of the element there, filling a target of the asked size, and
// Render draws it through the renderer's off-screen target. The target and the last picture go
// with the rig.
class RenderTextureRig : public Core::BaseBehaviour
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/ShareMoment/RenderTextureRig";
    static constexpr int DEPTH_BITS = 24;
    static constexpr float OBJECT_DISTANCE = 1000.0f;

    // Template content: the camera and the canvas drawn through it.
    void SetCamera(Platform::Camera* camera, Platform::Canvas* canvas);
    Platform::Camera* GetCamera() const { return m_camera.Get(); }

    // Copies the element (an object with a RectTransform) into the rig and makes a target of
    // resWidth x resHeight pixels (each at least 1) the camera's. False (logged) without a
    // camera, for a size out of range or an element that cannot be copied.
    bool Init(const Platform::SceneObject& object, int resWidth, int resHeight);
    // Renders the camera once into the target and answers an opaque picture of it (RGB, the
    // alpha channel full); null before a successful Init. The active target is as before.
    std::shared_ptr<Platform::Texture2D> Render();

    const std::shared_ptr<Platform::RenderTexture>& Target() const { return m_renderTexture; }
    Platform::SceneObject* Copy() const;

    void OnDestroy() override;

    static void RegisterTemplate();

private:
    Platform::Ref<Platform::Camera> m_camera;
    Platform::Ref<Platform::Canvas> m_canvas;
    int m_resWidth = 0;
    int m_resHeight = 0;
    std::shared_ptr<Platform::RenderTexture> m_renderTexture;
    Platform::RenderTexture* m_currentRT = nullptr;
    std::shared_ptr<Platform::Texture2D> m_picture;
    std::weak_ptr<Platform::SceneObject> m_copy;
};
