/*
 * Drives PhysicsWorld through its public calls and compares poses, velocities, events and ray hits
 * with values worked out by hand. The helpers build ring pieces around the Y axis, with radii 0.5
 * to 1.5, and balls placed over them at radius 1, the middle of the ring. Worlds are built afresh
 * inside the tests, so no state passes from one test to another. Within a test, the order of
 * creation matters: ids count up from 1, and the lower id of a touching pair is expected as
 * colliderA. Events() describes the latest Step, so the loops read it before stepping again.
 */
#include "platform/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <variant>
#include <vector>

using namespace Platform;

namespace
{

// In seconds; 50 steps make one second, so the loop counts below translate directly into simulated
// time.
constexpr float STEP = 0.02f;
// With the default segment height of 0.1, a ball of this radius rests with its centre at segment y
// + 0.1 + 0.2. This is why 0.3 recurs as a start height that already touches a segment at y = 0.
constexpr float BALL_RADIUS = 0.2f;

// Angles as the segments measure them: from +X towards -Z.
glm::vec3 AtAngle(float degrees, float radius, float y)
{
    const float a = glm::radians(degrees);
    // The minus on Z makes the angle grow the same way as a positive rotation about +Y. For
    // example, 90 degrees at radius 1 gives (0, y, -1), which is also where a 90 degree turn about
    // Y takes (1, 0, 0).
    return {std::cos(a) * radius, y, -std::sin(a) * radius};
}

// Angles are in degrees. The slab reaches from its pose upwards, so y is the underside and y +
// height the top face: Segment(0, 90, -0.3) is solid from -0.3 to -0.2.
ColliderDesc Segment(float startAngle, float endAngle, float y, float height = 0.1f, int layer = 0)
{
    SectorSlabShape shape;
    shape.innerRadius = 0.5f;
    shape.outerRadius = 1.5f;
    shape.startAngle = startAngle;
    shape.endAngle = endAngle;
    shape.bottom = 0.0f;
    shape.top = height;
    ColliderDesc desc;
    desc.shape = shape;
    desc.pose.position = {0.0f, y, 0.0f};
    desc.layer = layer;
    return desc;
}

ColliderDesc Ball(const glm::vec3& position, int layer = 0, float radius = BALL_RADIUS)
{
    ColliderDesc desc;
    desc.shape = SphereShape{radius};
    desc.pose.position = position;
    desc.layer = layer;
    return desc;
}

// The part of an event that can be compared exactly. Contact point and normal are left out because
// they are floats and need tolerances.
struct Seen
{
    PhysicsEventType type;
    ColliderId a;
    ColliderId b;
    bool operator==(const Seen&) const = default;
};

// Keeps the order of the events, so comparing two summaries also checks the order in which the
// world reports pairs.
std::vector<Seen> Summary(const std::vector<PhysicsEvent>& events)
{
    std::vector<Seen> seen;
    for (const PhysicsEvent& e : events)
    {
        seen.push_back({e.type, e.colliderA, e.colliderB});
    }
    return seen;
}

// Lets a failed comparison print readable values. It must stay in the same namespace as Seen,
// because googletest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << static_cast<int>(s.type) << ", " << s.a << ", " << s.b << "}";
}

} // namespace

TEST(PhysicsWorld, BallDroppedOnSegmentComesToRest)
{
    PhysicsWorld world;
    const ColliderId segment = world.CreateCollider(Segment(0.0f, 90.0f, 0.0f));
    const ColliderId ball = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 2.0f)), 1.0f);

    int enters = 0;
    int stays = 0;
    // Counts steps without contact after the first touch. It must stay 0, which rules out both a
    // bounce and a contact that flickers on and off while the ball rests.
    int airborneAfterLanding = 0;
    bool landed = false;
    for (int i = 0; i < 250; ++i) // 5 s
    {
        world.Step(STEP);
        const auto& events = world.Events();
        // There is a single pair in this world, so a second event would mean the same pair was
        // reported twice. ASSERT rather than EXPECT, since the rest of the loop body relies on it.
        ASSERT_LE(events.size(), 1u);
        if (events.empty())
        {
            airborneAfterLanding += landed ? 1 : 0;
            continue;
        }
        const PhysicsEvent& e = events.front();
        // The segment was created first and has the lower id, so it is colliderA and the ball
        // colliderB.
        EXPECT_EQ(e.colliderA, segment);
        EXPECT_EQ(e.colliderB, ball);
        EXPECT_NEAR(e.normal.y, -1.0f, 1e-5f); // from the ball towards the segment
        EXPECT_NEAR(e.point.y, 0.1f, 1e-4f);
        enters += e.type == PhysicsEventType::ContactEnter ? 1 : 0;
        stays += e.type == PhysicsEventType::ContactStay ? 1 : 0;
        landed = true;
    }
    EXPECT_EQ(enters, 1);
    // The fall takes up part of the 250 steps, so the count is a lower bound rather than an exact
    // number.
    EXPECT_GT(stays, 150);
    EXPECT_EQ(airborneAfterLanding, 0);
    const Pose& pose = world.GetPose(ball);
    EXPECT_NEAR(pose.position.y, 0.1f + BALL_RADIUS, 1e-4f);
    EXPECT_NEAR(pose.position.x, AtAngle(45.0f, 1.0f, 0.0f).x, 1e-5f);
    EXPECT_LT(glm::length(world.Velocity(ball)), 1e-4f);
}

