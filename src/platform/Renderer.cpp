/*
 * Holds the program's current renderer and lighting, and runs the frame pass that picks which
 * cameras to render and in what order. AttachToLoop hooks that pass into the engine's late frame
 * systems, where it goes to whichever renderer is current.
 */
#include "platform/Renderer.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Texture.h"

#include <vector>

namespace Platform
{

namespace
{

std::unique_ptr<Renderer>& CurrentSlot()
{
    static std::unique_ptr<Renderer> current = std::make_unique<HeadlessRenderer>();
    return current;
}

Lighting& LightingSlot()
{
    static Lighting lighting;
    return lighting;
}

} // namespace

void Renderer::RenderFrame()
{
    std::vector<Camera*> cameras = Engine::Get().FindComponentsOfType<Camera>();
    std::vector<Camera*> toScreen;
    for (Camera* camera : cameras)
    {
        if (!camera->Enabled())
        {
            continue;
        }
        // Cameras with a created target texture render first, so screen cameras can show this
        // frame's textures; the others wait in toScreen.
        if (camera->TargetTexture() && camera->TargetTexture()->IsCreated())
        {
            Render(*camera);
        }
        else
        {
            toScreen.push_back(camera);
        }
    }
    for (Camera* camera : toScreen)
    {
        // A camera rendered earlier in the pass may have destroyed or disabled this one.
        if (!camera->IsDestroyed() && camera->IsActiveAndEnabled())
        {
            Render(*camera);
        }
    }
}

std::unique_ptr<Texture2D> Renderer::ReadScreen()
{
    return nullptr;
}

Renderer& Renderer::Current()
{
    return *CurrentSlot();
}

// Null installs a HeadlessRenderer, so the slot is not left empty for Current() to dereference.
// The caller owns the returned renderer.
std::unique_ptr<Renderer> Renderer::SetCurrent(std::unique_ptr<Renderer> renderer)
{
    if (!renderer)
    {
        renderer = std::make_unique<HeadlessRenderer>();
    }
    std::unique_ptr<Renderer> previous = std::move(CurrentSlot());
    CurrentSlot() = std::move(renderer);
    return previous;
}

void Renderer::AttachToLoop()
{
    static bool attached = false;
    if (attached)
    {
        return;
    }
    attached = true;
    // Current() is looked up on every run, so a later SetCurrent takes effect without attaching
    // again.
    Engine::Get().AddLateFrameSystem([] { Renderer::Current().RenderFrame(); });
}

const Lighting& Renderer::GetLighting()
{
    return LightingSlot();
}

void Renderer::SetLighting(const Lighting& lighting)
{
    LightingSlot() = lighting;
}

} // namespace Platform
