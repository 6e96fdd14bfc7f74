/*
 * Works out an element's rectangle from its anchors, pivot and size delta, and keeps the
 * Transform's local position in step with the parent's rectangle. Sizes are computed on demand by
 * walking up the parent chain, and nothing is cached. Positions do carry state: SyncPosition
 * remembers the anchor point it last placed against and moves the local position by the
 * difference. Reads and writes of the anchored position under a parent rectangle therefore sync
 * first, and the offsets build on the anchored position.
 */
#include "platform/ui/RectTransform.h"

#include "platform/SceneObject.h"

namespace Platform
{

RectTransform& RectTransform::Ensure(SceneObject& object)
{
    if (RectTransform* existing = object.GetComponent<RectTransform>())
    {
        return *existing;
    }
    return *object.AddComponent<RectTransform>();
}

RectTransform* RectTransform::Create(const std::string& name, SceneObject* parent)
{
    SceneObject* object = SceneObject::Create(name, parent);
    return object->AddComponent<RectTransform>();
}

// Places the element under its parent at the pending position. With no parent rectangle yet, this
// does nothing and the first later sync places it.
void RectTransform::OnCreate()
{
    SyncPosition();
}

void RectTransform::SetAnchorMin(const glm::vec2& anchor)
{
    SetAnchors(anchor, m_anchorMax);
}

void RectTransform::SetAnchorMax(const glm::vec2& anchor)
{
    SetAnchors(m_anchorMin, anchor);
}

// The position is read before the anchors change and written back after, so the element moves with
// its anchor point. Under a parent 200 wide with pivot 0.5, going from anchors at 0.5 to anchors
// at 0 moves the anchor point from 0 to -100, and an anchored x of 10 goes from local 10 to local
// -90.
void RectTransform::SetAnchors(const glm::vec2& min, const glm::vec2& max)
{
    const glm::vec2 position = AnchoredPosition();
    m_anchorMin = FiniteOr(min);
    m_anchorMax = FiniteOr(max);
    SetAnchoredPosition(position);
}

// When the anchors are apart, the anchor point depends on the pivot, so the local position catches
// up at the next sync.
void RectTransform::SetPivot(const glm::vec2& pivot)
{
    m_pivot = FiniteOr(pivot);
}

void RectTransform::SetSizeDelta(const glm::vec2& sizeDelta)
{
    m_sizeDelta = FiniteOr(sizeDelta);
}

// Recurses through the parent's Rect. Without a parent rectangle the span is 0, and the size delta
// alone is the size.
glm::vec2 RectTransform::Span() const
{
    const glm::vec2 parentSize = ParentRect() != nullptr ? ParentRect()->Rect().Size() : glm::vec2(0.0f);
    return glm::max(m_anchorMax - m_anchorMin, glm::vec2(0.0f)) * parentSize;
}

glm::vec2 RectTransform::AnchorPoint() const
{
    const RectTransform* parent = ParentRect();
    if (parent == nullptr)
    {
        return glm::vec2(0.0f);
    }
    const UIRect parentRect = parent->Rect();
    const glm::vec2 span = glm::max(m_anchorMax - m_anchorMin, glm::vec2(0.0f));
    // Parent 200 wide with pivot 0.5, anchors 0 and 0.5, own pivot 0.5: the fraction is 0.25 and
    // the point is -100 + 50 = -50.
    const glm::vec2 fraction = m_anchorMin + span * m_pivot;
    return parentRect.Min() + fraction * parentRect.Size();
}

void RectTransform::SyncPosition() const
{
    SceneObject* object = Object();
    if (object == nullptr || ParentRect() == nullptr)
    {
        return;
    }
    Transform& transform = object->GetTransform();
    const glm::vec2 anchor = AnchorPoint();
    glm::vec3 local = transform.LocalPosition();
    // The first placement overwrites x and y with the pending position. Later ones add only the
    // anchor's movement, which keeps whatever else was written to the Transform.
    if (!m_placed)
    {
        local.x = anchor.x + m_pendingPosition.x;
        local.y = anchor.y + m_pendingPosition.y;
        m_placed = true;
    }
    else if (anchor != m_placedAnchor)
    {
        local.x += anchor.x - m_placedAnchor.x;
        local.y += anchor.y - m_placedAnchor.y;
    }
    else
    {
        m_placedAnchor = anchor;
        return;
    }
    m_placedAnchor = anchor;
    transform.SetLocalPosition(local);
}

glm::vec2 RectTransform::AnchoredPosition() const
{
    SceneObject* object = Object();
    if (object == nullptr)
    {
        return m_pendingPosition;
    }
    if (ParentRect() == nullptr)
    {
        return glm::vec2(object->GetTransform().LocalPosition());
    }
    SyncPosition();
    return FiniteOr(glm::vec2(object->GetTransform().LocalPosition()) - m_placedAnchor);
}

void RectTransform::SetAnchoredPosition(const glm::vec2& position)
{
    const glm::vec2 clean = FiniteOr(position);
    SceneObject* object = Object();
    if (object == nullptr)
    {
        m_pendingPosition = clean;
        return;
    }
    Transform& transform = object->GetTransform();
    glm::vec3 local = transform.LocalPosition();
    if (ParentRect() == nullptr)
    {
        // Kept for when the element is put under a parent rectangle.
        m_pendingPosition = clean;
        local.x = clean.x;
        local.y = clean.y;
    }
    else
    {
        // Brings m_placedAnchor up to date and marks the element placed, so a later sync can't
        // replace this position with the pending one.
        SyncPosition();
        local.x = m_placedAnchor.x + clean.x;
        local.y = m_placedAnchor.y + clean.y;
    }
    transform.SetLocalPosition(local);
}

glm::vec2 RectTransform::OffsetMin() const
{
    return AnchoredPosition() - m_sizeDelta * m_pivot;
}

glm::vec2 RectTransform::OffsetMax() const
{
    return AnchoredPosition() + m_sizeDelta * (glm::vec2(1.0f) - m_pivot);
}

// Moves the lower-left corner and leaves the upper-right one. With pivot 0.5, size delta 100 and
// position 0, the offsets are -50 and 50; setting -30 gives change 20, size delta 80 and position
// 10, hence -30 and 50.
void RectTransform::SetOffsetMin(const glm::vec2& offset)
{
    const glm::vec2 clean = FiniteOr(offset);
    const glm::vec2 change = clean - OffsetMin();
    const glm::vec2 position = AnchoredPosition();
    m_sizeDelta -= change;
    SetAnchoredPosition(position + change * (glm::vec2(1.0f) - m_pivot));
}

void RectTransform::SetOffsetMax(const glm::vec2& offset)
{
    const glm::vec2 clean = FiniteOr(offset);
    const glm::vec2 change = clean - OffsetMax();
    const glm::vec2 position = AnchoredPosition();
    m_sizeDelta += change;
    SetAnchoredPosition(position + change * m_pivot);
}

void RectTransform::Stretch()
{
    SetAnchors(glm::vec2(0.0f), glm::vec2(1.0f));
    m_sizeDelta = glm::vec2(0.0f);
    // SetAnchors kept the old anchored position, so it has to be cleared separately.
    SetAnchoredPosition(glm::vec2(0.0f));
}

void RectTransform::SetSize(const glm::vec2& size)
{
    // Under a stretched 200 wide parent, a size of 150 stores -50, so the element still grows and
    // shrinks with the parent afterwards.
    m_sizeDelta = FiniteOr(size) - Span();
}

UIRect RectTransform::Rect() const
{
    glm::vec2 size = Span() + m_sizeDelta;
    // Inverted anchors leave nothing between them, whatever the size delta adds.
    if (m_anchorMax.x < m_anchorMin.x)
    {
        size.x = 0.0f;
    }
    if (m_anchorMax.y < m_anchorMin.y)
    {
        size.y = 0.0f;
    }
    size = glm::max(FiniteOr(size), glm::vec2(0.0f));
    return UIRect{-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

// Looks at the direct parent only: a parent without a RectTransform makes this element a root.
RectTransform* RectTransform::ParentRect() const
{
    SceneObject* object = Object();
    if (object == nullptr || object->Parent() == nullptr)
    {
        return nullptr;
    }
    return object->Parent()->GetComponent<RectTransform>();
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const
{
    std::array<glm::vec3, 4> corners{};
    SceneObject* object = Object();
    if (object == nullptr)
    {
        return corners;
    }
    // The world matrix contains the local position of every ancestor, so the chain is synced
    // before it is read. Child-first order is fine because anchor points depend on sizes, not on
    // positions.
    for (const RectTransform* r = this; r != nullptr; r = r->ParentRect())
    {
        r->SyncPosition();
    }
    const UIRect rect = Rect();
    const glm::mat4 world = object->GetTransform().LocalToWorldMatrix();
    const glm::vec2 points[4] = {{rect.x, rect.y}, {rect.x, rect.YMax()}, {rect.XMax(), rect.YMax()}, {rect.XMax(), rect.y}};
    for (int i = 0; i < 4; ++i)
    {
        corners[i] = glm::vec3(world * glm::vec4(points[i], 0.0f, 1.0f));
    }
    return corners;
}

} // namespace Platform
