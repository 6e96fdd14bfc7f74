#pragma once

#include "platform/ui/UIBehaviour.h"
#include "platform/ui/UIDrawList.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Platform
{

class Canvas;
class RectTransform;
class Texture2D;

// The triangles a graphic draws, in its own rectangle's space (the pivot is the origin), as one
// or more runs of a texture each.
struct UIMesh
{
    struct Run
    {
        UIDrawList::Kind kind = UIDrawList::Kind::Rect;
        std::shared_ptr<Texture2D> texture;
        std::string text;
        std::vector<UIVertex> vertices;
    };

    std::vector<Run> runs;

    void Clear() { runs.clear(); }
    Run& Begin(UIDrawList::Kind kind, std::shared_ptr<Texture2D> texture = nullptr);
    // Two triangles covering min to max; a uv below 0 draws the colour alone.
    static void AddQuad(std::vector<UIVertex>& vertices, const glm::vec2& min, const glm::vec2& max,
                        const glm::vec2& uvMin, const glm::vec2& uvMax, const glm::vec4& color);
};

// Base of everything the UI draws, and of everything a pointer can hit.
//
// The colour (r, g, b, a in [0, 1]) is the element's own: designers and animations write it.
// The tint is a second colour multiplied in by whatever shows a state (a button pressed or
// disabled), so neither overwrites the other. Canvas groups above the element multiply its
// alpha in as well.
//
// A raycast target takes pointer events inside its rectangle. The base graphic draws its
// rectangle in its colour; a subclass draws something else by overriding PopulateMesh, or
// nothing at all while still taking touches (a non-drawing hit target) by leaving the mesh empty.
class Graphic : public UIBehaviour
{
public:
    Graphic() = default;
    explicit Graphic(const glm::vec4& color) : m_color(color) {}

    const glm::vec4& Color() const { return m_color; }
    void SetColor(const glm::vec4& color);
    // The colour with only its alpha changed.
    void SetAlpha(float alpha);
    const glm::vec4& Tint() const { return m_tint; }
    void SetTint(const glm::vec4& tint);

    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool target) { m_raycastTarget = target; }

    // The element's RectTransform (added when missing).
    RectTransform& GetRectTransform() const;
    // The nearest canvas at or above the element, or null.
    Canvas* GetCanvas() const;

    // Requests to build the triangles or the look again. The UI builds what it draws anew each
    // frame, so these only count; a graphic that draws nothing ignores them.
    virtual void SetVerticesDirty() { ++m_rebuildRequests; }
    virtual void SetMaterialDirty() { ++m_rebuildRequests; }
    int RebuildRequests() const { return m_rebuildRequests; }

    // Fills the mesh with what the graphic draws in the given rectangle (its own space).
    virtual void PopulateMesh(UIMesh& mesh, const UIRect& rect) const;
    // Whether a point of the rectangle (own space) takes a hit; true for the whole rectangle.
    virtual bool IsRaycastLocationValid(const glm::vec2& localPoint) const;

    // Colour times tint, finite and within [0, 1] (what the mesh is drawn in, before groups).
    glm::vec4 DrawnColor() const;

    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
    void OnCreate() override;

private:
    glm::vec4 m_color{1.0f};
    glm::vec4 m_tint{1.0f};
    bool m_raycastTarget = true;
    int m_rebuildRequests = 0;
};

} // namespace Platform
