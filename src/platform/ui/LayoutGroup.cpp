/*
 * Positions a group's children in a line or a grid and computes the size they need. Arrange reads
 * the group's own rectangle and its usable children, works out from padding and alignment where
 * the block starts, and hands each child's offset and size to Place, the one step that writes to a
 * child. Offsets run right and down from the upper-left corner until Place turns them into
 * anchored positions. Without a RectTransform or children, Arrange changes nothing.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Platform
{

std::vector<RectTransform*> LayoutGroup::Children() const
{
    std::vector<RectTransform*> children;
    if (Object() == nullptr)
    {
        return children;
    }
    for (SceneObject* child : Object()->Children())
    {
        if (child->ActiveSelf() && !child->IsDestroyed())
        {
            if (RectTransform* rect = child->GetComponent<RectTransform>())
            {
                children.push_back(rect);
            }
        }
    }
    return children;
}

const RectTransform* LayoutGroup::OwnRect() const
{
    return Object() != nullptr ? Object()->GetComponent<RectTransform>() : nullptr;
}

void LayoutGroup::Place(RectTransform& child, const glm::vec2& offset, const glm::vec2& size) const
{
    const glm::vec2 pivot = child.Pivot();
    child.SetAnchors(glm::vec2(0.0f, 1.0f), glm::vec2(0.0f, 1.0f));
    child.SetSizeDelta(size);
    // The child keeps its own pivot, so the position must point at that rather than at the corner.
    // Offset (10, 20), size (100, 40) and a centred pivot give (60, -40); y is negated because
    // offsets count downwards.
    child.SetAnchoredPosition({offset.x + pivot.x * size.x, -offset.y - (1.0f - pivot.y) * size.y});
}

void LinearLayoutGroup::Arrange()
{
    const RectTransform* own = OwnRect();
    const std::vector<RectTransform*> children = Children();
    if (own == nullptr || children.empty())
    {
        return;
    }
    const int main = m_axis;
    const int cross = 1 - m_axis;
    const glm::vec2 size = own->Rect().Size();
    const glm::vec2 inner(std::max(0.0f, size.x - m_padding.left - m_padding.right),
                          std::max(0.0f, size.y - m_padding.top - m_padding.bottom));
    const float count = static_cast<float>(children.size());
    // Even share of the main axis once the gaps are taken out: 320 inside, three children and
    // spacing 10 give (320 - 20) / 3 = 100. Gaps wider than the space give 0.
    const float shared = std::max(0.0f, (inner[main] - m_spacing * (count - 1.0f)) / count);
    std::vector<glm::vec2> sizes;
    float total = 0.0f;
    for (RectTransform* child : children)
    {
        glm::vec2 childSize = child->Rect().Size();
        if (m_controlChildSize)
        {
            childSize[cross] = inner[cross];
            if (m_forceExpand)
            {
                childSize[main] = shared;
            }
        }
        sizes.push_back(childSize);
        total += childSize[main];
    }
    total += m_spacing * (count - 1.0f);
    // Fractions of the free space before the children: x from the left, y from the top.
    const glm::vec2 anchor = AnchorFraction(m_childAlignment);
    const glm::vec2 fromStart(anchor.x, 1.0f - anchor.y);
    const glm::vec2 start(m_padding.left, m_padding.top);
    // The total must be known before the first child can be placed. With 300 inside, 180 used,
    // left padding 10 and centring, a row starts at 10 + 120 * 0.5 = 70. Children too large make
    // the free space negative, so a centred row sticks out equally at both ends.
    float along = start[main] + (inner[main] - total) * fromStart[main];
    for (size_t i = 0; i < children.size(); ++i)
    {
        glm::vec2 offset;
        offset[main] = along;
        offset[cross] = start[cross] + (inner[cross] - sizes[i][cross]) * fromStart[cross];
        Place(*children[i], offset, sizes[i]);
        along += sizes[i][main] + m_spacing;
    }
}

glm::vec2 LinearLayoutGroup::PreferredSize() const
{
    const int main = m_axis;
    const int cross = 1 - m_axis;
    glm::vec2 result(0.0f);
    const std::vector<RectTransform*> children = Children();
    for (const RectTransform* child : children)
    {
        const glm::vec2 childSize = child->Rect().Size();
        result[main] += childSize[main];
        result[cross] = std::max(result[cross], childSize[cross]);
    }
    // size() is unsigned, so the subtraction would wrap for an empty group; that group needs just
    // its padding.
    if (!children.empty())
    {
        result[main] += m_spacing * static_cast<float>(children.size() - 1);
    }
    return result + glm::vec2(m_padding.left + m_padding.right, m_padding.top + m_padding.bottom);
}

int GridLayoutGroup::Columns() const
{
    if (m_constraint == Constraint::FixedColumnCount)
    {
        return m_constraintCount;
    }
    const RectTransform* own = OwnRect();
    const float width = own != nullptr ? own->Rect().width - m_padding.left - m_padding.right : 0.0f;
    const float step = m_cellSize.x + m_spacing.x;
    // Written as a negation so that NaN is caught along with zero and negative steps.
    if (!(step > 0.0f))
    {
        return 1;
    }
    // The last column has no gap after it, so one spacing is added to the width: 320 with cells of
    // 100 and spacing 10 gives 330 / 110 = 3, where 320 / 110 would give 2.
    return std::max(1, static_cast<int>(std::floor((width + m_spacing.x) / step)));
}

void GridLayoutGroup::Arrange()
{
    const RectTransform* own = OwnRect();
    const std::vector<RectTransform*> children = Children();
    if (own == nullptr || children.empty())
    {
        return;
    }
    const int columns = Columns();
    // Rounds up: 7 children in 3 columns take (7 + 2) / 3 = 3 rows. Columns() is at least 1, so
    // this cannot divide by zero.
    const int rows = (static_cast<int>(children.size()) + columns - 1) / columns;
    // Two children in three columns make a block two cells wide, so alignment counts the filled
    // columns alone.
    const int used = std::min(columns, static_cast<int>(children.size()));
    const glm::vec2 block(static_cast<float>(used) * m_cellSize.x + static_cast<float>(used - 1) * m_spacing.x,
                          static_cast<float>(rows) * m_cellSize.y + static_cast<float>(rows - 1) * m_spacing.y);
    const glm::vec2 size = own->Rect().Size();
    const glm::vec2 inner(size.x - m_padding.left - m_padding.right, size.y - m_padding.top - m_padding.bottom);
    const glm::vec2 anchor = AnchorFraction(m_childAlignment);
    const glm::vec2 start(m_padding.left + (inner.x - block.x) * anchor.x,
                          m_padding.top + (inner.y - block.y) * (1.0f - anchor.y));
    for (size_t i = 0; i < children.size(); ++i)
    {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        const glm::vec2 offset = start + glm::vec2(static_cast<float>(column), static_cast<float>(row)) * (m_cellSize + m_spacing);
        Place(*children[i], offset, m_cellSize);
    }
}

glm::vec2 GridLayoutGroup::PreferredSize() const
{
    const int count = static_cast<int>(Children().size());
    const int columns = Columns();
    const int used = std::min(columns, count);
    const int rows = count == 0 ? 0 : (count + columns - 1) / columns;
    // The zero checks keep an empty grid from counting minus one gap.
    const glm::vec2 block(used > 0 ? static_cast<float>(used) * m_cellSize.x + static_cast<float>(used - 1) * m_spacing.x : 0.0f,
                          rows > 0 ? static_cast<float>(rows) * m_cellSize.y + static_cast<float>(rows - 1) * m_spacing.y : 0.0f);
    return block + glm::vec2(m_padding.left + m_padding.right, m_padding.top + m_padding.bottom);
}

} // namespace Platform