TEST(PhysicsWorld, BallRestsOnEveryShape)
{
    struct Case
    {
        const char* name;
        ColliderShape shape;
        glm::quat rotation;
        float restHeight; // of the ball's centre
    };
    // A turn about Y leaves the top face level and at the same height, so the turned box has the
    // same rest height as the unturned one.
    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const Case cases[] = {
        {"box", BoxShape{{1.0f, 0.25f, 0.5f}}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f + BALL_RADIUS},
        {"turned box", BoxShape{{1.0f, 0.25f, 0.5f}}, turned, 0.25f + BALL_RADIUS},
        {"sphere", SphereShape{0.5f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.5f + BALL_RADIUS},
        {"whole ring", std::get<SectorSlabShape>(Segment(0.0f, 360.0f, 0.0f).shape), turned, 0.1f + BALL_RADIUS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        ColliderDesc desc;
        desc.shape = c.shape;
        desc.pose.rotation = c.rotation;
        world.CreateCollider(desc);
        // A ring is hollow at its centre, so the ball must start over the solid band at radius 1.
        // The other shapes take it right above their centre, which on the sphere is the one point
        // where it can balance without sliding off.
        const glm::vec3 start = std::holds_alternative<SectorSlabShape>(c.shape) ? AtAngle(200.0f, 1.0f, 3.0f)
                                                                                 : glm::vec3(0.0f, 3.0f, 0.0f);
        const ColliderId ball = world.CreateBody(Ball(start), 1.0f);
        for (int i = 0; i < 200; ++i)
        {
            world.Step(STEP);
        }
        EXPECT_NEAR(world.GetPose(ball).position.y, c.restHeight, 1e-4f);
        // No sideways drift is allowed, not even on the sphere, where a slight tilt of the contact
        // normal would make the ball roll away.
        EXPECT_NEAR(world.GetPose(ball).position.x, start.x, 1e-5f);
        EXPECT_LT(glm::length(world.Velocity(ball)), 1e-4f);
        // Still touching after the last step, and reported as one pair, not one event per contact
        // point.
        EXPECT_EQ(world.Events().size(), 1u);
    }
}

TEST(PhysicsWorld, FastBallNeverPassesAThinSegment)
{
    // 100 units/s with 0.02 s steps moves 2 units per step over a 0.1 thick segment: start
    // heights vary so that the crossing falls at every point of a step.
    for (int k = 0; k < 40; ++k)
    {
        SCOPED_TRACE(k);
        for (float radius : {0.2f, 0.05f})
        {
            PhysicsWorld world;
            world.SetGravity({0.0f, 0.0f, 0.0f});
            world.CreateCollider(Segment(0.0f, 90.0f, 0.0f));
            const ColliderId ball = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 3.0f + 0.05f * k), 0, radius), 1.0f);
            bool touched = false;
            for (int i = 0; i < 10; ++i)
            {
                // Set again before each step, because hitting the segment takes the velocity away.
                // The ball is thus driven into the surface repeatedly and has to hold at the same
                // height.
                world.SetVelocity(ball, {0.0f, -100.0f, 0.0f});
                world.Step(STEP);
                touched = touched || !world.Events().empty();
            }
            EXPECT_TRUE(touched);
            EXPECT_NEAR(world.GetPose(ball).position.y, 0.1f + radius, 1e-4f);
        }
    }
    // Sideways at the same speed into the flat start end of a segment [0, 90] (which faces +Z),
    // and down at a slant into its outer wall, down which it then slides (no friction).
    PhysicsWorld world;
    world.SetGravity({0.0f, 0.0f, 0.0f});
    world.CreateCollider(Segment(0.0f, 90.0f, 0.0f));
    // Half way up the 0.1 high end face and at mid-band, so the ball meets the flat face and no
    // edge. Unhindered it would go from z = 1.7 to -0.3 in the step; the face lies at z = 0, so
    // the centre stops one radius short, at 0.05.
    const ColliderId side = world.CreateBody(Ball({1.0f, 0.05f, 1.7f}, 0, 0.05f), 1.0f);
    world.SetVelocity(side, {0.0f, 0.0f, -100.0f});
    world.Step(STEP);
    EXPECT_NEAR(world.GetPose(side).position.z, 0.05f, 1e-5f);
    // The hit is head-on, so nothing of the velocity is left along the face.
    EXPECT_EQ(world.Velocity(side), glm::vec3(0.0f));
    const ColliderId corner = world.CreateBody(Ball(AtAngle(45.0f, 3.0f, 1.6f), 0, 0.05f), 1.0f);
    // Dividing the displacement by STEP covers it in one step. The ball reaches radius 1.55 after
    // 1.45 / 2.5 = 0.58 of the way, at height 1.6 - 0.58 * 2.6 = 0.092, just below the top edge at
    // 0.1, so it meets the wall and not the top face.
    world.SetVelocity(corner, (AtAngle(45.0f, 0.5f, -1.0f) - AtAngle(45.0f, 3.0f, 1.6f)) / STEP);
    world.Step(STEP);
    // The first ball still rests against the end face and reports its own contact. Both pairs
    // share the segment as colliderA, so the later ball comes second.
    ASSERT_EQ(world.Events().size(), 2u);
    EXPECT_EQ(world.Events()[1].colliderB, corner);
    const glm::vec3 stop = world.GetPose(corner).position;
    EXPECT_NEAR(std::hypot(stop.x, stop.z), 1.5f + 0.05f, 1e-4f);
    // Only the part of the motion into the wall is lost; the rest of the step carries the ball on
    // downwards past the slab.
    EXPECT_LT(stop.y, -0.5f);
}

