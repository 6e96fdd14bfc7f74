/*
 * Converts between local and world space by walking up the owner's parents on each call, so a
 * parent's change shows at once and the cost grows with depth. The world getters recurse until an
 * owner has no parent, where local and world coincide. The world setters undo the parent's
 * transform and store only the local value.
 */
#include "platform/Transform.h"

#include "platform/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Platform
{

void Transform::SetLocalEulerAngles(const glm::vec3& degrees)
{
    glm::vec3 r = glm::radians(degrees);
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0.0f, 1.0f, 0.0f));
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1.0f, 0.0f, 0.0f));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0.0f, 0.0f, 1.0f));
    m_localRotation = qy * qx * qz;
}

glm::vec3 Transform::LocalEulerAngles() const
{
    // Inverse of the Z, X, Y order above.
    glm::mat3 m = glm::mat3_cast(m_localRotation);
    // In Y * X * Z order m[2][1] is -sin(x); the clamp keeps a value rounded past 1 from turning
    // asin into NaN.
    float x = std::asin(glm::clamp(-m[2][1], -1.0f, 1.0f));
    float y;
    float z;
    // Near x = 90 or -90 degrees, Y and Z turn about the same axis, so Z is set to 0 and Y takes
    // the combined turn: (90, 30, 10) reads back as about (90, 20, 0).
    if (std::abs(m[2][1]) < 0.9999f)
    {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    }
    else
    {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    glm::vec3 degrees = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i)
    {
        // Negative angles wrap, so -30 reads as 330.
        if (degrees[i] < 0.0f)
        {
            degrees[i] += 360.0f;
        }
    }
    return degrees;
}

glm::mat4 Transform::LocalMatrix() const
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), m_localPosition);
    // A point is scaled first, then rotated, then moved.
    m = m * glm::mat4_cast(m_localRotation);
    m = glm::scale(m, m_localScale);
    return m;
}

glm::mat4 Transform::LocalToWorldMatrix() const
{
    SceneObject* parent = m_owner.Parent();
    if (parent == nullptr)
    {
        return LocalMatrix();
    }
    return parent->GetTransform().LocalToWorldMatrix() * LocalMatrix();
}

glm::vec3 Transform::Position() const
{
    SceneObject* parent = m_owner.Parent();
    if (parent == nullptr)
    {
        return m_localPosition;
    }
    return parent->GetTransform().TransformPoint(m_localPosition);
}

glm::quat Transform::Rotation() const
{
    SceneObject* parent = m_owner.Parent();
    if (parent == nullptr)
    {
        return m_localRotation;
    }
    return parent->GetTransform().Rotation() * m_localRotation;
}

glm::vec3 Transform::LossyScale() const
{
    SceneObject* parent = m_owner.Parent();
    if (parent == nullptr)
    {
        return m_localScale;
    }
    // A component-wise product, which leaves out the skew a rotated child gets under a
    // non-uniformly scaled parent.
    return parent->GetTransform().LossyScale() * m_localScale;
}

void Transform::SetPosition(const glm::vec3& worldPosition)
{
    SceneObject* parent = m_owner.Parent();
    if (parent == nullptr)
    {
        m_localPosition = worldPosition;
        return;
    }
    glm::mat4 inverse = glm::inverse(parent->GetTransform().LocalToWorldMatrix());
    m_localPosition = glm::vec3(inverse * glm::vec4(worldPosition, 1.0f));
}

void Transform::SetRotation(const glm::quat& worldRotation)
{
    SceneObject* parent = m_owner.Parent();
    if (parent == nullptr)
    {
        m_localRotation = worldRotation;
        return;
    }
    // Solves parent * local = world for local, hence the inverse on the left.
    m_localRotation = glm::inverse(parent->GetTransform().Rotation()) * worldRotation;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& localPoint) const
{
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(localPoint, 1.0f));
}

} // namespace Platform
