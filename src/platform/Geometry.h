#pragma once

#include "platform/Collider.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>
#include <vector>

namespace Platform
{

// Exact queries on the collider solids, in double precision. The first group works in the
// solid's own frame (centred, unrotated, already scaled); PosedShape places a solid in the
// world and answers the same queries in world coordinates.
namespace Geometry
{

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2.0 * PI;

// Angle of the local point (x, ·, z) around Y, in radians in [0, 2π): measured from +X
// towards -Z, so a positive rotation about +Y increases it.
double AngleOf(double x, double z);
// Unit vector in the XZ plane at that angle.
glm::dvec3 AngleDirection(double angle);

// A ring segment in its local frame. Angles in radians: the segment covers
// [startAngle, startAngle + span] (startAngle normalised to [0, 2π), span in (0, 2π]).
// Build it with Make, which also fills the two end directions.
struct SectorSlab
{
    double innerRadius = 0.0;
    double outerRadius = 1.0;
    double startAngle = 0.0;
    double span = TWO_PI;
    double bottom = 0.0;
    double top = 0.1;
    glm::dvec3 startDirection{1.0, 0.0, 0.0}; // unit, in XZ, at startAngle
    glm::dvec3 endDirection{1.0, 0.0, 0.0};   // unit, in XZ, at startAngle + span

    static SectorSlab Make(double innerRadius, double outerRadius, double startAngle, double span, double bottom, double top);

    bool IsFullRing() const { return span >= TWO_PI; }
    // Whether the direction of the XZ part of q lies in the span, with `slack` (a distance)
    // allowed across the flat ends.
    bool ContainsDirection(const glm::dvec3& q, double slack = 0.0) const;
    // Closed test on the XZ footprint (the annular sector).
    bool FootprintContains(double x, double z) const;
};

// The nearest point of a solid's surface to a query point.
struct SurfacePoint
{
    glm::dvec3 point{0.0};   // on the surface
    glm::dvec3 normal{0.0, 1.0, 0.0}; // outward unit normal of the surface at `point`
    double distance = 0.0;   // signed distance of the query point: > 0 outside, <= 0 inside or on it
};

SurfacePoint NearestOnSphere(double radius, const glm::dvec3& p);
SurfacePoint NearestOnBox(const glm::dvec3& halfExtents, const glm::dvec3& p);
SurfacePoint NearestOnSlab(const SectorSlab& slab, const glm::dvec3& p);

// First contact of a moving sphere with a solid: the sphere's centre goes from `start` to
// `start + motion` over t in [0, 1]. `point` is the touched point of the solid's surface and
// `normal` the outward normal there. A radius of 0 is a ray (a segment, really).
// The start must lie farther than `radius` from the solid; a start that already touches or
// overlaps gives no hit.
struct SweepHit
{
    double t = 0.0;
    glm::dvec3 point{0.0};
    glm::dvec3 normal{0.0, 1.0, 0.0};
};

std::optional<SweepHit> SweepSphereVsSphere(double sphereRadius, const glm::dvec3& start, const glm::dvec3& motion, double radius);
std::optional<SweepHit> SweepSphereVsBox(const glm::dvec3& halfExtents, const glm::dvec3& start, const glm::dvec3& motion, double radius);
std::optional<SweepHit> SweepSphereVsSlab(const SectorSlab& slab, const glm::dvec3& start, const glm::dvec3& motion, double radius);

// Real roots in [lo, hi] of the polynomial sum(coefficients[i] * t^i) of degree up to 4,
// ascending, each once. Throws std::invalid_argument above degree 4.
std::vector<double> PolynomialRoots(const std::vector<double>& coefficients, double lo, double hi);

// A solid placed in the world: a rigid frame (position, rotation) and the scaled solid.
struct PosedShape
{
    enum class Kind
    {
        Sphere,
        Box,
        Slab,
    };

    Kind kind = Kind::Sphere;
    glm::dvec3 position{0.0};
    glm::dquat rotation{1.0, 0.0, 0.0, 0.0};
    double radius = 0.0;          // sphere
    glm::dvec3 halfExtents{0.0};  // box
    SectorSlab slab;              // ring segment
    bool empty = false;           // a zero scale: the shape has no volume and touches nothing
    glm::dvec3 localBoundCenter{0.0};
    glm::dvec3 boundCenter{0.0};  // bounding sphere, world space
    double boundRadius = 0.0;

    // Bakes the pose's scale into the solid (see Pose for the rules) and places it.
    static PosedShape Make(const ColliderShape& shape, const Pose& pose);
    // Moves the solid without changing its scale.
    void Place(const glm::vec3& worldPosition, const glm::quat& worldRotation);

    glm::dvec3 ToLocal(const glm::dvec3& worldPoint) const;
    glm::dvec3 ToLocalDirection(const glm::dvec3& worldDirection) const;
    glm::dvec3 ToWorld(const glm::dvec3& localPoint) const;
    glm::dvec3 ToWorldDirection(const glm::dvec3& localDirection) const;

    SurfacePoint Nearest(const glm::dvec3& worldPoint) const;
    std::optional<SweepHit> Sweep(const glm::dvec3& start, const glm::dvec3& motion, double sphereRadius) const;
};

} // namespace Geometry

} // namespace Platform
