#pragma once

#include <glm/vec2.hpp>

#include <optional>
#include <string>

namespace Platform
{
class SceneObject;
}

// Finding a screen's elements and where they are drawn: how the autoplay and the tests press
// buttons through pointer events, as a player would.
class ScreenElements
{
public:
    ScreenElements() = delete;

    // The element of that name below the object (depth first, the object itself left out), or
    // null.
    static Platform::SceneObject* Find(Platform::SceneObject& object, const std::string& name);
    // The same in the screen manager's current screen; null without one.
    static Platform::SceneObject* FindOnCurrentScreen(const std::string& name);
    // The centre of a UI element on the screen, in pixels from the bottom left, as laid out now;
    // none when it is not shown or lies off the screen.
    static std::optional<glm::vec2> CentreOnScreen(const Platform::SceneObject& element);
};
