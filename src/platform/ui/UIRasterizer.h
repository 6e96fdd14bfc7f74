#pragma once

#include <glm/glm.hpp>

namespace Platform
{

class Camera;
class Texture;
class UIDrawList;

// Draws UI triangles into an image in software, as the OpenGL renderer draws them: each
// vertex's colour times the texture's bilinear sample (clamped at the edges; untextured
// corners take their colour alone), blended over what is there by the source alpha (the
// alpha channel blended the same way), clipped by the item's clip rectangle. A pixel is
// covered when its centre lies inside a triangle, edges included.
class UIRasterizer
{
public:
    // The items of the camera's canvases, through the camera's view into the target (whose
    // pixels the camera renders to).
    static void DrawCamera(const UIDrawList& list, const Camera& camera, Texture& target);
    // The items of the screen canvases (positions in pixels), into an image of the screen's size.
    static void DrawScreen(const UIDrawList& list, Texture& target);
};

} // namespace Platform
