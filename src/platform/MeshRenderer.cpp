/*
 * Stores colours by property name, places a shape in the world and walks an object tree for its
 * renderers. Two property names have members of their own and the rest share a map.
 * ForEachMeshRenderer does not ask IsDrawn, so its visitor also gets disabled renderers.
 */
#include "platform/MeshRenderer.h"

#include "platform/SceneObject.h"

namespace Platform
{

void Material::SetColor(std::string_view property, const glm::vec4& color)
{
    if (property == COLOR)
    {
        m_color = color;
    }
    else if (property == TOP_COLOR)
    {
        m_topColor = color;
    }
    else
    {
        // The map's comparator lets find take the view as it is; a std::string is built only for a
        // new name.
        auto found = m_others.find(property);
        if (found != m_others.end())
        {
            found->second = color;
        }
        else
        {
            m_others.emplace(std::string(property), color);
        }
    }
}

std::optional<glm::vec4> Material::GetColor(std::string_view property) const
{
    if (property == COLOR)
    {
        return m_color;
    }
    if (property == TOP_COLOR)
    {
        return m_topColor;
    }
    auto found = m_others.find(property);
    if (found == m_others.end())
    {
        return std::nullopt;
    }
    return found->second;
}

bool Material::HasColor(std::string_view property) const
{
    return GetColor(property).has_value();
}

void Material::ClearColor(std::string_view property)
{
    if (property == COLOR)
    {
        m_color = glm::vec4(1.0f);
    }
    else if (property == TOP_COLOR)
    {
        m_topColor.reset();
    }
    else if (auto found = m_others.find(property); found != m_others.end())
    {
        m_others.erase(found);
    }
}

// With no top colour set, both tests read COLOR. Alpha 1 in COLOR and 0.5 in TOP_COLOR gives true;
// colours in the map have no say.
bool Material::IsTransparent() const
{
    return Color().a < 1.0f || TopColor().a < 1.0f;
}

glm::mat4 MeshRenderer::Placement() const
{
    SceneObject* object = Object();
    if (object == nullptr)
    {
        return glm::mat4(1.0f);
    }
    const Transform& transform = object->GetTransform();
    // A sphere under scale (2, 1, 1) becomes an ellipsoid here, while Mesh::Placement scales it by
    // 2 all round.
    if (m_scaling == Scaling::PerAxis)
    {
        return transform.LocalToWorldMatrix();
    }
    return Mesh::Placement(m_shape, transform.Position(), transform.Rotation(), transform.LossyScale());
}

bool MeshRenderer::IsDrawn() const
{
    return !IsDestroyed() && IsActiveAndEnabled();
}

void ForEachMeshRenderer(SceneObject& object, const std::function<void(MeshRenderer&)>& visit)
{
    for (MeshRenderer* renderer : object.GetComponents<MeshRenderer>())
    {
        visit(*renderer);
    }
    for (SceneObject* child : object.Children())
    {
        // A destroyed child takes its whole subtree out of the walk.
        if (!child->IsDestroyed())
        {
            ForEachMeshRenderer(*child, visit);
        }
    }
}

} // namespace Platform
