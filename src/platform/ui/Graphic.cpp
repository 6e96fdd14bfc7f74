/*
 * Builds the default look of a UI element: one untextured quad over its rectangle, in its colour
 * times its tint. The setters store their value and then call the virtual SetVerticesDirty, while
 * PopulateMesh opens a run with UIMesh::Begin and fills it through AddQuad. OnCreate makes sure
 * the object carries a RectTransform.
 */
#include "platform/ui/Graphic.h"

#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace Platform
{

UIMesh::Run& UIMesh::Begin(UIDrawList::Kind kind, std::shared_ptr<Texture2D> texture)
{
    runs.push_back(Run{kind, std::move(texture), {}, {}});
    // The reference points into the vector, so another Begin can invalidate it: fill one run
    // before opening the next.
    return runs.back();
}

void UIMesh::AddQuad(std::vector<UIVertex>& vertices, const glm::vec2& min, const glm::vec2& max, const glm::vec2& uvMin,
                     const glm::vec2& uvMax, const glm::vec4& color)
{
    const UIVertex a{{min.x, min.y, 0.0f}, {uvMin.x, uvMin.y}, color};
    const UIVertex b{{min.x, max.y, 0.0f}, {uvMin.x, uvMax.y}, color};
    const UIVertex c{{max.x, max.y, 0.0f}, {uvMax.x, uvMax.y}, color};
    const UIVertex d{{max.x, min.y, 0.0f}, {uvMax.x, uvMin.y}, color};
    // The two triangles share the diagonal a-c.
    vertices.insert(vertices.end(), {a, b, c, a, c, d});
}

void Graphic::SetColor(const glm::vec4& color)
{
    m_color = color;
    SetVerticesDirty();
}

void Graphic::SetAlpha(float alpha)
{
    glm::vec4 color = m_color;
    color.a = alpha;
    SetColor(color);
}

void Graphic::SetTint(const glm::vec4& tint)
{
    m_tint = tint;
    SetVerticesDirty();
}

RectTransform& Graphic::GetRectTransform() const
{
    return RectTransform::Ensure(*Object());
}

Canvas* Graphic::GetCanvas() const
{
    return Object() != nullptr ? Object()->GetComponentInParent<Canvas>() : nullptr;
}

glm::vec4 Graphic::DrawnColor() const
{
    glm::vec4 color = m_color * m_tint;
    for (int c = 0; c < 4; ++c)
    {
        // FiniteOr runs first because clamp passes NaN through. A colour of 0.8 under a tint of 2
        // gives 1.6 and is cut to 1.
        color[c] = std::clamp(FiniteOr(color[c]), 0.0f, 1.0f);
    }
    return color;
}

void Graphic::PopulateMesh(UIMesh& mesh, const UIRect& rect) const
{
    UIMesh::Run& run = mesh.Begin(UIDrawList::Kind::Rect);
    UIMesh::AddQuad(run.vertices, rect.Min(), rect.Max(), glm::vec2(-1.0f), glm::vec2(-1.0f), DrawnColor());
}

bool Graphic::IsRaycastLocationValid(const glm::vec2& localPoint) const
{
    (void)localPoint;
    return true;
}

void Graphic::OnCreate()
{
    RectTransform::Ensure(*Object());
}

} // namespace Platform
