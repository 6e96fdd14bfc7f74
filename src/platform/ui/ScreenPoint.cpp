#include "platform/ui/ScreenPoint.h"

#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace Platform
{

std::optional<glm::vec2> ScreenPoint::CentreOf(const SceneObject& element)
{
    const auto* rect = element.GetComponent<RectTransform>();
    const auto* graphic = element.GetComponent<Graphic>();
    const Canvas* canvas = graphic != nullptr ? graphic->GetCanvas() : nullptr;
    if (rect == nullptr || canvas == nullptr)
    {
        return std::nullopt;
    }
    const auto corners = rect->WorldCorners();
    return canvas->WorldToScreen(0.5f * (corners[0] + corners[2]));
}

} // namespace Platform
