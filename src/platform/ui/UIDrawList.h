#pragma once

#include "platform/ui/UIGeometry.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{

class Camera;
class Graphic;
class SceneObject;
class Texture2D;

// One corner of a UI triangle. Under a screen canvas the position is in screen pixels (z 0);
// under a camera canvas it is in world space, drawn through that camera. A uv below 0 marks an
// untextured corner: it takes its colour alone.
struct UIVertex
{
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
};

// What the UI draws in one frame, in drawing order (later items over earlier ones). Renderers
// draw it; tests read it.
class UIDrawList
{
public:
    enum class Kind
    {
        Rect,  // a plain rectangle in its colour
        Image, // a sprite, tinted
        Text,  // glyphs out of the font atlas
    };

    struct Item
    {
        Kind kind = Kind::Rect;
        const Graphic* graphic = nullptr;
        const SceneObject* object = nullptr;
        std::string name; // the object's name
        // The element's rectangle on screen (its corners' bounds, in pixels from the bottom-left).
        UIRect rect;
        // The colour drawn: the graphic's colour with its tint and the groups' alpha.
        glm::vec4 color{1.0f};
        // The sprite's or the font page's texture; null for a plain rectangle.
        std::shared_ptr<Texture2D> texture;
        std::string text;
        // Set when a mask clips the item: the part of the screen it may draw in.
        bool clipped = false;
        UIRect clip;
        // The camera of a camera canvas; null for a screen canvas.
        const Camera* camera = nullptr;
        int sortingOrder = 0;
        // Its triangles: vertexCount vertices (3 a triangle) from firstVertex.
        size_t firstVertex = 0;
        size_t vertexCount = 0;
    };

    // Consecutive items that draw with one texture, clip and camera: one draw call (plain
    // rectangles fit into any batch).
    struct Batch
    {
        std::shared_ptr<Texture2D> texture;
        bool clipped = false;
        UIRect clip;
        const Camera* camera = nullptr;
        size_t firstVertex = 0;
        size_t vertexCount = 0;
    };

    void Clear();
    // Appends an item with its triangles (the item's vertex range is filled in here).
    void Add(Item item, const std::vector<UIVertex>& vertices);

    const std::vector<Item>& Items() const { return m_items; }
    const std::vector<UIVertex>& Vertices() const { return m_vertices; }
    // The items grouped into draw calls, in order.
    std::vector<Batch> Batches() const;

    // The first item of the object with that name, or null.
    const Item* Find(const std::string& name) const;
    // Every item of the object with that name (an element with several texture runs).
    std::vector<const Item*> FindAll(const std::string& name) const;

private:
    std::vector<Item> m_items;
    std::vector<UIVertex> m_vertices;
};

} // namespace Platform
