#include "platform/ui/ScreenPoint.h"

#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace Platform
{

std::optional<glm::vec2> ScreenPoint::CentreOf(const SceneObject& element)
{
    const auto* rect = element.GetComponent<RectTransform>();
    // World corners are in the root canvas's space: screen pixels for an overlay, the camera's
    // world for a camera canvas; a nested canvas draws as its root does.
    const Canvas* canvas = RootCanvasOf(element);
    if (rect == nullptr || canvas == nullptr)
    {
        return std::nullopt;
    }
    const auto corners = rect->WorldCorners();
    return canvas->WorldToScreen(0.5f * (corners[0] + corners[2]));
}

Canvas* ScreenPoint::RootCanvasOf(const SceneObject& element)
{
    Canvas* canvas = element.GetComponentInParent<Canvas>();
    while (canvas != nullptr && !canvas->IsRootCanvas())
    {
        canvas = canvas->Object()->Parent()->GetComponentInParent<Canvas>();
    }
    return canvas;
}

} // namespace Platform
