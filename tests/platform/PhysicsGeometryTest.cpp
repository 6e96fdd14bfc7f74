/*
 * Checks the geometry functions against answers worked out by hand or by a second, slower route.
 * Nearest-point queries come first, with signed distances and normals for slabs, boxes and
 * spheres; those distances then act as the reference for the sweeps, where a contact counts as
 * right if the distance at that time equals the ball's radius. Query points are built from an
 * angle, a radius and a height, so the angle convention fixed by the first test carries the slab
 * tests after it. Polynomial roots and posed shapes are checked on their own at the end.
 */
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using namespace Platform;
using namespace Platform::Geometry;

namespace
{

// SectorSlab::Make takes a start angle and a span in radians, not two end angles. Degrees 20 to
// 110 go in as a start of 20 and a span of 90; -40 to 230 gives a span of 270.
SectorSlab MakeSlab(double inner, double outer, double startDeg, double endDeg, double bottom, double top)
{
    return SectorSlab::Make(inner, outer, startDeg * PI / 180.0, (endDeg - startDeg) * PI / 180.0, bottom, top);
}

// The minus on z makes angles grow with a positive rotation about +Y: 90 degrees at radius 1 gives
// (0, y, -1). With the sign flipped, the expected points would lie on the mirrored side of the
// slab.
glm::dvec3 AtAngle(double degrees, double radius, double y)
{
    const double a = degrees * PI / 180.0;
    return {std::cos(a) * radius, y, -std::sin(a) * radius};
}

// The tolerance holds for each component, so the points themselves may lie up to sqrt(3) times
// that far apart.
void ExpectNear(const glm::dvec3& actual, const glm::dvec3& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

// Ties the convention to glm's own quaternions: a quarter turn about +Y takes +X to -Z, and
// AngleOf and AngleDirection must both call that direction PI / 2.
TEST(PhysicsGeometry, AnglesGrowWithPositiveRotationAboutUp)
{
    const glm::dquat quarter = glm::angleAxis(PI / 2.0, glm::dvec3(0.0, 1.0, 0.0));
    const glm::dvec3 rotated = quarter * glm::dvec3(1.0, 0.0, 0.0);
    EXPECT_NEAR(AngleOf(rotated.x, rotated.z), PI / 2.0, 1e-12);
    ExpectNear(AngleDirection(PI / 2.0), rotated, 1e-12);
    // A z of 1e-18 puts the angle a hair below zero. Adding a full turn to it would round to 2 PI,
    // so this holds the result at the 0 end of the range.
    EXPECT_NEAR(AngleOf(1.0, 1e-18), 0.0, 1e-12);
    // +Z is three quarters of a turn, which must come out as 1.5 PI and not as -PI / 2.
    EXPECT_NEAR(AngleOf(0.0, 1.0), 1.5 * PI, 1e-12);
}

TEST(PhysicsGeometry, NearestPointOnSegment)
{
    // Segment from 0 to 90 degrees, radii 0.5..1.5, height 0..0.1.
    const SectorSlab slab = MakeSlab(0.5, 1.5, 0.0, 90.0, 0.0, 0.1);
    struct Case
    {
        const char* name;
        glm::dvec3 query;
        glm::dvec3 point;
        // Signed: positive outside the solid, negative inside, zero on the surface.
        double distance;
    };
    // Past the outer top edge the query is 0.3 out and 0.4 up, so 0.5 away. At -20 degrees the
    // foot on the start face has radius cos 20 = 0.94, within 0.5..1.5, and lies sin 20 = 0.34
    // away. At 200 degrees the query is 110 past the end face, so its projection would have a
    // negative radius and the nearest point is held at the inner corner.
    const Case cases[] = {
        {"above the top face", AtAngle(45, 1.0, 0.5), AtAngle(45, 1.0, 0.1), 0.4},
        {"under the bottom face", AtAngle(30, 1.2, -0.3), AtAngle(30, 1.2, 0.0), 0.3},
        {"beyond the outer wall", AtAngle(60, 2.0, 0.05), AtAngle(60, 1.5, 0.05), 0.5},
        {"in the hole", AtAngle(60, 0.2, 0.05), AtAngle(60, 0.5, 0.05), 0.3},
        {"past the outer top edge", AtAngle(10, 1.8, 0.5), AtAngle(10, 1.5, 0.1), 0.5},
        {"in the gap, near the start face", AtAngle(-20, 1.0, 0.05), AtAngle(0, std::cos(20 * PI / 180.0), 0.05),
            std::sin(20 * PI / 180.0)},
        {"in the gap, near the end face", AtAngle(100, 1.0, 0.05), AtAngle(90, std::cos(10 * PI / 180.0), 0.05),
            std::sin(10 * PI / 180.0)},
        {"behind the segment, nearest an inner corner", AtAngle(200, 1.0, 0.05), AtAngle(90, 0.5, 0.05),
            glm::length(AtAngle(200, 1.0, 0.0) - AtAngle(90, 0.5, 0.0))},
        {"inside, near the top", AtAngle(45, 1.0, 0.09), AtAngle(45, 1.0, 0.1), -0.01},
        {"inside, near the outer wall", AtAngle(45, 1.49, 0.05), AtAngle(45, 1.5, 0.05), -0.01},
        {"on the top face", AtAngle(45, 1.0, 0.1), AtAngle(45, 1.0, 0.1), 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SurfacePoint nearest = NearestOnSlab(slab, c.query);
        EXPECT_NEAR(nearest.distance, c.distance, 1e-9);
        ExpectNear(nearest.point, c.point, 1e-9);
        EXPECT_NEAR(glm::length(nearest.normal), 1.0, 1e-9);
        // Outside, the normal must run from the surface point to the query. On the surface that
        // quotient would be 0 / 0, so there, as inside, the unit length is all that is checked.
        if (c.distance > 0.0)
        {
            ExpectNear(nearest.normal, (c.query - c.point) / c.distance, 1e-9);
        }
    }
}

TEST(PhysicsGeometry, NearestPointOnBoxAndSphere)
{
    // Half extents: the box is centred on the origin and reaches from -1 to 1 in x.
    const glm::dvec3 half(1.0, 0.5, 0.25);
    SurfacePoint p = NearestOnBox(half, {2.0, 0.0, 0.0});
    EXPECT_DOUBLE_EQ(p.distance, 1.0);
    ExpectNear(p.normal, {1.0, 0.0, 0.0}, 1e-12);
    // One unit past the face in both x and y, so the nearest feature is an edge and the distance
    // is the diagonal sqrt(2).
    p = NearestOnBox(half, {2.0, 1.5, 0.0});
    EXPECT_NEAR(p.distance, std::sqrt(2.0), 1e-12);
    ExpectNear(p.point, {1.0, 0.5, 0.0}, 1e-12);
    // Inside, the faces lie 1, 0.5 and 0.05 away along x, y and z. The smallest wins: depth 0.05,
    // normal along +z.
    p = NearestOnBox(half, {0.0, 0.0, 0.2});
    EXPECT_NEAR(p.distance, -0.05, 1e-12);
    ExpectNear(p.normal, {0.0, 0.0, 1.0}, 1e-12);

    p = NearestOnSphere(0.5, {0.0, 0.0, 2.0});
    EXPECT_DOUBLE_EQ(p.distance, 1.5);
    ExpectNear(p.point, {0.0, 0.0, 0.5}, 1e-12);
}

TEST(PhysicsGeometry, VerticalDropTouchesTheExactFeature)
{
    // A ball of radius 0.2 falling straight down from y = 2 by 4 units onto the segment
    // [0, 90] degrees, radii 0.5..1.5, height 0..0.1.
    const SectorSlab slab = MakeSlab(0.5, 1.5, 0.0, 90.0, 0.0, 0.1);
    const double r = 0.2;
    const glm::dvec3 motion(0.0, -4.0, 0.0);
    // At contact with an edge at height 0.1, the sideways offset and the height above the edge are
    // the legs of a right triangle with hypotenuse r. Offset 0.1 gives 0.1 + sqrt(0.04 - 0.01) =
    // 0.273. The offset must not exceed r.
    const auto restHeight = [&](double offset) { return 0.1 + std::sqrt(r * r - offset * offset); };
    struct Case
    {
        const char* name;
        glm::dvec3 start;
        double expectedY; // centre height at contact; NAN for no contact
    };
    const double sideOffset = 0.15; // distance from a flat end, in the gap
    // The starts fix the offsets: 1.6 is 0.1 past the outer wall, 0.42 is 0.08 short of the inner
    // one, and (0.1, 0.1) from the corner is sqrt(0.02) = 0.141. Positive z at 0 degrees points
    // into the gap, away from the solid. Down the hole, 0.25 is left to the wall, more than the
    // radius.
    const Case cases[] = {
        {"top face", AtAngle(45, 1.0, 2.0), 0.1 + r},
        {"outer round edge", AtAngle(45, 1.6, 2.0), restHeight(0.1)},
        {"inner round edge", AtAngle(45, 0.42, 2.0), restHeight(0.08)},
        {"flat start edge", AtAngle(0, 1.0, 2.0) + glm::dvec3(0.0, 0.0, sideOffset), restHeight(sideOffset)},
        {"outer corner", AtAngle(0, 1.5, 2.0) + glm::dvec3(0.1, 0.0, 0.1), restHeight(std::sqrt(0.02))},
        {"just clear of the outer edge", AtAngle(45, 1.5 + r + 1e-6, 2.0), NAN},
        {"through the gap", AtAngle(180, 1.0, 2.0), NAN},
        {"down the hole", AtAngle(45, 0.25, 2.0), NAN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto hit = SweepSphereVsSlab(slab, c.start, motion, r);
        if (std::isnan(c.expectedY))
        {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        // The hit time is a fraction of the motion, not a length: onto the top face the centre
        // drops from 2 to 0.3, so t is 1.7 / 4 = 0.425.
        const glm::dvec3 centre = c.start + motion * hit->t;
        EXPECT_NEAR(centre.y, c.expectedY, 1e-9);
        EXPECT_NEAR(glm::length(centre - hit->point), r, 1e-9);
        EXPECT_NEAR(NearestOnSlab(slab, centre).distance, r, 1e-9);
        EXPECT_GT(hit->normal.y, 0.0);
    }
}

// Every sweep must stop exactly where the distance to the solid first reaches the radius:
// compare with a fine walk along the path, for many paths and shapes.
TEST(PhysicsGeometry, SweepAgreesWithDistanceAlongRandomPaths)
{
    // Pairs a distance function with the sweep for the same solid, so that one loop can check them
    // against each other whatever the shape.
    struct Solid
    {
        const char* name;
        std::function<SurfacePoint(const glm::dvec3&)> nearest;
        std::function<std::optional<SweepHit>(const glm::dvec3&, const glm::dvec3&, double)> sweep;
    };
    // The slabs cover the awkward forms: a span beyond half a turn, an inner radius of zero, and
    // full turns, which have no gap.
    const SectorSlab segment = MakeSlab(0.5, 1.5, 20.0, 110.0, -0.05, 0.05);
    const SectorSlab wide = MakeSlab(0.3, 1.0, -40.0, 230.0, 0.0, 0.4);
    const SectorSlab pie = MakeSlab(0.0, 1.2, 0.0, 45.0, 0.0, 0.2);
    const SectorSlab disc = MakeSlab(0.0, 1.0, 0.0, 360.0, 0.0, 0.1);
    const SectorSlab ring = MakeSlab(0.8, 1.0, 0.0, 360.0, 0.0, 0.1);
    const glm::dvec3 half(0.6, 0.2, 0.4);
    std::vector<Solid> solids;
    for (const auto& named : {std::pair{"segment", segment}, std::pair{"wide", wide}, std::pair{"pie", pie},
             std::pair{"disc", disc}, std::pair{"ring", ring}})
    {
        // The lambdas outlive the list this loop runs over, so they capture a copy of the slab and
        // not a reference to it.
        const SectorSlab slab = named.second;
        solids.push_back({named.first, [slab](const glm::dvec3& p) { return NearestOnSlab(slab, p); },
            [slab](const glm::dvec3& s, const glm::dvec3& m, double r) { return SweepSphereVsSlab(slab, s, m, r); }});
    }
    solids.push_back({"box", [half](const glm::dvec3& p) { return NearestOnBox(half, p); },
        [half](const glm::dvec3& s, const glm::dvec3& m, double r) { return SweepSphereVsBox(half, s, m, r); }});
    solids.push_back({"sphere", [](const glm::dvec3& p) { return NearestOnSphere(0.3, p); },
        [](const glm::dvec3& s, const glm::dvec3& m, double r) { return SweepSphereVsSphere(0.3, s, m, r); }});

    // A fixed seed repeats the same paths on each run of a build, so a path number in a failure
    // message can be looked up again.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> coordinate(-2.0, 2.0);
    std::uniform_real_distribution<double> radiusOf(0.0, 0.4);
    constexpr int SAMPLES = 400;
    for (const Solid& solid : solids)
    {
        SCOPED_TRACE(solid.name);
        int hits = 0;
        for (int path = 0; path < 400; ++path)
        {
            // Every fifth path has radius 0, which turns the sweep into a ray cast.
            const double r = path % 5 == 0 ? 0.0 : radiusOf(random);
            const glm::dvec3 start(coordinate(random), coordinate(random), coordinate(random));
            // The end is drawn closer to the origin than the start, within 1.4 in x and z and 0.6
            // in y, so that many paths run into the solid.
            const glm::dvec3 end(coordinate(random) * 0.7, coordinate(random) * 0.3, coordinate(random) * 0.7);
            // A ball that already touches at the start has no first contact to compare, so such
            // paths are skipped.
            if (solid.nearest(start).distance <= r + 1e-6)
            {
                continue;
            }
            const glm::dvec3 motion = end - start;
            const auto hit = solid.sweep(start, motion, r);
            const double limit = hit ? hit->t : 1.0;
            // No sample before the reported time is closer than the radius.
            for (int i = 0; i < SAMPLES; ++i)
            {
                // The last sample stops one step short of the limit: at a contact the distance
                // equals r, which is checked apart below. The 1e-7 allows for rounding.
                const double t = limit * i / SAMPLES;
                ASSERT_GT(solid.nearest(start + motion * t).distance, r - 1e-7) << "path " << path << " t " << t;
            }
            if (hit)
            {
                ++hits;
                const glm::dvec3 centre = start + motion * hit->t;
                EXPECT_NEAR(solid.nearest(centre).distance, r, 1e-7) << "path " << path;
                EXPECT_NEAR(glm::length(centre - hit->point), r, 1e-7) << "path " << path;
                EXPECT_LT(glm::dot(hit->normal, motion), 0.0) << "path " << path;
            }
            else
            {
                // The samples above stop short of t = 1, so the end of a path without a hit is
                // checked here.
                EXPECT_GT(solid.nearest(start + motion).distance, r - 1e-7) << "path " << path;
            }
        }
        // Without a floor on the hits, the contact checks above could pass by hardly ever running.
        EXPECT_GT(hits, 20);
    }
}

TEST(PhysicsGeometry, PolynomialRootsInInterval)
{
    // (t - 0.1)(t - 0.3)(t - 0.7)(t - 2) = t^4 - 3.1 t^3 + 2.51 t^2 - 0.641 t + 0.042
    const auto roots = PolynomialRoots({0.042, -0.641, 2.51, -3.1, 1.0}, 0.0, 1.0);
    // Coefficients go in from the constant term up. The root at 2 lies outside [0, 1], so three of
    // the four come back, in ascending order.
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_NEAR(roots[0], 0.1, 1e-12);
    EXPECT_NEAR(roots[1], 0.3, 1e-12);
    EXPECT_NEAR(roots[2], 0.7, 1e-12);
    EXPECT_TRUE(PolynomialRoots({1.0, 0.0, 1.0}, -10.0, 10.0).empty());
    // t^2 - 0.25 has roots at -0.5 and 0.5; the interval keeps the second, and the comparison is
    // exact.
    EXPECT_EQ(PolynomialRoots({-0.25, 0.0, 1.0}, 0.0, 1.0), std::vector<double>{0.5});
}

TEST(PhysicsGeometry, PoseRotatesAndMirrorsSegments)
{
    SectorSlabShape shape;
    shape.innerRadius = 0.5f;
    shape.outerRadius = 1.5f;
    shape.startAngle = 0.0f;
    shape.endAngle = 60.0f;
    shape.bottom = 0.0f;
    shape.top = 0.1f;
    // Radius 1 and height 0.05 lie in the middle of the unscaled slab, so the angle alone decides
    // whether the point is inside.
    const auto solidAt = [](const PosedShape& posed, double degrees) {
        return posed.Nearest(AtAngle(degrees, 1.0, 0.05)).distance <= 0.0;
    };
    struct Case
    {
        const char* name;
        Pose pose;
        double solidAngle;
        double emptyAngle;
    };
    Pose turned;
    turned.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // Negating x takes an angle a to 180 - a, so 0..60 becomes 120..180 and the probe at 30 moves
    // to 150.
    Pose mirroredX;
    mirroredX.scale = {-1.0f, 1.0f, 1.0f};
    // Negating z takes an angle a to -a, so 0..60 becomes -60..0.
    Pose mirroredZ;
    mirroredZ.scale = {1.0f, 1.0f, -1.0f};
    Pose doubled;
    doubled.scale = {2.0f, 3.0f, 2.0f};
    const Case cases[] = {
        {"unrotated", Pose{}, 30.0, 120.0},
        {"turned by 90 degrees", turned, 120.0, 30.0},
        {"mirrored in x", mirroredX, 150.0, 30.0},
        {"mirrored in z", mirroredZ, -30.0, 30.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PosedShape posed = PosedShape::Make(shape, c.pose);
        EXPECT_TRUE(solidAt(posed, c.solidAngle));
        EXPECT_FALSE(solidAt(posed, c.emptyAngle));
    }
    // The scale of 2 in x and z takes the outer radius from 1.5 to 3, and the 3 in y takes the top
    // from 0.1 to 0.3. The top needs a tolerance because 0.1f is not exact.
    const PosedShape scaled = PosedShape::Make(shape, doubled);
    EXPECT_DOUBLE_EQ(scaled.slab.outerRadius, 3.0);
    EXPECT_NEAR(scaled.slab.top, 0.3, 1e-7);
    // No height is left after a scale of zero in y; Make must report that through the empty flag.
    Pose flat;
    flat.scale = {1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(PosedShape::Make(shape, flat).empty);
}