TEST(PhysicsWorld, BallFallsThroughTheGapOfARing)
{
    // A ring of eleven 30-degree segments with the gap at [330, 360].
    PhysicsWorld world;
    for (int i = 0; i < 11; ++i)
    {
        world.CreateCollider(Segment(30.0f * i, 30.0f * (i + 1), 0.0f));
    }
    // At radius 1 the gap's middle is sin(15 degrees) = 0.26 away from each neighbouring end face,
    // so a ball of radius 0.1 clears both. Any event here would mean a segment reaches beyond its
    // angles.
    const ColliderId ball = world.CreateBody(Ball(AtAngle(345.0f, 1.0f, 1.0f), 0, 0.1f), 1.0f);
    for (int i = 0; i < 60; ++i)
    {
        world.SetVelocity(ball, {0.0f, -20.0f, 0.0f});
        world.Step(STEP);
        EXPECT_TRUE(world.Events().empty()) << "step " << i;
    }
    // At 20 units/s the ball covers about 0.4 per step, 24 units over the loop, so it ends far
    // below this bound unless something held it.
    EXPECT_LT(world.GetPose(ball).position.y, -10.0f);
}

TEST(PhysicsWorld, RotatingASegmentChangesWhichAnglesAreSolid)
{
    struct Case
    {
        float rotation;
        float ballAngle;
        bool lands;
    };
    // The segment covers [rotation, rotation + 60]. With 90 that is [90, 150], which holds 120 but
    // not 30; with -90 it is [-90, -30], the same as [270, 330], which holds 300. The last cases
    // check that angles wrap correctly.
    const Case cases[] = {
        {0.0f, 30.0f, true},
        {0.0f, 120.0f, false},
        {90.0f, 30.0f, false},
        {90.0f, 120.0f, true},
        {-90.0f, 300.0f, true},
        {180.0f, 210.0f, true},
        {180.0f, 30.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " ball at " << c.ballAngle);
        PhysicsWorld world;
        ColliderDesc desc = Segment(0.0f, 60.0f, 0.0f);
        desc.pose.rotation = glm::angleAxis(glm::radians(c.rotation), glm::vec3(0.0f, 1.0f, 0.0f));
        const ColliderId segment = world.CreateCollider(desc);
        // Cast before the first Step and before the ball exists, so it tests the rotated shape by
        // itself and shows that a new collider can be hit without stepping.
        const auto hits = world.RayCastAll(AtAngle(c.ballAngle, 1.0f, 1.0f), {0.0f, -1.0f, 0.0f}, 2.0f);
        EXPECT_EQ(hits.size() == 1 && hits.front().collider == segment, c.lands);
        const ColliderId ball = world.CreateBody(Ball(AtAngle(c.ballAngle, 1.0f, 1.0f), 0, 0.1f), 1.0f);
        for (int i = 0; i < 100; ++i)
        {
            world.Step(STEP);
        }
        // A ball that lands rests at 0.1 + 0.1 = 0.2; one that misses has fallen for two seconds
        // and is well below zero.
        EXPECT_EQ(world.GetPose(ball).position.y > 0.0f, c.lands);
    }
}

TEST(PhysicsWorld, RayCastReturnsStackedSegmentsInOrder)
{
    PhysicsWorld world;
    std::vector<ColliderId> rings;
    // Five segments 0.3 apart (tops at 0.1, -0.2, ...), created bottom first so ids do not
    // follow the distance order; the third is on layer 3.
    for (int i = 4; i >= 0; --i)
    {
        // Inserting at the front undoes the reversed creation order: rings[i] is the segment at
        // -0.3 * i, while rings[4] has the lowest id.
        rings.insert(rings.begin(), world.CreateCollider(Segment(0.0f, 90.0f, -0.3f * i, 0.1f, i == 2 ? 3 : 0)));
    }
    // Fills -0.45 to -0.40, the free space between the second segment (down to -0.3) and the third
    // (top at -0.5).
    ColliderDesc trigger = Segment(0.0f, 90.0f, -0.45f, 0.05f);
    trigger.trigger = true;
    const ColliderId triggerId = world.CreateCollider(trigger);
    const glm::vec3 origin = AtAngle(45.0f, 1.0f, 0.5f);
    // Length 2 shows whether distances are measured in world units: if the direction were not
    // normalised first, both the hit distances and the maximum length would be off by a factor of
    // two.
    const glm::vec3 down(0.0f, -2.0f, 0.0f); // not normalised on purpose

    auto hits = world.RayCastAll(origin, down, 2.0f);
    ASSERT_EQ(hits.size(), 5u);
    for (size_t i = 0; i < hits.size(); ++i)
    {
        EXPECT_EQ(hits[i].collider, rings[i]);
        EXPECT_FLOAT_EQ(hits[i].distance, 0.4f + 0.3f * static_cast<float>(i));
        EXPECT_NEAR(hits[i].point.y, 0.1f - 0.3f * static_cast<float>(i), 1e-6f);
        EXPECT_NEAR(hits[i].normal.y, 1.0f, 1e-6f);
    }

    // Layer mask, length and triggers.
    hits = world.RayCastAll(origin, down, 2.0f, PhysicsWorld::ALL_LAYERS & ~(1u << 3));
    ASSERT_EQ(hits.size(), 4u);
    // Clearing bit 3 hides the third segment, so the fourth moves up to index 2.
    EXPECT_EQ(hits[2].collider, rings[3]);
    EXPECT_EQ(world.RayCastAll(origin, down, 0.69f).size(), 1u); // the second top is 0.7 away
    EXPECT_EQ(world.RayCastAll(origin, down, 0.71f).size(), 2u);
    hits = world.RayCastAll(origin, down, 2.0f, PhysicsWorld::ALL_LAYERS, true);
    ASSERT_EQ(hits.size(), 6u);
    // With triggers included, the trigger's top at -0.40 is 0.9 from the origin, between the hits
    // at 0.7 and 1.0.
    EXPECT_EQ(hits[2].collider, triggerId);
    EXPECT_FLOAT_EQ(hits[2].distance, 0.9f);

    // An origin inside a segment does not report it.
    hits = world.RayCastAll(AtAngle(45.0f, 1.0f, -0.25f), down, 2.0f);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, rings[2]);
    EXPECT_NEAR(hits[0].distance, 0.25f, 1e-6f);

    // Disabled and removed colliders are gone from ray casts at once.
    world.SetEnabled(rings[0], false);
    world.Remove(rings[1]);
    hits = world.RayCastAll(origin, down, 2.0f);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, rings[2]);
}

