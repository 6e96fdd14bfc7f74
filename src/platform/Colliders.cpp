/*
 * Keeps collider components in step with their records in the physics world. A shape setter checks
 * the new values, stores them and calls ShapeChanged, which marks the record for rebuilding and
 * has Physics refresh the whole object. Enabling, disabling and destroying end in the same
 * refresh, because which collider forms the body depends on the object's other colliders. The
 * trigger flag skips that path and is written straight to an existing record.
 */
#include "platform/Colliders.h"

#include "platform/Physics.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>

namespace Platform
{

namespace
{

void Require(bool condition, const char* what)
{
    if (!condition)
    {
        throw std::invalid_argument(what);
    }
}

// Returns its argument so that constructors can check it in the initializer list, before the field
// is set.
float ValidRadius(float radius)
{
    Require(std::isfinite(radius) && radius > 0.0f, "SphereCollider: the radius must be finite and above 0");
    return radius;
}

glm::vec3 ValidSize(const glm::vec3& size)
{
    Require(std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z) && size.x > 0.0f && size.y > 0.0f
            && size.z > 0.0f,
        "BoxCollider: every edge length must be finite and above 0");
    return size;
}

// The result refers to the caller's argument, so it has to be copied while that lives, as both
// callers do.
const SectorSlabShape& ValidSegment(const SectorSlabShape& s)
{
    Require(std::isfinite(s.innerRadius) && std::isfinite(s.outerRadius) && std::isfinite(s.startAngle)
            && std::isfinite(s.endAngle) && std::isfinite(s.bottom) && std::isfinite(s.top),
        "RingSegmentCollider: every value must be finite");
    Require(s.innerRadius >= 0.0f && s.outerRadius > s.innerRadius,
        "RingSegmentCollider: the radii must satisfy 0 <= inner < outer");
    // A span across 0 degrees is written as 350 to 370; 350 to 10 is refused.
    Require(s.endAngle > s.startAngle, "RingSegmentCollider: the end angle must be above the start angle");
    Require(s.top > s.bottom, "RingSegmentCollider: the top must be above the bottom");
    return s;
}

} // namespace

Collider::~Collider() = default;

void Collider::SetTrigger(bool trigger)
{
    if (m_trigger == trigger)
    {
        return;
    }
    m_trigger = trigger;
    if (m_id != NO_COLLIDER)
    {
        Physics::World().SetTrigger(m_id, trigger);
    }
}

RigidBody* Collider::AttachedBody() const
{
    return m_role == Role::Body && m_id != NO_COLLIDER && Object() != nullptr ? Object()->GetComponent<RigidBody>() : nullptr;
}

bool Collider::CanBeBody() const
{
    return !std::holds_alternative<SectorSlabShape>(Shape());
}

void Collider::OnEnable()
{
    // Stays set through later disables, so a shape changed while disabled is still marked for
    // rebuilding.
    m_live = true;
    Physics::Refresh(*Object());
}

void Collider::OnDisable()
{
    Physics::Refresh(*Object());
}

void Collider::OnDestroy()
{
    // The collider's own record goes before the refresh, which then works on what the object has
    // left.
    m_live = false;
    Physics::RemoveRecord(*this);
    Physics::Refresh(*Object());
}

void Collider::ShapeChanged()
{
    // Before the first OnEnable and after OnDestroy the new shape is only stored.
    if (!m_live || IsDestroyed() || Object() == nullptr)
    {
        return;
    }
    m_rebuild = true;
    Physics::Refresh(*Object());
}

SphereCollider::SphereCollider(float radius) : m_radius(ValidRadius(radius))
{
}

void SphereCollider::SetRadius(float radius)
{
    // A refused radius throws before the assignment, so neither the field nor the record changes.
    m_radius = ValidRadius(radius);
    ShapeChanged();
}

BoxCollider::BoxCollider(const glm::vec3& size) : m_size(ValidSize(size))
{
}

void BoxCollider::SetSize(const glm::vec3& size)
{
    m_size = ValidSize(size);
    ShapeChanged();
}

RingSegmentCollider::RingSegmentCollider(const SectorSlabShape& segment) : m_segment(ValidSegment(segment))
{
}

RingSegmentCollider::RingSegmentCollider(float innerRadius, float outerRadius, float startAngle, float endAngle, float bottom, float top)
    : RingSegmentCollider(SectorSlabShape{innerRadius, outerRadius, startAngle, endAngle, bottom, top})
{
}

void RingSegmentCollider::SetSegment(const SectorSlabShape& segment)
{
    m_segment = ValidSegment(segment);
    ShapeChanged();
}

void RingSegmentCollider::SetRadii(float innerRadius, float outerRadius)
{
    // Both radii change in one copy and are checked as a pair: going from 1..2 to 3..4 one at a
    // time would fail at inner 3, outer 2.
    SectorSlabShape segment = m_segment;
    segment.innerRadius = innerRadius;
    segment.outerRadius = outerRadius;
    SetSegment(segment);
}

void RingSegmentCollider::SetAngles(float startAngle, float endAngle)
{
    SectorSlabShape segment = m_segment;
    segment.startAngle = startAngle;
    segment.endAngle = endAngle;
    SetSegment(segment);
}

void RingSegmentCollider::SetHeights(float bottom, float top)
{
    SectorSlabShape segment = m_segment;
    segment.bottom = bottom;
    segment.top = top;
    SetSegment(segment);
}

} // namespace Platform
