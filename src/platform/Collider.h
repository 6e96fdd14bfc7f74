#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <variant>

namespace Platform
{

// Handle of a collider (or of a body, which is a collider that moves by itself). Ids start
// at 1, grow in creation order and are never reused; 0 names no collider.
using ColliderId = int32_t;
constexpr ColliderId NO_COLLIDER = 0;

// A sphere around the collider's origin.
struct SphereShape
{
    float radius = 0.5f;
};

// A box centred on the collider's origin.
struct BoxShape
{
    glm::vec3 halfExtents{0.5f};
};

// A ring segment: the part of a thick annulus around the local Y axis between two angles.
// A local point (x, y, z) belongs to it when innerRadius <= sqrt(x*x + z*z) <= outerRadius,
// bottom <= y <= top and its angle lies in [startAngle, endAngle].
//
// Angles are in degrees, measured from the local +X axis towards the local -Z axis, so that
// a rotation of the collider by +a degrees about +Y (glm::angleAxis) moves the segment's span
// by +a degrees. endAngle must be above startAngle; a span of 360 degrees or more is a whole
// ring. innerRadius may be 0 (a pie slice).
struct SectorSlabShape
{
    float innerRadius = 0.0f;
    float outerRadius = 1.0f;
    float startAngle = 0.0f;
    float endAngle = 360.0f;
    float bottom = 0.0f;
    float top = 0.1f;
};

using ColliderShape = std::variant<SphereShape, BoxShape, SectorSlabShape>;

// Where a collider is in the world: its object's world position, rotation and scale.
// The shape is scaled on its local axes before it is rotated and placed:
//   - a box scales exactly per axis;
//   - a sphere's radius scales by the largest absolute scale component;
//   - a ring segment's radii scale by the larger of |scale.x| and |scale.z| (the X and Z
//     scales are expected to match: an elliptical ring is not modelled), its heights by
//     scale.y; a negative component mirrors the segment as a mirrored mesh would be.
// A zero scale makes the collider empty: it touches nothing until it gets a real scale.
struct Pose
{
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

// Everything needed to create a collider.
struct ColliderDesc
{
    ColliderShape shape = SphereShape{};
    Pose pose;
    int layer = 0;         // 0 to 31
    bool trigger = false;  // reports overlaps, never pushes or stops anything
    bool enabled = true;   // a disabled collider takes no part in contacts, triggers or ray casts
    int64_t owner = 0;     // opaque value for the caller (maps a collider back to its object)
};

} // namespace Platform
