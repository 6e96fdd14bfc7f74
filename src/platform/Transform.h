/*
 * Holds an object's local position, rotation and scale and derives world values from them on
 * demand through the owner's parents. Local setters store what they are given, while world setters
 * first convert into the parent's space. No world value is kept, so a write needs no follow-up
 * call.
 */
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Platform
{

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent.
class Transform
{
public:
    explicit Transform(SceneObject& owner) : m_owner(owner) {}

    const glm::vec3& LocalPosition() const { return m_localPosition; }
    const glm::quat& LocalRotation() const { return m_localRotation; }
    const glm::vec3& LocalScale() const { return m_localScale; }
    void SetLocalPosition(const glm::vec3& position) { m_localPosition = position; }
    void SetLocalRotation(const glm::quat& rotation) { m_localRotation = rotation; }
    void SetLocalScale(const glm::vec3& scale) { m_localScale = scale; }
    // Euler angles in degrees (applied Z, then X, then Y, like a camera rig expects).
    void SetLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 LocalEulerAngles() const;

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::vec3 Position() const;
    glm::quat Rotation() const;
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& worldPosition);
    void SetRotation(const glm::quat& worldRotation);

    glm::vec3 TransformPoint(const glm::vec3& localPoint) const;
    // The three axes come from the world rotation alone, so scale does not affect them.
    glm::vec3 Up() const { return Rotation() * glm::vec3(0.0f, 1.0f, 0.0f); }
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1.0f, 0.0f, 0.0f); }

    SceneObject& Owner() const { return m_owner; }

private:
    // A reference, so the owner must outlive this transform.
    SceneObject& m_owner;
    glm::vec3 m_localPosition{0.0f};
    // The w component comes first: this is the identity rotation.
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
};

} // namespace Platform
