#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

#include <glm/glm.hpp>

#include <cstddef>

namespace Platform
{

class RigidBody;

// The collider components: each puts one shape of its object into the shared physics world
// (Physics.h). The shape lives in the object's frame and is placed by the object's world
// position, rotation and lossy scale (see Pose in Collider.h for how scale applies); its layer
// is the object's layer.
//
// A collider takes part while the component is enabled and its object active: disabling either
// removes it from contacts, triggers and ray casts at once (re-enabling starts new contacts),
// destroying either removes it from the world.
//
// Without a dynamic RigidBody on the same object a collider stands where its object stands,
// moved only by code (a kinematic RigidBody changes nothing to that). With a dynamic RigidBody
// the first enabled sphere or box collider of the object becomes the body that the world moves;
// the object's other colliders take no part while that lasts (a warning is logged). Colliders on
// child objects of a dynamic body are ordinary colliders, not part of the body.
class Collider : public Component
{
public:
    ~Collider() override;

    bool IsTrigger() const { return m_trigger; }
    // A trigger reports overlaps (OnTriggerEnter / OnTriggerStay) and never stops anything.
    void SetTrigger(bool trigger);

    // The collider's record in the world, NO_COLLIDER while it has none.
    ColliderId Id() const { return m_id; }
    // Whether the collider takes part in contacts and ray casts right now.
    bool IsInWorld() const { return m_id != NO_COLLIDER && m_worldEnabled; }
    // The dynamic body this collider forms, or null.
    RigidBody* AttachedBody() const;

    virtual ColliderShape Shape() const = 0;

    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

protected:
    Collider() = default;
    // Derived classes call it after their shape changed.
    void ShapeChanged();

private:
    friend class Physics;
    friend class RigidBody;

    enum class Role
    {
        None,  // no record: not enabled yet, destroyed, or left out of its object's body
        Plain, // a collider posed from its object
        Body,  // the dynamic body of its object
    };

    bool CanBeBody() const;

    bool m_trigger = false;
    bool m_live = false;          // from the first OnEnable to OnDestroy
    bool m_rebuild = false;       // the record must be made again (new shape)
    bool m_worldEnabled = false;  // mirrors the record's enabled flag
    bool m_warnedPose = false;
    bool m_warnedLeftOut = false;
    bool m_warnedLayer = false;
    Role m_role = Role::None;
    ColliderId m_id = NO_COLLIDER;
    int m_layer = 0;
    Pose m_lastPose;                 // what the record was last posed from
    size_t m_index = static_cast<size_t>(-1); // in the physics' list of records
};

class SphereCollider final : public Collider
{
public:
    // Throws std::invalid_argument unless the radius is finite and above 0 (so do the setters
    // below, and the collider keeps its shape).
    explicit SphereCollider(float radius = 0.5f);

    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    ColliderShape Shape() const override { return SphereShape{m_radius}; }

private:
    float m_radius;
};

class BoxCollider final : public Collider
{
public:
    // Edge lengths, centred on the object's origin; each finite and above 0.
    explicit BoxCollider(const glm::vec3& size = glm::vec3(1.0f));

    const glm::vec3& Size() const { return m_size; }
    void SetSize(const glm::vec3& size);
    ColliderShape Shape() const override { return BoxShape{m_size * 0.5f}; }

private:
    glm::vec3 m_size;
};

// The part of a thick ring around the object's Y axis between two angles (degrees from the
// object's +X axis towards its -Z axis) and two heights; see SectorSlabShape. It is never a
// dynamic body.
class RingSegmentCollider final : public Collider
{
public:
    // Throws std::invalid_argument unless 0 <= innerRadius < outerRadius, startAngle < endAngle,
    // bottom < top and every value is finite.
    explicit RingSegmentCollider(const SectorSlabShape& segment = {});
    RingSegmentCollider(float innerRadius, float outerRadius, float startAngle, float endAngle, float bottom, float top);

    const SectorSlabShape& Segment() const { return m_segment; }
    void SetSegment(const SectorSlabShape& segment);
    void SetRadii(float innerRadius, float outerRadius);
    void SetAngles(float startAngle, float endAngle);
    void SetHeights(float bottom, float top);
    ColliderShape Shape() const override { return m_segment; }

private:
    SectorSlabShape m_segment;
};

} // namespace Platform
