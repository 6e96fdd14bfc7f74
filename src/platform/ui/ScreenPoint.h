#pragma once

#include <glm/glm.hpp>

#include <optional>

namespace Platform
{

class SceneObject;

// Where a UI element stands on the screen, for whatever presses it through the pointer input
// (the headless runner's player, tests).
class ScreenPoint
{
public:
    // The screen point (pixels, origin bottom-left, as pointer events take them) at the centre
    // of the element's rectangle, as last laid out; none when it has no rectangle or graphic on
    // a canvas.
    static std::optional<glm::vec2> CentreOf(const SceneObject& element);
};

} // namespace Platform
