#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

#include <memory>

namespace Platform
{

class RenderTexture;

// A camera on a scene object. It looks along its object's forward axis (+Z of the transform)
// with +Y up, and renders either to the screen or into its target texture: every enabled
// camera on an active object each frame, a disabled one only when Render() is called.
//
// Projection: orthographic (OrthographicSize is half the view's height in world units) or
// perspective (FieldOfView is the vertical angle in degrees), between the near and far planes.
// The aspect ratio follows the pixel size of what the camera renders to unless it is set.
class Camera : public Component
{
public:
    static constexpr float DEFAULT_ORTHOGRAPHIC_SIZE = 5.0f;
    static constexpr float DEFAULT_FIELD_OF_VIEW = 60.0f;
    static constexpr float DEFAULT_NEAR_CLIP = 0.3f;
    static constexpr float DEFAULT_FAR_CLIP = 1000.0f;

    // The first enabled camera on an active object marked as the main one, or null.
    static Camera* Main();
    bool IsMain() const { return m_isMain; }
    // Marks the camera that shows the game (the scene's own choice).
    void SetMain(bool isMain) { m_isMain = isMain; }

    bool Orthographic() const { return m_orthographic; }
    void SetOrthographic(bool orthographic) { m_orthographic = orthographic; }
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size) { m_orthographicSize = size; }
    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    float NearClipPlane() const { return m_nearClip; }
    void SetNearClipPlane(float distance) { m_nearClip = distance; }
    float FarClipPlane() const { return m_farClip; }
    void SetFarClipPlane(float distance) { m_farClip = distance; }

    // Width over height: the one set, else PixelWidth / PixelHeight.
    float Aspect() const;
    void SetAspect(float aspect) { m_aspect = aspect; }
    void ResetAspect() { m_aspect = 0.0f; }

    // Colour the view is cleared to, r, g, b, a in [0, 1].
    const glm::vec4& BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const glm::vec4& color) { m_backgroundColor = color; }

    // The render target, or null for the screen. The camera shares ownership of it.
    const std::shared_ptr<RenderTexture>& TargetTexture() const { return m_targetTexture; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> target) { m_targetTexture = std::move(target); }

    // Pixel size of what the camera renders to: its (unreleased) target, else the screen.
    int PixelWidth() const;
    int PixelHeight() const;

    // World space to the camera's view space (right-handed, looking down -Z) and view space to
    // clip space (depth -1 to 1), from the object's world position and rotation.
    glm::mat4 WorldToCameraMatrix() const;
    glm::mat4 ProjectionMatrix() const;

    // Renders the camera once now through the current renderer, enabled or not.
    void Render();

    // Hooks the renderer's frame pass into the loop.
    void OnCreate() override;

private:
    bool m_isMain = false;
    bool m_orthographic = false;
    float m_orthographicSize = DEFAULT_ORTHOGRAPHIC_SIZE;
    float m_fieldOfView = DEFAULT_FIELD_OF_VIEW;
    float m_nearClip = DEFAULT_NEAR_CLIP;
    float m_farClip = DEFAULT_FAR_CLIP;
    float m_aspect = 0.0f;
    glm::vec4 m_backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::shared_ptr<RenderTexture> m_targetTexture;
};

} // namespace Platform
