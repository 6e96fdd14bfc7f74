#pragma once

#include "platform/ui/UINodeDescription.h"

#include <functional>
#include <memory>
#include <string>

namespace Platform
{

class SceneObject;
struct Sprite;

// What a build takes from outside the description.
struct UINodeBuildSettings
{
    // The sprite of an image name; null (or a null answer) leaves the image a plain rectangle.
    std::function<std::shared_ptr<Sprite>(const std::string& imageName)> sprite;
    // The text shown for a text key; null shows the key itself.
    std::function<std::string(const std::string& key)> lookupText;
};

// Turns a UI node description into toolkit objects: each node an object with a RectTransform
// placed as described, an image an Image, a text a Text, a button an Image with a Button and a
// ButtonId. The root's tag is left to the caller.
class UINodeBuilder
{
public:
    // The built root, under parent (a root object without one). An inactive build runs no
    // creation hook until it is activated (or copied and the copy activated).
    static SceneObject* Build(const UINodeDescription& root, const UINodeBuildSettings& settings,
                              SceneObject* parent = nullptr, bool active = true);
};

} // namespace Platform
