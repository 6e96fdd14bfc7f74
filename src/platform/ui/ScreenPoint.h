#pragma once

#include <glm/glm.hpp>

#include <optional>

namespace Platform
{

class Canvas;
class SceneObject;

// Where a UI element stands on the screen, for whatever presses it through the pointer input
// (the headless runner's player, tests).
class ScreenPoint
{
public:
    // The screen point (pixels, origin bottom-left, as pointer events take them) at the centre
    // of the element's rectangle, as last laid out, wherever its root canvas draws it (over the
    // scene, or through a camera); none when it has no rectangle or stands on no canvas.
    static std::optional<glm::vec2> CentreOf(const SceneObject& element);
    // The root canvas an element is drawn in (its render mode and camera decide where the
    // element shows; a nested canvas draws as its root does), or null when none is above it.
    static Canvas* RootCanvasOf(const SceneObject& element);
};

} // namespace Platform
