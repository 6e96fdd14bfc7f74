#pragma once

#include "platform/ui/UIBehaviour.h"
#include "platform/ui/UIGeometry.h"

#include <glm/glm.hpp>

#include <array>
#include <string>

namespace Platform
{

class SceneObject;

// The rectangle of a UI element inside its parent's rectangle.
//
// Anchors are fractions of the parent's rectangle (minimum and maximum corner, 0 to 1 on each
// axis): the element's size is the span between its anchors plus SizeDelta, and its pivot (a
// fraction of its own rectangle) sits AnchoredPosition away from the anchor point (the point
// between the anchors at the pivot's fraction). The offsets are the distances of the element's
// lower-left and upper-right corners from the matching anchors.
//
// Position, rotation and scale are those of the object's Transform: the local position is the
// pivot's place relative to the parent's pivot, in parent units, and rotation and scale turn
// and grow the element around its pivot. What an animation writes into the local position
// therefore moves the element, and AnchoredPosition reads it back. When the parent's rectangle
// changes (or the element moves to another parent) the local position follows, so that
// AnchoredPosition stays.
//
// Bad values never break the layout: NaN or infinite settings count as 0, inverted anchors and
// sizes below 0 give an empty rectangle.
class RectTransform : public UIBehaviour
{
public:
    // The element's RectTransform, added when it has none.
    static RectTransform& Ensure(SceneObject& object);
    // A new active object with a RectTransform under parent.
    static RectTransform* Create(const std::string& name, SceneObject* parent);

    const glm::vec2& AnchorMin() const { return m_anchorMin; }
    const glm::vec2& AnchorMax() const { return m_anchorMax; }
    const glm::vec2& Pivot() const { return m_pivot; }
    const glm::vec2& SizeDelta() const { return m_sizeDelta; }
    void SetAnchorMin(const glm::vec2& anchor);
    void SetAnchorMax(const glm::vec2& anchor);
    void SetAnchors(const glm::vec2& min, const glm::vec2& max);
    // Moves the pivot inside the rectangle; the anchored position stays, so the rectangle moves
    // to put the new pivot there.
    void SetPivot(const glm::vec2& pivot);
    void SetSizeDelta(const glm::vec2& sizeDelta);

    glm::vec2 AnchoredPosition() const;
    void SetAnchoredPosition(const glm::vec2& position);

    glm::vec2 OffsetMin() const;
    glm::vec2 OffsetMax() const;
    void SetOffsetMin(const glm::vec2& offset);
    void SetOffsetMax(const glm::vec2& offset);

    // Stretches the element over the whole parent: anchors (0, 0) and (1, 1), offsets 0.
    void Stretch();
    // Sets the resulting size, keeping anchors and pivot (SizeDelta takes up the difference).
    void SetSize(const glm::vec2& size);

    // The rectangle in the element's own space: the pivot is the origin.
    UIRect Rect() const;
    float Width() const { return Rect().width; }
    float Height() const { return Rect().height; }

    // The parent's RectTransform, null for a root element.
    RectTransform* ParentRect() const;
    // Corners in world space (screen pixels under a screen canvas): lower-left, upper-left,
    // upper-right, lower-right.
    std::array<glm::vec3, 4> WorldCorners() const;
    // Makes the local position follow the parent's rectangle now (the UI pass does it for every
    // element each frame; call it after changing a parent's size within a frame).
    void SyncPosition() const;

    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
    void OnCreate() override;

private:
    // The anchor point relative to the parent's pivot, in parent units.
    glm::vec2 AnchorPoint() const;
    glm::vec2 Span() const;

    glm::vec2 m_anchorMin{0.5f};
    glm::vec2 m_anchorMax{0.5f};
    glm::vec2 m_pivot{0.5f};
    glm::vec2 m_sizeDelta{100.0f};
    // The anchor point the local position was last placed against; until then the anchored
    // position waiting to be applied.
    mutable glm::vec2 m_placedAnchor{0.0f};
    mutable glm::vec2 m_pendingPosition{0.0f};
    mutable bool m_placed = false;
};

} // namespace Platform