TEST(PhysicsWorld, RayCastTiesAreOrderedById)
{
    PhysicsWorld world;
    ColliderDesc box;
    box.shape = BoxShape{{0.5f, 0.5f, 0.5f}};
    box.pose.position = {0.0f, 0.0f, 0.0f};
    const ColliderId first = world.CreateCollider(box);
    const ColliderId second = world.CreateCollider(Ball({0.0f, 0.0f, 0.0f}, 0, 0.5f));
    // The box's face and the sphere's pole are both 1.5 away from the ray's origin.
    const auto hits = world.RayCastAll({2.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 5.0f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, first);
    EXPECT_EQ(hits[1].collider, second);
    // Compared exactly on purpose: the order by id only applies when the distances are equal to
    // the last bit.
    EXPECT_EQ(hits[0].distance, hits[1].distance);
}

TEST(PhysicsWorld, CollidersMovedCreatedOrRemovedBetweenStepsAreFound)
{
    PhysicsWorld world;
    std::vector<ColliderId> shelves;
    for (int i = 0; i < 20; ++i)
    {
        shelves.push_back(world.CreateCollider(Segment(0.0f, 90.0f, -1.0f * i)));
    }
    const ColliderId ball = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 0.3f)), 1.0f);
    // Steps for two seconds and expects the ball to touch nothing but the given collider first and
    // last, then to rest on its top face. The ASSERT inside returns from the lambda only, so the
    // test itself goes on after such a failure.
    const auto fall = [&](ColliderId expected, float top) {
        std::vector<ColliderId> touched;
        for (int i = 0; i < 100; ++i)
        {
            world.Step(STEP);
            for (const PhysicsEvent& e : world.Events())
            {
                touched.push_back(e.Other(ball));
            }
        }
        ASSERT_FALSE(touched.empty());
        EXPECT_EQ(touched.front(), expected);
        EXPECT_EQ(touched.back(), expected);
        EXPECT_NEAR(world.GetPose(ball).position.y, top + BALL_RADIUS, 1e-4f);
    };
    // Gives the world one step with the original layout, so that anything it keeps from earlier
    // steps has to be brought up to date by the changes below.
    world.Step(STEP);
    ASSERT_EQ(world.Events().size(), 1u);

    // Moves only: the shelf under the ball goes far up, the lowest one comes just under it.
    Pose pose = world.GetPose(shelves[0]);
    pose.position.y = 50.0f;
    world.SetPose(shelves[0], pose);
    // The same pose is reused, since the shelves differ only in height. Shelf 19 now has its top
    // at -0.4, and the ball falls from 0.3 to -0.2.
    pose.position.y = -0.5f;
    world.SetPose(shelves[19], pose);
    fall(shelves[19], -0.4f);
    // Looks upwards to find the shelf at its new height of 50, inside the ray's length of 60.
    auto hits = world.RayCastAll(AtAngle(45.0f, 1.0f, 0.0f), {0.0f, 1.0f, 0.0f}, 60.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, shelves[0]);

    // Removals and a creation.
    world.Remove(shelves[19]);
    // Shelf 1 at -1.0 would stop the ball before the new one at -1.5, so a stale entry for it
    // would show up as the first touch.
    world.Remove(shelves[1]);
    const ColliderId added = world.CreateCollider(Segment(0.0f, 90.0f, -1.5f));
    fall(added, -1.4f);
    // Starts inside the new shelf, which is therefore not reported, and ends at -2.45: shelf 2
    // with its top at -1.9 is in reach, shelf 3 at -2.9 is not.
    hits = world.RayCastAll(AtAngle(45.0f, 1.0f, -1.45f), {0.0f, -1.0f, 0.0f}, 1.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, shelves[2]);

    // A collider far larger than the rest still stops the ball.
    ColliderDesc ground;
    // Half extents, so the box is 40 high and, centred at -25, has its top at -5.
    ground.shape = BoxShape{{100.0f, 20.0f, 100.0f}};
    ground.pose.position = {0.0f, -25.0f, 0.0f};
    const ColliderId groundId = world.CreateCollider(ground);
    world.Step(STEP);
    // Shelves 1 and 19 are gone already and shelf 0 is far above, so this clears everything
    // between the ball and the ground.
    for (int i = 2; i < 19; ++i)
    {
        world.Remove(shelves[i]);
    }
    world.Remove(added);
    fall(groundId, -5.0f);
}

