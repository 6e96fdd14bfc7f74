#pragma once

#include "platform/Component.h"
#include "platform/Mesh.h"

#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Platform
{

// The colours a drawn object is painted with, r, g, b, a in [0, 1]. Colours are kept by
// property name, so scene data can name the property it sets; the renderer reads two:
//   COLOR      the whole surface (white until set)
//   TOP_COLOR  the faces turned up in the object's own frame (its mesh's +Y faces), when set
// An alpha below 1 blends the object over what lies behind it.
class Material
{
public:
    static constexpr const char* COLOR = "color";
    static constexpr const char* TOP_COLOR = "topColor";

    const glm::vec4& Color() const { return m_color; }
    void SetColor(const glm::vec4& color) { m_color = color; }
    // The top faces' colour: TOP_COLOR when set, else COLOR.
    glm::vec4 TopColor() const { return m_topColor.value_or(m_color); }

    void SetColor(std::string_view property, const glm::vec4& color);
    // The colour of a property, or nothing when it was never set (COLOR is always set).
    std::optional<glm::vec4> GetColor(std::string_view property) const;
    bool HasColor(std::string_view property) const;
    void ClearColor(std::string_view property);

    // Whether anything of the object shows through (an alpha below 1 in a colour drawn).
    bool IsTransparent() const;

private:
    // The two colours drawn are kept in place (every ring segment sets both); any other
    // property a scene names goes into the map.
    glm::vec4 m_color{1.0f};
    std::optional<glm::vec4> m_topColor;
    std::map<std::string, glm::vec4, std::less<>> m_others;
};

// Draws one shape on its object with its own material, through whichever renderer runs
// (the headless one draws nothing). The mesh is placed by the object's world position,
// rotation and lossy scale exactly as a collider of the same shape is (Mesh::Placement), or,
// with Scaling::PerAxis, stretched by each part of the scale as it is (a sphere becomes an
// ellipsoid: a shape only drawn, squashed by an animation). Only an enabled renderer on an
// active object is drawn.
//
// Opaque objects are drawn first; transparent ones after them, by sorting order (lower
// first) and then from the farthest to the nearest.
class MeshRenderer : public Component
{
public:
    MeshRenderer() = default;
    explicit MeshRenderer(const MeshShape& shape) : m_shape(shape) {}

    const MeshShape& Shape() const { return m_shape; }
    void SetShape(const MeshShape& shape) { m_shape = shape; }

    // The renderer's own material: changing it changes this object only.
    Material& GetMaterial() { return m_material; }
    const Material& GetMaterial() const { return m_material; }
    void SetMaterial(const Material& material) { m_material = material; }

    enum class Scaling
    {
        LikeCollider,
        PerAxis,
    };
    Scaling GetScaling() const { return m_scaling; }
    void SetScaling(Scaling scaling) { m_scaling = scaling; }

    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    // Where the mesh is drawn: from the object's world pose (identity without an object).
    glm::mat4 Placement() const;
    // Whether a renderer draws it now: enabled, on an active object, not destroyed.
    bool IsDrawn() const;

private:
    MeshShape m_shape = BoxShape{};
    Material m_material;
    int m_sortingOrder = 0;
    Scaling m_scaling = Scaling::LikeCollider;
};

// Calls visit with every mesh renderer on the object and on the objects below it (destroyed
// children are skipped), the object's own first, then each child's subtree in order.
void ForEachMeshRenderer(SceneObject& object, const std::function<void(MeshRenderer&)>& visit);

} // namespace Platform
