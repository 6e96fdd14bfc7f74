/*
 * Searches an object tree by name and turns an element into a pixel position inside the window,
 * ready to be aimed at by a pointer event.
 */
#include "ui/ScreenElements.h"

#include "ui/Screen.h"
#include "ui/ScreenManager.h"

#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenPoint.h"

#include <cmath>

Platform::SceneObject* ScreenElements::Find(Platform::SceneObject& object, const std::string& name)
{
    for (Platform::SceneObject* child : object.Children())
    {
        // A destroyed child is skipped with all below it, so a live element of the same name
        // further on is still found.
        if (child->IsDestroyed())
        {
            continue;
        }
        if (child->Name() == name)
        {
            return child;
        }
        if (Platform::SceneObject* found = Find(*child, name))
        {
            return found;
        }
    }
    return nullptr;
}

Platform::SceneObject* ScreenElements::FindOnCurrentScreen(const std::string& name)
{
    const ScreenManager* screens = ScreenManager::Instance();
    Screen* screen = screens != nullptr ? screens->GetCurrentScreen() : nullptr;
    return screen != nullptr ? Find(*screen->Object(), name) : nullptr;
}

std::optional<glm::vec2> ScreenElements::CentreOnScreen(const Platform::SceneObject& element)
{
    const auto* rect = element.GetComponent<Platform::RectTransform>();
    if (rect == nullptr || !element.ActiveInHierarchy())
    {
        return std::nullopt;
    }
    // Brings the layout up to date first, so that the point reflects changes made since the last
    // update.
    Platform::Canvas::UpdateAll();
    const std::optional<glm::vec2> point = Platform::ScreenPoint::CentreOf(element);
    if (!point)
    {
        return std::nullopt;
    }
    const glm::vec2 centre = *point;
    // The upper bounds are exclusive: at a width of 1080, x = 1079.5 passes and 1080 does not. NaN
    // needs its own test, since it fails every comparison and would slip through.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || centre.x < 0.0f || centre.y < 0.0f || centre.x >= static_cast<float>(Platform::Input::ScreenWidth()) ||
        centre.y >= static_cast<float>(Platform::Input::ScreenHeight()))
    {
        return std::nullopt;
    }
    return centre;
}