TEST(PhysicsWorld, ContactEnterStayAndNothingAfterRemoval)
{
    PhysicsWorld world;
    // The ball rests across the seam of two segments: two pairs, in id order.
    const ColliderId ball = world.CreateBody(Ball(AtAngle(90.0f, 1.0f, 0.3f + 1e-5f)), 1.0f);
    const ColliderId left = world.CreateCollider(Segment(60.0f, 90.0f, 0.0f));
    const ColliderId right = world.CreateCollider(Segment(90.0f, 120.0f, 0.0f));
    world.Step(STEP);
    EXPECT_EQ(Summary(world.Events()),
        (std::vector<Seen>{{PhysicsEventType::ContactEnter, ball, left}, {PhysicsEventType::ContactEnter, ball, right}}));
    world.Step(STEP);
    EXPECT_EQ(Summary(world.Events()),
        (std::vector<Seen>{{PhysicsEventType::ContactStay, ball, left}, {PhysicsEventType::ContactStay, ball, right}}));

    world.Remove(left);
    EXPECT_FALSE(world.IsAlive(left));
    world.Step(STEP);
    // The removed pair just disappears: no event marks its end, and the remaining pair carries on
    // as a Stay.
    EXPECT_EQ(Summary(world.Events()), (std::vector<Seen>{{PhysicsEventType::ContactStay, ball, right}}));

    // A disabled collider stops touching at once; enabled again, it touches anew.
    world.SetEnabled(right, false);
    world.Step(STEP);
    EXPECT_TRUE(world.Events().empty());
    world.SetEnabled(right, true);
    // The ball has fallen a little during the step without support, so it is put back at rest
    // height, over the middle of the remaining segment.
    world.SetPose(ball, Ball(AtAngle(100.0f, 1.0f, 0.3f)).pose);
    world.Step(STEP);
    // Enter, not Stay, because the pair was missing from the previous step.
    EXPECT_EQ(Summary(world.Events()), (std::vector<Seen>{{PhysicsEventType::ContactEnter, ball, right}}));
    world.Remove(right);
    world.Step(STEP);
    EXPECT_TRUE(world.Events().empty());
}

TEST(PhysicsWorld, RemovingCollidersWhileDeliveringDropsTheirEvents)
{
    PhysicsWorld world;
    const ColliderId left = world.CreateCollider(Segment(60.0f, 90.0f, 0.0f));
    const ColliderId right = world.CreateCollider(Segment(90.0f, 120.0f, 0.0f));
    const ColliderId ball = world.CreateBody(Ball(AtAngle(90.0f, 1.0f, 0.3f)), 1.0f);
    ColliderDesc other = Ball(AtAngle(270.0f, 1.0f, 0.3f));
    const ColliderId base = world.CreateCollider(Segment(260.0f, 280.0f, 0.0f));
    const ColliderId secondBall = world.CreateBody(other, 1.0f);
    world.Step(STEP);
    // Expected in id order: left and ball, right and ball, base and secondBall.
    ASSERT_EQ(world.Events().size(), 3u);

    // Removing a ring segment and disabling a ball from inside the handler.
    std::vector<Seen> delivered;
    world.DeliverEvents([&](const PhysicsEvent& e) {
        delivered.push_back({e.type, e.colliderA, e.colliderB});
        if (e.Involves(left))
        {
            EXPECT_EQ(e.Other(left), ball);
            EXPECT_TRUE(world.Remove(right));
            EXPECT_FALSE(world.Remove(right));
            // Of the two events still waiting, one names the removed segment and the other the
            // disabled ball, so neither may reach the handler.
            world.SetEnabled(secondBall, false);
        }
    });
    EXPECT_EQ(delivered, (std::vector<Seen>{{PhysicsEventType::ContactEnter, left, ball}}));
    // The left event is still deliverable, so the handler runs and its Step is refused. The
    // exception leaves through DeliverEvents, and the Step further down shows that the world can
    // be stepped again afterwards.
    EXPECT_THROW(world.DeliverEvents([&](const PhysicsEvent&) { world.Step(STEP); }), std::logic_error);

    // The raw list still names them; the caller can filter with IsAlive.
    EXPECT_EQ(world.Events().size(), 3u);
    EXPECT_FALSE(world.IsAlive(right));
    EXPECT_TRUE(world.IsAlive(base));
    world.Step(STEP);
    // The ball keeps its hold on the left segment, while the disabled ball no longer reports its
    // contact with base.
    EXPECT_EQ(Summary(world.Events()), (std::vector<Seen>{{PhysicsEventType::ContactStay, left, ball}}));
}

