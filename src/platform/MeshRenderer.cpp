#include "platform/MeshRenderer.h"

#include "platform/SceneObject.h"

namespace Platform
{

const glm::vec4& Material::Color() const
{
    return m_colors.at(COLOR);
}

glm::vec4 Material::TopColor() const
{
    auto found = m_colors.find(TOP_COLOR);
    return found != m_colors.end() ? found->second : Color();
}

void Material::SetColor(const std::string& property, const glm::vec4& color)
{
    m_colors[property] = color;
}

std::optional<glm::vec4> Material::GetColor(const std::string& property) const
{
    auto found = m_colors.find(property);
    if (found == m_colors.end())
    {
        return std::nullopt;
    }
    return found->second;
}

bool Material::HasColor(const std::string& property) const
{
    return m_colors.count(property) != 0;
}

void Material::ClearColor(const std::string& property)
{
    if (property == COLOR)
    {
        m_colors[COLOR] = glm::vec4(1.0f);
        return;
    }
    m_colors.erase(property);
}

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
        if (!child->IsDestroyed())
        {
            ForEachMeshRenderer(*child, visit);
        }
    }
}

} // namespace Platform
