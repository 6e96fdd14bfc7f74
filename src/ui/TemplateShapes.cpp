/*
 * Box creates the named rect under the parent; Picture and Label call it, add their own component
 * to the rect's object, switch its touches off and return that component, so a caller can go on
 * styling it.
 */
#include "ui/TemplateShapes.h"

#include "platform/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace TemplateShapes
{

Platform::RectTransform* Box(const std::string& name, Platform::SceneObject* parent, glm::vec2 position, glm::vec2 size)
{
    // Anchors and pivot stay as Create leaves them, so the position counts from those defaults. A
    // caller that needs other anchors sets them on the returned rect.
    Platform::RectTransform* rect = Platform::RectTransform::Create(name, parent);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

Platform::Image* Picture(const std::string& name, Platform::SceneObject* parent, glm::vec2 position, glm::vec2 size,
                         const glm::vec4& colour)
{
    auto* image = Box(name, parent, position, size)->Object()->AddComponent<Platform::Image>(colour);
    image->SetRaycastTarget(false);
    return image;
}

Platform::Text* Label(const std::string& name, Platform::SceneObject* parent, glm::vec2 position, glm::vec2 size,
                      const std::string& text, int fontSize, const glm::vec4& colour)
{
    auto* label = Box(name, parent, position, size)->Object()->AddComponent<Platform::Text>(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    label->SetColor(colour);
    label->SetRaycastTarget(false);
    return label;
}

} // namespace TemplateShapes
