#pragma once

#include "platform/ui/TextAnchor.h"
#include "platform/ui/UIBehaviour.h"

#include <glm/glm.hpp>

#include <vector>

namespace Platform
{

class RectTransform;

// Inner margins of a layout group, in canvas units.
struct LayoutPadding
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

// Places the active children of its object, in sibling order, each UI pass. A child it places
// is anchored at the group's upper-left corner with its pivot at its own upper-left (its anchors
// and pivot are the group's to set), so its anchored position is its offset from there.
class LayoutGroup : public UIBehaviour
{
public:
    const LayoutPadding& Padding() const { return m_padding; }
    void SetPadding(const LayoutPadding& padding) { m_padding = padding; }
    TextAnchor ChildAlignment() const { return m_childAlignment; }
    void SetChildAlignment(TextAnchor alignment) { m_childAlignment = alignment; }

    // Places the children now (the UI pass calls it, parents before children).
    virtual void Arrange() = 0;
    // The size the children need, padding included, in canvas units.
    virtual glm::vec2 PreferredSize() const = 0;

protected:
    const RectTransform* OwnRect() const;
    // The active children that carry a RectTransform, in sibling order.
    std::vector<RectTransform*> Children() const;
    // Puts the child's upper-left corner at offset (x right, y down) from the group's upper-left.
    void Place(RectTransform& child, const glm::vec2& offset, const glm::vec2& size) const;

    LayoutPadding m_padding;
    TextAnchor m_childAlignment = TextAnchor::UpperLeft;
};

// Children in a row (horizontal) or a column (vertical), Spacing apart. With ControlChildSize a
// child's cross size is the group's inner size; with ForceExpand the children share the main
// axis evenly, else they keep their own sizes and the row sits at the child alignment.
class LinearLayoutGroup : public LayoutGroup
{
public:
    float Spacing() const { return m_spacing; }
    void SetSpacing(float spacing) { m_spacing = spacing; }
    bool ControlChildSize() const { return m_controlChildSize; }
    void SetControlChildSize(bool control) { m_controlChildSize = control; }
    bool ForceExpand() const { return m_forceExpand; }
    void SetForceExpand(bool expand) { m_forceExpand = expand; }

    void Arrange() override;
    glm::vec2 PreferredSize() const override;

protected:
    explicit LinearLayoutGroup(int axis) : m_axis(axis) {}

private:
    int m_axis; // 0 horizontal, 1 vertical
    float m_spacing = 0.0f;
    bool m_controlChildSize = false;
    bool m_forceExpand = false;
};

class HorizontalLayoutGroup : public LinearLayoutGroup
{
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(0) {}
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
};

class VerticalLayoutGroup : public LinearLayoutGroup
{
public:
    VerticalLayoutGroup() : LinearLayoutGroup(1) {}
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
};

// Children in cells of CellSize, row by row from the upper-left, Spacing apart. With a fixed
// column count the rows hold that many cells; flexible fits as many as the width allows (at
// least one).
class GridLayoutGroup : public LayoutGroup
{
public:
    enum class Constraint
    {
        Flexible,
        FixedColumnCount,
    };

    const glm::vec2& CellSize() const { return m_cellSize; }
    void SetCellSize(const glm::vec2& size) { m_cellSize = glm::max(size, glm::vec2(0.0f)); }
    const glm::vec2& Spacing() const { return m_spacing; }
    void SetSpacing(const glm::vec2& spacing) { m_spacing = spacing; }
    Constraint GetConstraint() const { return m_constraint; }
    void SetConstraint(Constraint constraint) { m_constraint = constraint; }
    int ConstraintCount() const { return m_constraintCount; }
    void SetConstraintCount(int count) { m_constraintCount = count < 1 ? 1 : count; }

    // Cells a row holds now.
    int Columns() const;

    void Arrange() override;
    glm::vec2 PreferredSize() const override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }

private:
    glm::vec2 m_cellSize{100.0f};
    glm::vec2 m_spacing{0.0f};
    Constraint m_constraint = Constraint::Flexible;
    int m_constraintCount = 2;
};

} // namespace Platform
