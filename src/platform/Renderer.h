#pragma once

#include <memory>

namespace Platform
{

class Camera;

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

    static Renderer& Current();
    // Installs a renderer (null: a new headless one) and answers the one it replaces.
    static std::unique_ptr<Renderer> SetCurrent(std::unique_ptr<Renderer> renderer);
    // Registers the frame pass with the loop; later calls do nothing. Cameras call it when
    // they are created.
    static void AttachToLoop();
};

} // namespace Platform