TEST(PhysicsWorld, TriggersReportWithoutStopping)
{
    PhysicsWorld world;
    world.SetGravity({0.0f, 0.0f, 0.0f});
    ColliderDesc finish = Segment(0.0f, 360.0f, 0.0f, 0.5f);
    finish.trigger = true;
    // An arbitrary value that must come back unchanged through OtherOwner.
    finish.owner = 77;
    const ColliderId trigger = world.CreateCollider(finish);
    const ColliderId ball = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 1.0f)), 1.0f);
    world.SetVelocity(ball, {0.0f, -5.0f, 0.0f});
    std::vector<PhysicsEventType> types;
    for (int i = 0; i < 30; ++i)
    {
        world.Step(STEP);
        for (const PhysicsEvent& e : world.Events())
        {
            EXPECT_TRUE(e.IsTrigger());
            EXPECT_EQ(e.Other(ball), trigger);
            EXPECT_EQ(e.OtherOwner(ball), 77);
            types.push_back(e.type);
        }
    }
    // Overlapping from y = 0.7 down to y = -0.2 at 0.1 per step.
    ASSERT_GE(types.size(), 8u);
    EXPECT_EQ(types.front(), PhysicsEventType::TriggerEnter);
    for (size_t i = 1; i < types.size(); ++i)
    {
        EXPECT_EQ(types[i], PhysicsEventType::TriggerStay);
    }
    EXPECT_NEAR(world.GetPose(ball).position.y, 1.0f - 30 * 0.1f, 1e-4f);
    // Exact, since neither gravity nor the trigger may alter the velocity at all.
    EXPECT_EQ(world.Velocity(ball).y, -5.0f);

    // A thin trigger crossed within one step is still seen.
    PhysicsWorld fast;
    fast.SetGravity({0.0f, 0.0f, 0.0f});
    ColliderDesc thin = Segment(0.0f, 90.0f, 0.0f, 0.02f);
    thin.trigger = true;
    fast.CreateCollider(thin);
    const ColliderId fastBall = fast.CreateBody(Ball(AtAngle(45.0f, 1.0f, 1.0f), 0, 0.05f), 1.0f);
    // Goes from y = 1 to -1 in one step, and the ball overlaps the trigger at neither end. Only a
    // test along the whole path can notice it.
    fast.SetVelocity(fastBall, {0.0f, -100.0f, 0.0f});
    fast.Step(STEP);
    ASSERT_EQ(fast.Events().size(), 1u);
    EXPECT_EQ(fast.Events()[0].type, PhysicsEventType::TriggerEnter);
    EXPECT_NEAR(fast.GetPose(fastBall).position.y, -1.0f, 1e-5f);
}

TEST(PhysicsWorld, LayersThatDoNotCollidePassThrough)
{
    constexpr int BALL = 1;
    constexpr int SHARDS = 2;
    PhysicsWorld world;
    // Set as (BALL, SHARDS) and queried the other way round below, so the setting has to hold for
    // both orders.
    world.SetLayersCollide(BALL, SHARDS, false);
    EXPECT_FALSE(world.LayersCollide(SHARDS, BALL));
    EXPECT_TRUE(world.LayersCollide(BALL, 0));
    world.CreateCollider(Segment(0.0f, 90.0f, 0.0f, 0.1f, SHARDS));
    ColliderDesc triggerDesc = Segment(0.0f, 90.0f, -1.0f, 0.1f, SHARDS);
    triggerDesc.trigger = true;
    world.CreateCollider(triggerDesc);
    const ColliderId ground = world.CreateCollider(Segment(0.0f, 90.0f, -3.0f, 0.1f, 0));
    const ColliderId ball = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 1.0f), BALL), 1.0f);
    // Placed right in the ball's path and kept there without gravity, so a collision between the
    // two bodies would move it.
    const ColliderId shard = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 0.5f), SHARDS, 0.1f), 1.0f);
    world.SetUseGravity(shard, false);
    std::vector<ColliderId> touched;
    for (int i = 0; i < 100; ++i)
    {
        world.Step(STEP);
        for (const PhysicsEvent& e : world.Events())
        {
            if (e.Involves(ball))
            {
                touched.push_back(e.Other(ball));
            }
        }
    }
    ASSERT_FALSE(touched.empty());
    for (ColliderId id : touched)
    {
        // Rules out the solid segment, the trigger and the shard alike: layers that do not collide
        // give no trigger events either.
        EXPECT_EQ(id, ground);
    }
    EXPECT_NEAR(world.GetPose(ball).position.y, -3.0f + 0.1f + BALL_RADIUS, 1e-4f);
    // The shard was never pushed by the ball and still floats where it was.
    EXPECT_NEAR(world.GetPose(shard).position.y, 0.5f, 1e-6f);
}

TEST(PhysicsWorld, MovingCollidersPushWithoutGivingVelocity)
{
    PhysicsWorld world;
    const ColliderId lift = world.CreateCollider(Segment(0.0f, 90.0f, 0.0f));
    const ColliderId ball = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 0.3f)), 1.0f);
    for (int i = 1; i <= 50; ++i)
    {
        Pose pose = world.GetPose(lift);
        pose.position.y = 0.01f * i;
        world.SetPose(lift, pose);
        world.Step(STEP);
        // The lift is moved by SetPose, so the ball is pushed out of the overlap by position
        // alone. An upward velocity would throw it off the lift.
        EXPECT_LE(world.Velocity(ball).y, 1e-4f);
        EXPECT_NEAR(world.GetPose(ball).position.y, 0.01f * i + 0.3f, 1e-4f);
    }
    // A segment turning under a resting ball lets it fall once the gap comes round.
    for (int i = 1; i <= 40; ++i)
    {
        Pose pose = world.GetPose(lift);
        // The solid part is [5i, 5i + 90]. The ball stays at 45 degrees, as it is not carried
        // along, so from i = 10 on its centre is no longer above the segment.
        pose.rotation = glm::angleAxis(glm::radians(5.0f * i), glm::vec3(0.0f, 1.0f, 0.0f));
        world.SetPose(lift, pose);
        world.Step(STEP);
    }
    EXPECT_LT(world.GetPose(ball).position.y, 0.0f);
}

