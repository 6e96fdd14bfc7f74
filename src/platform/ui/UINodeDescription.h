#pragma once

#include "platform/ui/TextAnchor.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform
{

struct JsonNode;

// A UI element described as data (a downloaded screen object): what UINodeBuilder turns into
// toolkit objects. Three kinds: an image (a picture of the bundle or a plain rectangle of its
// colour), a text (literal, or a text key the game looks up) and a button (an image that
// reports its id when pressed, see ButtonId). Nothing in a description runs code.
//
// In JSON, one object per node:
//   "kind"        "image" | "text" | "button"                              (required)
//   "name"        the object's name (default: the kind)
//   "anchor_min", "anchor_max", "pivot"   [x, y] fractions               (default [0.5, 0.5])
//   "position"    [x, y] anchored position                                 (default [0, 0])
//   "size"        [w, h] size delta, w and h at least 0                    (default [100, 100])
//   "color"       [r, g, b, a] each 0..1                                   (default white)
//   "image"       name of an image asset of the bundle (image, button)
//   "text" | "text_key"   exactly one of them (text)
//   "font_size"   1..512 (text, default 14);  "alignment"  "upper_left" .. "lower_right" (text)
//   "id"          1 to 64 letters, digits, "_" or "-" (button, required)
//   "children"    [nodes]
//   "tag"         {"component": name, "asset_type": text} (the root only, optional)
// Any other member, a value of the wrong kind or out of range fails the whole description.
struct UINodeDescription
{
    enum class Kind
    {
        Image,
        Text,
        Button,
    };

    // What the root of a downloaded object says about itself: a component of that name the
    // game adds to the built root, carrying the asset type.
    struct Tag
    {
        std::string component;
        std::string assetType;
    };

    static constexpr int MAX_FONT_SIZE = 512;
    static constexpr size_t MAX_ID_LENGTH = 64;
    static constexpr size_t MAX_NAME_LENGTH = 256;

    Kind kind = Kind::Image;
    std::string name;
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
    glm::vec4 color{1.0f};
    std::string image;
    std::string text;
    std::string textKey;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    std::string buttonId;
    std::vector<UINodeDescription> children;
    std::optional<Tag> tag;

    // The limits of one parse and what a node may refer to.
    struct ParseSettings
    {
        size_t maxNodes = 4096;
        int maxDepth = 24;
        // Whether an image of that name exists; null accepts every name.
        std::function<bool(const std::string& name)> imageExists;
    };

    // The description of a root node, or nothing with the reason in error.
    static std::optional<UINodeDescription> Parse(const JsonNode& root, const ParseSettings& settings, std::string& error);
    // The number of nodes of the tree.
    size_t CountNodes() const;
};

} // namespace Platform
