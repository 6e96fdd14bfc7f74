#pragma once

#include <glm/glm.hpp>

#include <string>

namespace Platform
{
class Image;
class RectTransform;
class SceneObject;
class Text;
} // namespace Platform

// The plain shapes packaged templates are drawn from: a box placed in its parent, a picture (a
// coloured or sprite-filled rectangle) and a centred label in the UI font. Pictures and labels
// take no touches; whatever presses sits on a box of its own.
namespace TemplateShapes
{

// A RectTransform of that size at that anchored position under the parent.
Platform::RectTransform* Box(const std::string& name, Platform::SceneObject* parent, glm::vec2 position, glm::vec2 size);
// A box with an image of that colour.
Platform::Image* Picture(const std::string& name, Platform::SceneObject* parent, glm::vec2 position, glm::vec2 size,
                         const glm::vec4& colour);
// A box with the text centred in it, in that size and colour.
Platform::Text* Label(const std::string& name, Platform::SceneObject* parent, glm::vec2 position, glm::vec2 size,
                      const std::string& text, int fontSize, const glm::vec4& colour);

} // namespace TemplateShapes
