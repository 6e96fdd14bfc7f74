/*
 * Keeps a body's mass, gravity flag, velocities and pending forces, and mirrors all but the forces
 * into the physics world while a collider serves as its shape. Setters store the value here first
 * and pass it on when BodyCollider finds a shape, so a body without one still holds its state.
 * PullState copies the world's velocities back before the body's record changes, and Bind hands
 * the stored state to the next shape.
 */
#include "platform/RigidBody.h"

#include "platform/Colliders.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"

#include <cmath>
#include <stdexcept>

namespace Platform
{

namespace
{

float ValidMass(float mass)
{
    // A NaN would pass the comparison with 0, so finiteness is tested as well.
    if (!std::isfinite(mass) || mass <= 0.0f)
    {
        throw std::invalid_argument("RigidBody: the mass must be finite and above 0");
    }
    return mass;
}

const glm::vec3& Finite(const glm::vec3& v, const char* what)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
    {
        throw std::invalid_argument(what);
    }
    return v;
}

} // namespace

RigidBody::RigidBody(float mass, bool kinematic) : m_mass(ValidMass(mass)), m_kinematic(kinematic)
{
}

RigidBody::~RigidBody() = default;

Collider* RigidBody::BodyCollider() const
{
    // A bound collider counts only while it has the Body role and an id in the world; otherwise
    // the velocity getters answer from the component's own fields.
    Collider* collider = m_collider.Get();
    return collider != nullptr && collider->m_role == Collider::Role::Body && collider->m_id != NO_COLLIDER ? collider : nullptr;
}

void RigidBody::SetKinematic(bool kinematic)
{
    if (m_kinematic == kinematic)
    {
        return;
    }
    // Saves the world's velocities while the present shape is still bound, so a later Bind passes
    // on these and not the ones last set from code.
    PullState();
    m_kinematic = kinematic;
    m_force = glm::vec3(0.0f);
    m_torque = glm::vec3(0.0f);
    if (m_registered && !IsDestroyed() && Object() != nullptr)
    {
        Physics::Refresh(*Object());
    }
}

void RigidBody::SetMass(float mass)
{
    m_mass = ValidMass(mass);
    if (Collider* collider = BodyCollider())
    {
        Physics::World().SetMass(collider->m_id, m_mass);
    }
}

void RigidBody::SetUseGravity(bool useGravity)
{
    m_useGravity = useGravity;
    if (Collider* collider = BodyCollider())
    {
        Physics::World().SetUseGravity(collider->m_id, useGravity);
    }
}

glm::vec3 RigidBody::Velocity() const
{
    if (Collider* collider = BodyCollider())
    {
        return Physics::World().Velocity(collider->m_id);
    }
    return m_velocity;
}

void RigidBody::SetVelocity(const glm::vec3& velocity)
{
    m_velocity = Finite(velocity, "RigidBody: the velocity must be finite");
    if (Collider* collider = BodyCollider())
    {
        Physics::World().SetVelocity(collider->m_id, velocity);
    }
}

glm::vec3 RigidBody::AngularVelocity() const
{
    if (Collider* collider = BodyCollider())
    {
        return Physics::World().AngularVelocity(collider->m_id);
    }
    return m_angularVelocity;
}

void RigidBody::SetAngularVelocity(const glm::vec3& radiansPerSecond)
{
    m_angularVelocity = Finite(radiansPerSecond, "RigidBody: the angular velocity must be finite");
    if (Collider* collider = BodyCollider())
    {
        Physics::World().SetAngularVelocity(collider->m_id, radiansPerSecond);
    }
}

void RigidBody::AddForce(const glm::vec3& force)
{
    // Tested before the mode, so a NaN throws on a kinematic body too. Adding (1, 0, 0) and then
    // (2, 0, 0) leaves (3, 0, 0) pending.
    Finite(force, "RigidBody: the force must be finite");
    if (IsDynamic())
    {
        m_force += force;
    }
}

void RigidBody::AddTorque(const glm::vec3& torque)
{
    Finite(torque, "RigidBody: the torque must be finite");
    if (IsDynamic())
    {
        m_torque += torque;
    }
}

void RigidBody::OnEnable()
{
    Physics::AddBody(*this);
    Physics::Refresh(*Object());
}

void RigidBody::OnDisable()
{
    m_force = glm::vec3(0.0f);
    m_torque = glm::vec3(0.0f);
    Physics::Refresh(*Object());
}

void RigidBody::OnDestroy()
{
    // Has to precede the reset of m_collider: without a shape, PullState finds nothing to copy.
    PullState();
    Physics::RemoveBody(*this);
    m_collider.Reset();
    Physics::Refresh(*Object());
}

void RigidBody::PullState()
{
    if (Collider* collider = BodyCollider())
    {
        const PhysicsWorld& world = Physics::World();
        m_velocity = world.Velocity(collider->m_id);
        m_angularVelocity = world.AngularVelocity(collider->m_id);
    }
}

void RigidBody::Bind(Collider* collider)
{
    m_collider = Ref<Collider>(collider);
    if (Collider* shape = BodyCollider())
    {
        PhysicsWorld& world = Physics::World();
        world.SetMass(shape->m_id, m_mass);
        world.SetUseGravity(shape->m_id, m_useGravity);
        world.SetVelocity(shape->m_id, m_velocity);
        world.SetAngularVelocity(shape->m_id, m_angularVelocity);
    }
}

} // namespace Platform
