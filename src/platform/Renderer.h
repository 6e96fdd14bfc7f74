#pragma once

#include <glm/glm.hpp>

#include <memory>

namespace Platform
{

class Camera;
class Texture2D;

// The scene's light, shared by every renderer that shades: one directional light plus an even
// ambient light. A surface shows its colour times (ambient + color * the cosine between its
// normal and the way back to the light), each channel capped at 1.
struct Lighting
{
    glm::vec3 direction{-0.3f, -1.0f, 0.6f}; // the way the light travels (any length but 0)
    glm::vec3 color{0.45f};
    glm::vec3 ambient{0.55f};
};

// Draws cameras. The loop runs the frame pass once per frame, after the late per-frame hooks
// and before the routines waiting for the end of the frame: every enabled camera on an active
// object renders, in creation order, those with a target texture before those drawing to the
// screen. A disabled camera renders only when asked (Camera::Render).
//
// The current renderer is a HeadlessRenderer unless another is installed (the window's).
class Renderer
{
public:
    virtual ~Renderer() = default;

    // Renders one camera into its target texture, or to the screen when it has none.
    virtual void Render(Camera& camera) = 0;
    // One frame pass over the scene's cameras.
    virtual void RenderFrame();
    // The screen's current picture (the frame drawn last), opaque, bottom row first; null when
    // the renderer has no screen picture or the screen has no pixels.
    virtual std::unique_ptr<Texture2D> ReadScreen();

    static Renderer& Current();
    // Installs a renderer (null: a new headless one) and answers the one it replaces.
    static std::unique_ptr<Renderer> SetCurrent(std::unique_ptr<Renderer> renderer);
    // Registers the frame pass with the loop; later calls do nothing. Cameras call it when
    // they are created.
    static void AttachToLoop();

    static const Lighting& GetLighting();
    static void SetLighting(const Lighting& lighting);
};

} // namespace Platform
