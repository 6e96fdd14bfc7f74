#pragma once

#include "platform/Renderer.h"

#include <functional>
#include <memory>
#include <string>

namespace Platform
{

class Texture2D;

// Draws the scene's mesh renderers with OpenGL 3.3 (core profile), for the window.
//
// Each camera clears its view to its background colour and draws every drawn mesh renderer
// through its own view and projection matrices (Camera::WorldToCameraMatrix and
// ProjectionMatrix): opaque objects first, nearest first, then transparent ones blended, by
// sorting order and from the farthest to the nearest. Objects go in the batches of the pass's
// SceneDrawList, one instanced draw call per batch (so a column of rings of a few segment
// shapes takes a few calls, whatever its height), their placements and colours sent anew in
// every pass; objects wholly out of view are left out. Surfaces are shaded with the scene's Lighting, worked out at
// their vertices (the light is diffuse only); the top colour is chosen per pixel. A camera
// without a target texture draws to the screen, whose pixel size is Input's screen size; one
// with a target draws off screen, its own canvases included, and its target's pixels are
// filled from the result.
// A frame in which no camera draws to the screen shows black.
//
// The UI draws after the scene: each frame pass lays the canvases out and draws their draw list
// (UIDrawList) as blended textured triangles, one call per batch, clipped by scissors. Screen
// canvases draw over every camera in screen pixels; a camera canvas draws in its camera's pass,
// through its view and against the scene's depth. UI textures (sprites, font pages) are sent
// to the driver on first use and again when their pixels were applied anew.
//
// Meshes are built once per distinct shape and kept while some renderer uses them.
// Everything here needs the context it was created in to be current on the calling thread.
class GlRenderer : public Renderer
{
public:
    // How the window's layer finds OpenGL functions by name.
    using ProcLoader = void* (*)(const char* name);

    // Loads the functions and builds the shaders in the current context. Throws
    // std::runtime_error (with the reason) when a function is missing or a shader fails.
    explicit GlRenderer(ProcLoader loader);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Render(Camera& camera) override;
    void RenderFrame() override;

    // The screen's current picture (the frame drawn last, before it is shown), opaque, bottom
    // row first; null when the screen has no pixels.
    std::unique_ptr<Texture2D> ReadScreen() override;
    // Waits until the drawing sent so far is done (for honest frame times).
    void Finish();
    // Drawn at the end of each frame pass, over the screen canvases, with the screen bound and
    // its size in pixels (the window's developer GUI); empty: nothing. It may change any GL
    // state it restores.
    void SetOverlay(std::function<void(int width, int height)> overlay);

    // The driver's own name and version, for the log.
    std::string Description() const;
    // Meshes held for drawing and draw calls of the last frame pass (scene batches and UI
    // batches), for measurements.
    size_t CachedMeshCount() const;
    int LastFrameDrawCalls() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Platform