TEST(PhysicsWorld, ForcesAndTorquesActForOneStep)
{
    PhysicsWorld world;
    world.SetGravity({0.0f, 0.0f, 0.0f});
    ColliderDesc shard;
    shard.shape = BoxShape{{0.1f, 0.05f, 0.1f}};
    const ColliderId id = world.CreateBody(shard, 2.0f);
    world.AddForce(id, {100.0f, 0.0f, 0.0f});
    world.AddTorque(id, {0.0f, 3.0f, 0.0f});
    world.Step(STEP);
    const glm::vec3 v = world.Velocity(id);
    // 100 / 2 = 50 units/s², which over 0.02 s gives a speed of 1.
    EXPECT_NEAR(v.x, 100.0f / 2.0f * STEP, 1e-6f);
    // For a box given by half extents, the inertia about Y is m / 3 * (hx² + hz²) = 0.0133, so the
    // torque of 3 gives 4.5 rad/s after one step.
    const float inertiaY = 2.0f / 3.0f * (0.1f * 0.1f + 0.1f * 0.1f);
    EXPECT_NEAR(world.AngularVelocity(id).y, 3.0f / inertiaY * STEP, 1e-4f);
    world.Step(STEP);
    // Exactly the same velocity after a second step shows that the force was cleared and that
    // nothing slows the body down.
    EXPECT_EQ(world.Velocity(id), v);
    EXPECT_GT(std::abs(glm::angle(world.GetPose(id).rotation)), 0.0f);
}

TEST(PhysicsWorld, ShardsSettleOnASegment)
{
    PhysicsWorld world;
    world.CreateCollider(Segment(0.0f, 180.0f, 0.0f));
    ColliderDesc shard;
    shard.shape = BoxShape{{0.08f, 0.03f, 0.05f}};
    std::vector<ColliderId> shards;
    for (int i = 0; i < 4; ++i)
    {
        // Angles 30, 70, 110 and 150 all lie over the half ring, and each shard starts with
        // another height, tilt and torque, so they land in different ways.
        shard.pose.position = AtAngle(30.0f + 40.0f * i, 1.0f, 0.5f + 0.1f * i);
        shard.pose.rotation = glm::angleAxis(0.3f * i, glm::normalize(glm::vec3(1.0f, 0.5f, 0.2f)));
        const ColliderId id = world.CreateBody(shard, 0.1f);
        world.AddTorque(id, {0.0f, 0.001f, 0.002f * i});
        shards.push_back(id);
    }
    for (int i = 0; i < 200; ++i)
    {
        world.Step(STEP);
    }
    for (ColliderId id : shards)
    {
        const Pose& pose = world.GetPose(id);
        // Resting on the top face (0.1), somewhere between lying flat and standing on an edge.
        EXPECT_GT(pose.position.y, 0.1f + 0.02f);
        EXPECT_LT(pose.position.y, 0.1f + 0.1f);
        // Only the vertical speed is limited; a shard may still be sliding slowly.
        EXPECT_LT(std::abs(world.Velocity(id).y), 0.05f);
    }
}

TEST(PhysicsWorld, BodiesCollideWithEachOther)
{
    PhysicsWorld world;
    world.CreateCollider(Segment(0.0f, 90.0f, 0.0f));
    const ColliderId lower = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 0.3f)), 1.0f);
    const ColliderId upper = world.CreateBody(Ball(AtAngle(45.0f, 1.0f, 1.0f)), 1.0f);
    bool met = false;
    for (int i = 0; i < 150; ++i)
    {
        world.Step(STEP);
        for (const PhysicsEvent& e : world.Events())
        {
            met = met || (e.colliderA == lower && e.colliderB == upper);
        }
    }
    EXPECT_TRUE(met);
    EXPECT_NEAR(world.GetPose(lower).position.y, 0.3f, 1e-3f);
    // One ball diameter above the lower centre: 0.3 + 0.4. The tolerance is wider than for the
    // lower ball, since this one rests on another body and not on a fixed surface.
    EXPECT_NEAR(world.GetPose(upper).position.y, 0.7f, 2e-3f);
}

