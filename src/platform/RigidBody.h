#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace Platform
{

class Collider;

// Makes its object a rigid body of the physics (Physics.h).
//
// Dynamic (the default): the physics moves the object. Its first enabled sphere or box collider
// is the body's shape (see Colliders.h); gravity (when used), the velocity, and the forces and
// torques added since the last physics step act on it, and after each step the object's world
// position and rotation are set from the body. Moving the object from code moves the body there
// at the next step, keeping its velocity. A dynamic body without a sphere or box collider still
// moves under gravity, velocity and forces but touches nothing; torques then turn it as a solid
// sphere of radius 0.5 and the same mass would turn.
//
// Kinematic: the physics never moves the object; its colliders stand where the object stands,
// so code that moves or turns the object moves them (rings). Forces and torques are ignored and
// the velocity is only kept for whoever reads it.
//
// A disabled component moves nothing: the object's colliders then stand like those of an
// object without a body. Deactivating the object takes the body out of the world; it comes
// back with the velocity it had.
class RigidBody final : public Component
{
public:
    // Throws std::invalid_argument unless the mass is finite and above 0.
    explicit RigidBody(float mass = 1.0f, bool kinematic = false);
    ~RigidBody() override;

    bool IsKinematic() const { return m_kinematic; }
    void SetKinematic(bool kinematic);
    float Mass() const { return m_mass; }
    void SetMass(float mass);
    bool UsesGravity() const { return m_useGravity; }
    void SetUseGravity(bool useGravity);

    // Units per second, in world axes. The setters throw std::invalid_argument on values that
    // are not finite.
    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& velocity);
    // Radians per second about each world axis.
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& radiansPerSecond);

    // A force (or torque) acting over the next physics step only, in world axes; forces added
    // before one step add up. Ignored while the body is kinematic, disabled or inactive.
    void AddForce(const glm::vec3& force);
    void AddTorque(const glm::vec3& torque);

    // The collider that is the body's shape in the world, or null.
    Collider* BodyCollider() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Physics;

    bool IsDynamic() const { return !m_kinematic && IsActiveAndEnabled(); }
    // Copies the world body's velocities into the component (before its record changes).
    void PullState();
    // Makes `collider` (or nothing) the body's shape and hands it the component's state.
    void Bind(Collider* collider);

    float m_mass;
    bool m_kinematic;
    bool m_useGravity = true;
    bool m_registered = false;
    glm::vec3 m_velocity{0.0f};
    glm::vec3 m_angularVelocity{0.0f};
    glm::vec3 m_force{0.0f};
    glm::vec3 m_torque{0.0f};
    Ref<Collider> m_collider;
};

} // namespace Platform