TEST(PhysicsWorld, SameInputsGiveIdenticalResults)
{
    // Builds a complete world from scratch and appends to the given vectors, so the two calls
    // share nothing except their inputs.
    const auto run = [](std::vector<float>& trace, std::vector<Seen>& events) {
        PhysicsWorld world;
        for (int ring = 0; ring < 5; ++ring)
        {
            for (int s = 0; s < 12; ++s)
            {
                // Each piece is 26 degrees wide, leaving 4 degree gaps, so that bodies meet edges
                // as well as flat tops.
                world.CreateCollider(Segment(30.0f * s + 2.0f, 30.0f * s + 28.0f, -0.5f * ring));
            }
        }
        const ColliderId ball = world.CreateBody(Ball(AtAngle(10.0f, 1.0f, 1.0f), 0, 0.15f), 1.0f);
        ColliderDesc shard;
        shard.shape = BoxShape{{0.05f, 0.02f, 0.05f}};
        std::vector<ColliderId> bodies{ball};
        for (int i = 0; i < 6; ++i)
        {
            shard.pose.position = AtAngle(60.0f * i, 1.1f, 0.4f);
            const ColliderId id = world.CreateBody(shard, 0.05f);
            world.AddForce(id, {std::cos(i * 1.3f) * 2.0f, 3.0f, std::sin(i * 0.7f)});
            world.AddTorque(id, {0.01f * i, -0.02f, 0.005f});
            bodies.push_back(id);
        }
        for (int step = 0; step < 300; ++step)
        {
            for (int ring = 0; ring < 5; ++ring)
            {
                for (int s = 0; s < 12; ++s)
                {
                    // Relies on the 60 segments being created first, ring by ring, with ids 1 to
                    // 60. Creating anything before them would make this move the wrong colliders.
                    const ColliderId id = 1 + ring * 12 + s;
                    Pose pose = world.GetPose(id);
                    // Computed from the step number instead of being added up. Neighbouring rings
                    // turn in opposite directions.
                    pose.rotation = glm::angleAxis(glm::radians(1.5f * step * (ring % 2 ? 1.0f : -1.0f)), glm::vec3(0.0f, 1.0f, 0.0f));
                    world.SetPose(id, pose);
                }
            }
            world.Step(STEP);
            for (ColliderId id : bodies)
            {
                const Pose& pose = world.GetPose(id);
                trace.insert(trace.end(), {pose.position.x, pose.position.y, pose.position.z, pose.rotation.w, pose.rotation.x});
            }
            for (const PhysicsEvent& e : world.Events())
            {
                events.push_back({e.type, e.colliderA, e.colliderB});
            }
        }
    };
    std::vector<float> first;
    std::vector<float> second;
    std::vector<Seen> firstEvents;
    std::vector<Seen> secondEvents;
    run(first, firstEvents);
    run(second, secondEvents);
    ASSERT_EQ(first.size(), second.size());
    // Compares the bits, not values within a tolerance: a difference in the last place would grow
    // over 300 steps.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    EXPECT_EQ(firstEvents, secondEvents);
    // Guards against a run in which nothing touches, where the comparisons would hold without
    // proving much.
    EXPECT_FALSE(firstEvents.empty());
}

TEST(PhysicsWorld, BadInputIsRefused)
{
    PhysicsWorld world;
    const auto refused = [&](const ColliderDesc& desc) {
        EXPECT_THROW(world.CreateCollider(desc), std::invalid_argument);
    };
    // Layers run from 0 to 31, one for each bit of the ray cast mask.
    refused(Ball({0.0f, 0.0f, 0.0f}, 32));
    refused(Ball({0.0f, 0.0f, 0.0f}, -1));
    refused(Ball({0.0f, 0.0f, 0.0f}, 0, 0.0f));
    refused(Ball({NAN, 0.0f, 0.0f}));
    // A segment whose angles are equal has no volume; the next one has no height.
    refused(Segment(90.0f, 90.0f, 0.0f));
    refused(Segment(0.0f, 90.0f, 0.0f, 0.0f));
    ColliderDesc inverted = Segment(0.0f, 90.0f, 0.0f);
    std::get<SectorSlabShape>(inverted.shape).innerRadius = 2.0f;
    refused(inverted);
    ColliderDesc flatBox;
    flatBox.shape = BoxShape{{1.0f, 0.0f, 1.0f}};
    refused(flatBox);
    ColliderDesc zeroRotation = Ball({0.0f, 0.0f, 0.0f});
    // A zero quaternion has no direction and cannot be normalised into a rotation.
    zeroRotation.pose.rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    refused(zeroRotation);
    // A sector slab is accepted as a collider but not as a moving body, and a body needs a mass
    // above zero.
    EXPECT_THROW(world.CreateBody(Segment(0.0f, 90.0f, 0.0f), 1.0f), std::invalid_argument);
    EXPECT_THROW(world.CreateBody(Ball({0.0f, 0.0f, 0.0f}), 0.0f), std::invalid_argument);
    EXPECT_EQ(world.ColliderCount(), 0u);

    const ColliderId segment = world.CreateCollider(Segment(0.0f, 90.0f, 0.0f));
    // The refused calls above used up no ids.
    EXPECT_EQ(segment, 1);
    // A setter returns false for an id it cannot act on, while a getter has no value to give and
    // throws. The segment exists but is no body, so it has no velocity.
    EXPECT_FALSE(world.SetVelocity(segment, {1.0f, 0.0f, 0.0f}));
    EXPECT_THROW(world.Velocity(segment), std::out_of_range);
    EXPECT_FALSE(world.SetPose(99, Pose{}));
    EXPECT_THROW(world.GetPose(99), std::out_of_range);
    EXPECT_THROW(world.SetLayer(segment, 40), std::invalid_argument);
    EXPECT_THROW(world.SetLayersCollide(0, 32, false), std::invalid_argument);
    EXPECT_THROW(world.Step(0.0f), std::invalid_argument);
    EXPECT_THROW(world.Step(NAN), std::invalid_argument);
    EXPECT_THROW(world.RayCastAll({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f), std::invalid_argument);
    EXPECT_THROW(world.RayCastAll({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, -1.0f), std::invalid_argument);
    EXPECT_TRUE(world.Remove(segment));
    EXPECT_EQ(world.CreateCollider(Segment(0.0f, 90.0f, 0.0f)), 2); // ids are never reused
}
