/*
 * Builds small scenes, runs them through whole physics steps and checks what game code would see:
 * transforms, body velocities, contact hooks, ray hits and log lines. Most scenes are a ball
 * dropped on a ring of segments, stepped one physics step per frame, so expected speeds and
 * positions follow from the number of steps. A recording component on either object keeps the
 * hooks it hears for checking after the run. Objects, colliders and physics settings are shared
 * engine state, so a test that builds its scene twice resets the engine before each round. Several
 * tests cast rays right after a change and before any step, because the ray must already see that
 * change.
 */
#include "support/KernelFixture.h"

#include "platform/Colliders.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/RigidBody.h"

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// With SEGMENT_TOP this gives the rest height used throughout: a ball lying on a ring at height 0
// has its centre at 0.1 + 0.2 = 0.3.
constexpr float BALL_RADIUS = 0.2f;
constexpr float SEGMENT_TOP = 0.1f;
// Kept as a float because the expected values are compared with float velocities and positions.
constexpr float STEP = static_cast<float>(Time::DEFAULT_FIXED_DELTA);
const glm::vec3 DOWN{0.0f, -1.0f, 0.0f};

// Angles as the segments measure them: from +X towards -Z.
glm::vec3 AtAngle(float degrees, float radius, float y)
{
    const float a = glm::radians(degrees);
    return {std::cos(a) * radius, y, -std::sin(a) * radius};
}

// A positive turn moves segments to higher angles: AboutUp(90) takes one that spans 0-90 degrees
// to 90-180.
glm::quat AboutUp(float degrees)
{
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

// One hook call, copied out. The names are strings so that they can still be read after the object
// is gone, while the pointers serve for comparing identity. Trigger hooks fill the first two
// fields and leave the rest at their defaults.
struct Heard
{
    std::string hook;
    std::string other;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    const RigidBody* otherBody = nullptr;
    const Collider* self = nullptr;
};

// Records every contact hook it hears.
class ContactLog : public Component
{
public:
    // The entry is recorded before the callback runs, so a callback that destroys the other object
    // still leaves the contact that set it off in the log.
    void OnCollisionStart(const Collision& c) override
    {
        Add("start", c);
        if (onStart)
        {
            onStart(c);
        }
    }
    void OnCollisionContinue(const Collision& c) override { Add("continue", c); }
    void OnTriggerEnter(Collider& other) override { heard.push_back({"enter", other.Object()->Name()}); }
    void OnTriggerStay(Collider& other) override { heard.push_back({"stay", other.Object()->Name()}); }

    int Count(const std::string& hook) const
    {
        int n = 0;
        for (const Heard& h : heard)
        {
            n += h.hook == hook ? 1 : 0;
        }
        return n;
    }

    std::vector<Heard> heard;
    // Optional. It runs inside the contact hook, which lets a test change the scene while events
    // are still being handed out.
    std::function<void(const Collision&)> onStart;

private:
    void Add(const std::string& hook, const Collision& c)
    {
        heard.push_back({hook, c.object->Name(), c.point, c.normal, c.body, c.thisCollider});
    }
};

// Throws on the start hook alone, so one lasting contact gives one logged error however many steps
// it goes on.
class ThrowsOnContact : public Component
{
public:
    void OnCollisionStart(const Collision&) override { throw std::runtime_error("handler failed"); }
};

// Turns its object about the world up axis every frame, like a ring following its clock.
class Spinner : public Component
{
public:
    // The angle is absolute, not an increment: a test sets it once and the object stands at that
    // angle from its next frame on.
    void OnFrame() override { Object()->GetTransform().SetRotation(AboutUp(angle)); }
    float angle = 0.0f;
};

class PhysicsSceneTest : public KernelFixture
{
protected:
    // Frames of exactly one physics step each.
    void Steps(int count) { Frames(count, Time::DEFAULT_FIXED_DELTA); }

    // The position is in world space even under a parent, so a test can give the same drop point
    // whether or not the ball hangs from something.
    static SceneObject* Ball(const glm::vec3& position, int layer = 0, SceneObject* parent = nullptr)
    {
        SceneObject* ball = SceneObject::Create("ball", parent);
        ball->GetTransform().SetPosition(position);
        ball->SetLayer(layer);
        ball->AddComponent<SphereCollider>(BALL_RADIUS);
        ball->AddComponent<RigidBody>(1.0f);
        return ball;
    }

    // A kinematic ring at height y: `segments` equal segments (0.5 to 1.5 from the axis, 0.1
    // thick), child objects named "<name>/<index>" tagged "RingSmash".
    static SceneObject* Ring(const std::string& name, float y, int segments = 4, int layer = 0, SceneObject* parent = nullptr)
    {
        SceneObject* ring = SceneObject::Create(name, parent);
        // Local, so for a ring in a column y counts from the column's own height.
        ring->GetTransform().SetLocalPosition({0.0f, y, 0.0f});
        // The body sits on the ring and the colliders on its children. A contact with a segment
        // therefore names the segment and reports no body for it.
        ring->AddComponent<RigidBody>(1.0f, true);
        // Four segments span 90 degrees each: index 0 covers 0-90 and index 1 covers 90-180. Rays
        // and balls at 45 and 135 degrees meet the middle of those two, well away from the seams.
        const float span = 360.0f / static_cast<float>(segments);
        for (int i = 0; i < segments; ++i)
        {
            SceneObject* segment = SceneObject::Create(name + "/" + std::to_string(i), ring);
            segment->SetTag("RingSmash");
            segment->SetLayer(layer);
            segment->AddComponent<RingSegmentCollider>(0.5f, 1.5f, span * i, span * (i + 1), 0.0f, SEGMENT_TOP);
        }
        return ring;
    }

    // Keeps the order of the hits, so comparing the names also checks that nearer objects come
    // first.
    static std::vector<std::string> HitNames(const std::vector<RayCastHit>& hits)
    {
        std::vector<std::string> names;
        for (const RayCastHit& hit : hits)
        {
            names.push_back(hit.object->Name());
        }
        return names;
    }

    static float Height(SceneObject* object) { return object->GetTransform().Position().y; }

    // Colliders at their parent's origin and off it, beside root twins placed by hand.
    void PoseChildrenOf(bool nested);
};

// The drop point is given in world space, while the parent is half a unit up. The physics must
// turn its world result back into the ball's local position.
TEST_F(PhysicsSceneTest, BallBodyDroppedOnRingSegmentObjectRestsOnIt)
{
    Ring("ring", 0.0f);
    // The ball hangs under a moved parent: the body drives its local transform.
    SceneObject* spawn = SceneObject::Create("spawn");
    spawn->GetTransform().SetLocalPosition({0.0f, 0.5f, 0.0f});
    const glm::vec3 start = AtAngle(45.0f, 1.0f, 1.0f);
    SceneObject* ball = Ball(start, 0, spawn);
    RigidBody* body = ball->GetComponent<RigidBody>();

    // Falling from 1.0 to the rest height of 0.3 takes about 0.38 seconds; the steps must cover
    // that and leave time to settle.
    Steps(100);

    const glm::vec3 at = ball->GetTransform().Position();
    EXPECT_NEAR(at.y, SEGMENT_TOP + BALL_RADIUS, 1e-3);
    // The segment's top is level, so landing on it must not push the ball sideways.
    EXPECT_NEAR(at.x, start.x, 1e-5);
    EXPECT_NEAR(at.z, start.z, 1e-5);
    // The same place seen from the parent: 0.3 in the world minus the parent's 0.5 is -0.2.
    EXPECT_NEAR(ball->GetTransform().LocalPosition().y, SEGMENT_TOP + BALL_RADIUS - 0.5f, 1e-3);
    EXPECT_NEAR(glm::length(body->Velocity()), 0.0f, 1e-3);
    // The link is checked from both ends, collider to body and body to collider.
    EXPECT_EQ(ball->GetComponent<SphereCollider>()->AttachedBody(), body);
    EXPECT_EQ(body->BodyCollider(), ball->GetComponent<SphereCollider>());
    // A kinematic ring is not moved by the physics.
    EXPECT_EQ(Engine::Get().FindObject("ring")->GetTransform().Position(), glm::vec3(0.0f));
}

TEST_F(PhysicsSceneTest, ContactStartThenContinueReachBothObjectsNamingTheOther)
{
    SceneObject* ring = Ring("ring", 0.0f);
    SceneObject* segment = ring->FindChild("ring/0");
    // Starts 0.15 above the rest height, so the log begins without contact and the first touch has
    // to come as a start.
    SceneObject* ball = Ball(AtAngle(45.0f, 1.0f, 0.45f));
    ball->AddComponent<ThrowsOnContact>(); // an earlier handler that throws stops no one
    ContactLog* ballLog = ball->AddComponent<ContactLog>();
    // Disabled before the first step, so it must hear nothing although its neighbours on the same
    // object do.
    ContactLog* muted = ball->AddComponent<ContactLog>();
    muted->SetEnabled(false);
    ContactLog* segmentLog = segment->AddComponent<ContactLog>();
    std::vector<std::string> errors;
    const uint64_t listener = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error)
        {
            errors.push_back(line);
        }
    });

    Steps(40);
    // Removed before the first ASSERT, which can leave the test early; the listener holds a
    // reference to the local list of errors.
    Log::RemoveListener(listener);

    // Ten entries show that the contact lasted, and make the calls to front below valid.
    ASSERT_GE(ballLog->heard.size(), 10u);
    EXPECT_EQ(ballLog->Count("start"), 1);
    EXPECT_EQ(ballLog->heard.front().hook, "start");
    // One start and the rest continues, with no other hook mixed in.
    EXPECT_EQ(ballLog->Count("continue"), static_cast<int>(ballLog->heard.size()) - 1);
    EXPECT_EQ(segmentLog->heard.size(), ballLog->heard.size());
    EXPECT_EQ(segmentLog->heard.front().hook, "start");
    // Both objects get one entry per step of contact, so the same index is the same step on either
    // side: equal hooks, the same point, opposite normals.
    for (size_t i = 0; i < ballLog->heard.size(); ++i)
    {
        const Heard& b = ballLog->heard[i];
        const Heard& s = segmentLog->heard[i];
        EXPECT_EQ(b.other, "ring/0");
        EXPECT_EQ(s.other, "ball");
        EXPECT_EQ(b.hook, s.hook);
        EXPECT_NEAR(b.normal.y, 1.0f, 1e-4);  // from the segment towards the ball
        EXPECT_NEAR(s.normal.y, -1.0f, 1e-4); // from the ball towards the segment
        EXPECT_NEAR(b.point.y, SEGMENT_TOP, 1e-3);
        EXPECT_EQ(b.point, s.point);
        // The segment has no body of its own, and the ring's kinematic body above it is not
        // reported in its place.
        EXPECT_EQ(b.otherBody, nullptr);
        EXPECT_EQ(s.otherBody, ball->GetComponent<RigidBody>());
        EXPECT_EQ(b.self, ball->GetComponent<SphereCollider>());
    }
    EXPECT_TRUE(muted->heard.empty());
    // One error, though the contact went on for many steps, and its text names the hook that
    // threw.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("OnCollisionStart"), std::string::npos);
}

TEST_F(PhysicsSceneTest, TriggerEnterThenStayWhileOverlappingAndNothingAfter)
{
    SceneObject* zone = SceneObject::Create("zone");
    zone->AddComponent<BoxCollider>(glm::vec3(1.0f, 0.2f, 1.0f))->SetTrigger(true);
    ContactLog* zoneLog = zone->AddComponent<ContactLog>();
    // Starts clear of the zone, falls through it and leaves below, so the run covers both entering
    // and leaving.
    SceneObject* ball = Ball({0.0f, 1.0f, 0.0f});
    ContactLog* ballLog = ball->AddComponent<ContactLog>();

    Steps(40);
    // The count after 40 steps is compared with the count 20 steps later; if they are equal, the
    // hooks stopped once the ball was out.
    const size_t heard = ballLog->heard.size();
    Steps(20);

    // At least one enter and two stays, so the checks on the first entry and on the stays have
    // something to work on.
    ASSERT_GE(heard, 3u);
    EXPECT_EQ(ballLog->heard.size(), heard); // it left the zone
    EXPECT_EQ(ballLog->heard.front().hook, "enter");
    EXPECT_EQ(ballLog->Count("enter"), 1);
    EXPECT_EQ(ballLog->Count("stay"), static_cast<int>(heard) - 1);
    EXPECT_EQ(ballLog->heard.front().other, "zone");
    EXPECT_EQ(zoneLog->heard.size(), heard);
    EXPECT_EQ(zoneLog->heard.front().hook, "enter");
    EXPECT_EQ(zoneLog->heard.front().other, "ball");
    // A trigger overlap must not show up through the collision hooks as well.
    EXPECT_EQ(ballLog->Count("start") + ballLog->Count("continue"), 0);
    EXPECT_LT(Height(ball), -1.0f); // a trigger stops nothing
}

TEST_F(PhysicsSceneTest, DestroyedRingGivesNoContactsAndNoHitsInTheSameFrame)
{
    // Placed 0.01 above its rest height, so it lands within the five steps below.
    SceneObject* ball = Ball(AtAngle(45.0f, 1.0f, SEGMENT_TOP + BALL_RADIUS + 0.01f));
    ContactLog* ballLog = ball->AddComponent<ContactLog>();
    SceneObject* ring = Ring("ring", 0.0f);
    Steps(5);
    ASSERT_EQ(ballLog->Count("start"), 1);
    const glm::vec3 above = AtAngle(45.0f, 1.0f, 1.0f);
    // The ray starts at height 1 and meets the top of the ball at about 0.5, then the segment
    // under it at 0.1.
    ASSERT_EQ(Physics::RayCastAll(above, DOWN, 2.0f).size(), 2u); // the ball, then the segment

    SceneObject::Destroy(ring);

    // No step or frame has run since the ring was destroyed: its colliders have to leave the world
    // at once, not at the end of the frame.
    EXPECT_EQ(HitNames(Physics::RayCastAll(above, DOWN, 2.0f)), std::vector<std::string>{"ball"});
    EXPECT_EQ(Physics::ColliderCount(), 1u);
    const size_t heard = ballLog->heard.size();
    Steps(3);
    EXPECT_EQ(ballLog->heard.size(), heard);
    EXPECT_LT(ball->GetComponent<RigidBody>()->Velocity().y, 0.0f); // nothing holds it up
}

TEST_F(PhysicsSceneTest, RingDestroyedByAContactHandlerDropsTheRestOfItsEvents)
{
    // The ball sits on the seam of two segments: one step brings two contacts, the ball's
    // (lower) ids first. Its handler shatters the whole ring at the first one.
    SceneObject* ball = Ball(AtAngle(90.0f, 1.0f, SEGMENT_TOP + BALL_RADIUS + 0.01f), 7);
    ContactLog* ballLog = ball->AddComponent<ContactLog>();
    // Added after the log that destroys the ring, so its turn comes when the other object is
    // already gone.
    ContactLog* laterOnBall = ball->AddComponent<ContactLog>(); // hears of no ring that is gone
    SceneObject* ring = Ring("ring", 0.0f);
    ContactLog* first = ring->FindChild("ring/0")->AddComponent<ContactLog>();
    ContactLog* second = ring->FindChild("ring/1")->AddComponent<ContactLog>();
    // Read after the ring's memory is released at the end of the frame.
    const std::shared_ptr<Component> keepFirst = first->shared_from_this();
    const std::shared_ptr<Component> keepSecond = second->shared_from_this();
    // Starts at a count the ray could not give, so the 0 expected at the end also proves that the
    // handler ran.
    size_t hitsInHandler = 99; // the ball's own layer (7) is left out of that ray
    ballLog->onStart = [&](const Collision& c) {
        // Inside a lambda a failed ASSERT leaves the handler, not the test.
        ASSERT_TRUE(c.object->CompareTag("RingSmash"));
        // The contact names a segment; its parent is the ring, so both touching segments go at
        // once.
        SceneObject::Destroy(c.object->Parent());
        // Cast while the step's events are still being handed out: the destroyed segments must
        // already be gone for rays.
        hitsInHandler = Physics::RayCastAll(AtAngle(90.0f, 1.0f, 1.0f), DOWN, 2.0f, ~(1u << 7)).size();
    };

    Steps(5);

    // One entry in all: the contact with ring/1 from the same step is dropped, and the later steps
    // have nothing left to touch.
    ASSERT_EQ(ballLog->heard.size(), 1u);
    EXPECT_EQ(ballLog->heard[0].other, "ring/0");
    EXPECT_TRUE(laterOnBall->heard.empty());
    EXPECT_TRUE(first->heard.empty());
    EXPECT_TRUE(second->heard.empty());
    EXPECT_EQ(hitsInHandler, 0u);
}

TEST_F(PhysicsSceneTest, DeactivatedObjectGivesNoContactsAndNoHitsUntilActiveAgain)
{
    SceneObject* ring = Ring("ring", 0.0f);
    SceneObject* ball = Ball(AtAngle(45.0f, 1.0f, SEGMENT_TOP + BALL_RADIUS + 0.01f), 7);
    ContactLog* ballLog = ball->AddComponent<ContactLog>();
    const glm::vec3 above = AtAngle(45.0f, 1.0f, 1.0f);
    // All layers except 7, where the ball is, so that the ball above the segment does not count as
    // a hit.
    const uint32_t ringsOnly = ~(1u << 7);
    Steps(5);
    ASSERT_EQ(ballLog->Count("start"), 1);

    // Switching off the parent takes the child segments out of the world, and the ray below must
    // see that before any step.
    ring->SetActive(false);
    EXPECT_TRUE(Physics::RayCastAll(above, DOWN, 2.0f, ringsOnly).empty());
    const size_t heard = ballLog->heard.size();
    Steps(2);
    EXPECT_EQ(ballLog->heard.size(), heard);
    // The margin of 0.01 tells a ball that has begun to fall from one that is still settling on
    // the segment.
    EXPECT_LT(Height(ball), SEGMENT_TOP + BALL_RADIUS - 0.01f);

    // Back: the ball, moved up by code, lands again with a new start.
    ball->GetTransform().SetPosition(AtAngle(45.0f, 1.0f, 0.5f));
    ring->SetActive(true);
    // Active again, the segment is hit at once, again without a step in between.
    EXPECT_EQ(HitNames(Physics::RayCastAll(above, DOWN, 2.0f, ringsOnly)), std::vector<std::string>{"ring/0"});
    Steps(30);
    // Two, because the contact was broken in between: touching the same segment again is a new
    // start, not a continue.
    EXPECT_EQ(ballLog->Count("start"), 2);
    EXPECT_NEAR(Height(ball), SEGMENT_TOP + BALL_RADIUS, 1e-3);

    // A disabled collider component is out on its own, its siblings stay.
    ring->FindChild("ring/0")->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_TRUE(Physics::RayCastAll(above, DOWN, 2.0f, ringsOnly).empty());
    // 135 degrees is the middle of ring/1, which must stay while ring/0 is switched off.
    EXPECT_EQ(Physics::RayCastAll(AtAngle(135.0f, 1.0f, 1.0f), DOWN, 2.0f, ringsOnly).size(), 1u);
}

TEST_F(PhysicsSceneTest, RayCastsCrossRingObjectsInOrderWithExactDistancesAndTheLayerMask)
{
    // Three rings hang 0.3 apart on layers 1, 2 and 1, so one ray down crosses all of them and the
    // mask can leave out the middle one.
    SceneObject* column = SceneObject::Create("column");
    SceneObject* first = Ring("ring1", -0.3f, 4, 1, column);
    Ring("ring2", -0.6f, 4, 2, column);
    SceneObject* third = Ring("ring3", -0.9f, 4, 1, column);
    // Segment 0 of the third ring alone gets another tag, so a hit's tag shows whether it leads to
    // the right object.
    third->FindChild("ring3/0")->SetTag("RingSolid");
    SceneObject* gate = SceneObject::Create("gate", column);
    gate->SetLayer(1);
    gate->GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    // A trigger in the path of the ray, above the rings. It must stay out of the hits unless the
    // call asks for triggers.
    gate->AddComponent<BoxCollider>(glm::vec3(0.1f))->SetTrigger(true);
    // Half a degree into segment 0, so the ray does not run along the seam at 0 degrees but still
    // passes through the gate at x = 1.
    const glm::vec3 origin = AtAngle(0.5f, 1.0f, 0.5f);

    const auto hits = Physics::RayCastAll(origin, DOWN, 2.0f);
    ASSERT_EQ(HitNames(hits), (std::vector<std::string>{"ring1/0", "ring2/0", "ring3/0"}));
    // Start height minus the top of the ring: 0.5 - (-0.3 + 0.1) = 0.7, then 0.3 more for each
    // ring further down.
    const float expected[] = {0.7f, 1.0f, 1.3f};
    for (size_t i = 0; i < hits.size(); ++i)
    {
        EXPECT_NEAR(hits[i].distance, expected[i], 1e-5) << i;
        EXPECT_NEAR(hits[i].point.y, origin.y - expected[i], 1e-5);
        EXPECT_NEAR(hits[i].normal.y, 1.0f, 1e-5);
        EXPECT_EQ(hits[i].collider, hits[i].object->GetComponent<Collider>());
    }
    EXPECT_TRUE(hits[0].object->CompareTag("RingSmash"));
    EXPECT_TRUE(hits[2].object->CompareTag("RingSolid"));
    EXPECT_EQ(hits[1].object->Parent()->Name(), "ring2");

    struct Case
    {
        glm::vec3 direction;
        float length;
        uint32_t mask;
        bool triggers;
        std::vector<std::string> names;
    };
    // A length of 0.9 reaches the first ring at 0.7 but not the second at 1.0. A direction three
    // times as long with length 1.1 still stops before the third ring at 1.3, so the length counts
    // in world units and not in multiples of the direction.
    const Case cases[] = {
        {DOWN, 2.0f, 1u << 1, false, {"ring1/0", "ring3/0"}},
        {DOWN, 2.0f, 1u << 2, false, {"ring2/0"}},
        {DOWN, 0.9f, PhysicsWorld::ALL_LAYERS, false, {"ring1/0"}},
        {DOWN * 3.0f, 1.1f, PhysicsWorld::ALL_LAYERS, false, {"ring1/0", "ring2/0"}},
        {DOWN, 2.0f, 1u << 1, true, {"gate", "ring1/0", "ring3/0"}},
        {-DOWN, 2.0f, PhysicsWorld::ALL_LAYERS, false, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HitNames(Physics::RayCastAll(origin, c.direction, c.length, c.mask, c.triggers)), c.names)
            << c.length << " " << c.mask;
    }

    // Moved by code and not stepped yet: the ray sees the scene as it stands.
    first->GetTransform().SetLocalPosition({0.0f, -0.35f, 0.0f});
    // The ring went down by 0.05, so the first hit moves from 0.7 to 0.75.
    EXPECT_NEAR(Physics::RayCastAll(origin, DOWN, 2.0f)[0].distance, 0.75f, 1e-5);

    // A zero vector has no direction to follow; like a negative length, it is refused and does not
    // count as a miss.
    EXPECT_THROW(Physics::RayCastAll(origin, glm::vec3(0.0f), 1.0f), std::invalid_argument);
    EXPECT_THROW(Physics::RayCastAll(origin, DOWN, -1.0f), std::invalid_argument);
}

TEST_F(PhysicsSceneTest, RotatingParentTurnsItsSegmentsSolidAngles)
{
    // The ring has no body here: a collider under a plain object must follow its parent's
    // transform just the same.
    SceneObject* ring = SceneObject::Create("ring");
    Spinner* spinner = ring->AddComponent<Spinner>();
    SceneObject* segment = SceneObject::Create("segment", ring);
    segment->AddComponent<RingSegmentCollider>(0.5f, 1.5f, 0.0f, 90.0f, 0.0f, SEGMENT_TOP);
    SceneObject* ball = Ball(AtAngle(45.0f, 1.0f, 0.4f), 7);
    const uint32_t ringsOnly = ~(1u << 7);
    // Counts what lies under a point given by angle and radius, leaving out the ball on layer 7.
    const auto hitsAt = [&](float degrees, float radius = 1.0f) {
        return Physics::RayCastAll(AtAngle(degrees, radius, 1.0f), DOWN, 2.0f, ringsOnly).size();
    };
    Steps(20);
    ASSERT_NEAR(Height(ball), SEGMENT_TOP + BALL_RADIUS, 1e-3);
    EXPECT_EQ(hitsAt(45.0f), 1u);
    EXPECT_EQ(hitsAt(225.0f), 0u);

    // The parent turns half a turn in its frame hook: the ball loses its support at the next step.
    spinner->angle = 180.0f;
    Steps(20);
    // Turned by 180 degrees, the span 0-90 becomes 180-270: nothing is left at 45 degrees, and 225
    // is its new middle.
    EXPECT_EQ(hitsAt(45.0f), 0u);
    EXPECT_EQ(hitsAt(225.0f), 1u);
    EXPECT_LT(Height(ball), 0.0f);

    // The parent's scale (lossy scale) grows the radii and the heights.
    ring->GetTransform().SetLocalScale(glm::vec3(2.0f));
    // Scaled by 2, the radii 0.5..1.5 become 1..3, so 2.5 is now solid and 0.8, which was solid
    // before, lies in the hole.
    EXPECT_EQ(hitsAt(225.0f, 2.5f), 1u);
    EXPECT_EQ(hitsAt(225.0f, 0.8f), 0u);
    const auto hits = Physics::RayCastAll(AtAngle(225.0f, 2.5f, 1.0f), DOWN, 2.0f, ringsOnly);
    ASSERT_EQ(hits.size(), 1u);
    // The top rises to 0.2 as well, which leaves 0.8 below the start of the ray.
    EXPECT_NEAR(hits[0].distance, 1.0f - 2.0f * SEGMENT_TOP, 1e-5);
}

// Children at their parent's origin take the parent's pose as it stands; children off it are
// moved, turned and scaled through it. Both must meet the rays exactly where twins at the root,
// placed at the children's world poses, meet them.
TEST_F(PhysicsSceneTest, ChildrenAtTheirParentAndOffItArePosedAtTheirWorldPoses)
{
    // The parent is a root object, then a child of a moved and turned one.
    for (const bool nested : {false, true})
    {
        // Both rounds use the same object names and look them up by name, so the first scene has
        // to be gone before the second is built.
        Engine::Get().Reset();
        PoseChildrenOf(nested);
    }
}

// Gives each child a twin at the root, on a layer of its own, and casts the same rays at both. It
// checks them once as built and once after the parent has turned.
void PhysicsSceneTest::PoseChildrenOf(bool nested)
{
    SCOPED_TRACE(nested ? "under a grandparent" : "under a root parent");
    SceneObject* grandparent = nested ? SceneObject::Create("grandparent") : nullptr;
    if (grandparent != nullptr)
    {
        grandparent->GetTransform().SetLocalPosition({1.0f, -1.0f, 0.5f});
        grandparent->GetTransform().SetLocalRotation(AboutUp(-40.0f));
    }
    SceneObject* parent = SceneObject::Create("parent", grandparent);
    parent->GetTransform().SetLocalPosition({0.3f, 2.0f, -0.2f});
    parent->GetTransform().SetLocalRotation(AboutUp(30.0f));
    // Squashed in height but scaled equally in x and z, so the segments stay round and a single
    // scale on the twin can reproduce them.
    parent->GetTransform().SetLocalScale(glm::vec3(1.5f, 0.5f, 1.5f));
    struct Child
    {
        const char* name;
        glm::vec3 position;
        glm::quat rotation;
    };
    // The second child is turned half a turn from the first, so together they cover two opposite
    // quarters of the circle.
    const Child children[] = {
        {"at", glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)},
        {"off", {0.0f, 0.5f, 0.0f}, AboutUp(180.0f)},
    };
    // Layer numbers, used as shifts in the ray masks below, so that a ray meets either the
    // children or the twins.
    constexpr int CHILDREN = 3;
    constexpr int TWINS = 4;
    for (const Child& c : children)
    {
        SceneObject* child = SceneObject::Create(c.name, parent);
        child->GetTransform().SetLocalPosition(c.position);
        child->GetTransform().SetLocalRotation(c.rotation);
        child->SetLayer(CHILDREN);
        child->AddComponent<RingSegmentCollider>(0.5f, 1.5f, 0.0f, 90.0f, 0.0f, SEGMENT_TOP);
        SceneObject* twin = SceneObject::Create(std::string(c.name) + " twin");
        // The child's world position, rotation and lossy scale are copied over. At the root local
        // and world are the same, so the twin needs no parent to stand in the same place.
        twin->GetTransform().SetPosition(child->GetTransform().Position());
        twin->GetTransform().SetRotation(child->GetTransform().Rotation());
        twin->GetTransform().SetLocalScale(child->GetTransform().LossyScale());
        twin->SetLayer(TWINS);
        twin->AddComponent<RingSegmentCollider>(0.5f, 1.5f, 0.0f, 90.0f, 0.0f, SEGMENT_TOP);
    }
    for (int turn = 0; turn < 2; ++turn)
    {
        Steps(1);
        size_t hitsSeen = 0;
        for (float degrees = 0.0f; degrees < 360.0f; degrees += 15.0f)
        {
            // With the parent's scale of 1.5 the radii 0.5..1.5 become 0.75..2.25, so all three
            // distances cross a segment wherever the angle is within its span.
            for (float radius : {0.9f, 1.6f, 2.1f})
            {
                // Starts 5 above the parent, whose rotations are all about the up axis, so the
                // rays cross the flat segments straight through.
                const glm::vec3 from = parent->GetTransform().Position() + AtAngle(degrees, radius, 5.0f);
                const auto childHits = Physics::RayCastAll(from, DOWN, 10.0f, 1u << CHILDREN);
                const auto twinHits = Physics::RayCastAll(from, DOWN, 10.0f, 1u << TWINS);
                ASSERT_EQ(childHits.size(), twinHits.size()) << degrees << " degrees at " << radius;
                for (size_t i = 0; i < childHits.size(); ++i)
                {
                    EXPECT_FLOAT_EQ(childHits[i].distance, twinHits[i].distance) << degrees << " degrees at " << radius;
                    EXPECT_EQ(childHits[i].object->Name() + " twin", twinHits[i].object->Name());
                }
                hitsSeen += childHits.size();
            }
        }
        // Two misses also compare as equal, so a minimum of hits shows that the rays really met
        // the segments.
        EXPECT_GE(hitsSeen, 6u);
        // Turned again, the parent's children follow it; their twins go with them by hand.
        parent->GetTransform().SetLocalRotation(AboutUp(110.0f));
        for (const Child& c : children)
        {
            SceneObject* child = Engine::Get().FindObject(c.name);
            SceneObject* twin = Engine::Get().FindObject(std::string(c.name) + " twin");
            // The scale needs no new copy: a turn about the up axis, with equal scales in x and z,
            // leaves the child's lossy scale as it was.
            twin->GetTransform().SetPosition(child->GetTransform().Position());
            twin->GetTransform().SetRotation(child->GetTransform().Rotation());
        }
    }
}

TEST_F(PhysicsSceneTest, LayersThatIgnoreEachOtherNeverTouch)
{
    Ring("ring", 0.0f, 4, 5);
    SceneObject* ball = Ball(AtAngle(45.0f, 1.0f, 0.5f), 3);
    ContactLog* ballLog = ball->AddComponent<ContactLog>();
    Physics::IgnoreLayerCollision(3, 5);
    // Set as (3, 5) and asked as (5, 3): the rule holds for the pair in either order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 3));

    Steps(30);
    EXPECT_TRUE(ballLog->heard.empty());
    // Half a unit below the ring's base, so the ball passed through and did not just sink in a
    // little.
    EXPECT_LT(Height(ball), -0.5f);
    // Ray casts go by their own mask.
    EXPECT_EQ(Physics::RayCastAll(AtAngle(45.0f, 1.0f, 1.0f), DOWN, 2.0f, 1u << 5).size(), 1u);

    // Touching again; then the ball's object moves to an ignored layer and falls through.
    Physics::IgnoreLayerCollision(3, 5, false);
    ball->GetTransform().SetPosition(AtAngle(45.0f, 1.0f, 0.5f));
    // Moving the ball by code does not take away the speed gathered while falling, so it comes
    // down on the thin segment much faster than from a fresh drop.
    Steps(30);
    EXPECT_EQ(ballLog->Count("start"), 1);
    EXPECT_NEAR(Height(ball), SEGMENT_TOP + BALL_RADIUS, 1e-3);
    Physics::IgnoreLayerCollision(4, 5);
    // The ball is at rest on the ring here. Changing the layer of its object must reach the
    // existing collider, which then loses its support.
    ball->SetLayer(4);
    Steps(15);
    EXPECT_LT(Height(ball), 0.0f);

    // Layers are bits of a 32-bit mask, so 31 is the highest number and 32 is refused.
    EXPECT_THROW(Physics::IgnoreLayerCollision(32, 1), std::invalid_argument);
}

TEST_F(PhysicsSceneTest, EngineResetLeavesAnEmptyWorldWithDefaultSettings)
{
    Ring("ring", 0.0f);
    SceneObject* ball = Ball({1.0f, 1.0f, 0.0f});
    // The id is kept by value, because the collider it belongs to is gone after the reset.
    const ColliderId id = ball->GetComponent<Collider>()->Id();
    Physics::IgnoreLayerCollision(1, 2);
    Physics::SetGravity({0.0f, -1.0f, 0.0f});
    Steps(2);
    // Four segments and the ball; the ring's own body adds no collider.
    ASSERT_EQ(Physics::ColliderCount(), 5u);

    Engine::Get().Reset();

    EXPECT_EQ(Physics::ColliderCount(), 0u);
    // An id from the old scene must find nothing, and the lookup has to answer with null and not
    // fail.
    EXPECT_EQ(Physics::FindCollider(id), nullptr);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(1, 2));
    EXPECT_EQ(Physics::Gravity(), glm::vec3(0.0f, -9.81f, 0.0f));
    // And the new scene works as the first one did.
    Ring("again", 0.0f);
    EXPECT_EQ(Physics::RayCastAll(AtAngle(45.0f, 1.0f, 1.0f), DOWN, 2.0f).size(), 1u);
}

TEST_F(PhysicsSceneTest, BodiesTakeGravityVelocityAndOneStepForcesAndTorques)
{
    // A sphere body without gravity: a force acts over one step only.
    SceneObject* ball = Ball({0.0f, 5.0f, 0.0f});
    RigidBody* body = ball->GetComponent<RigidBody>();
    body->SetUseGravity(false);
    body->SetMass(2.0f);
    body->AddForce({10.0f, 0.0f, 0.0f});
    body->AddForce({10.0f, 0.0f, 0.0f});
    body->AddTorque({0.0f, 1.0f, 0.0f});
    Steps(1);
    // The two forces add up to 20, which on a mass of 2 is an acceleration of 10, so one step
    // gives a speed of 10 * STEP.
    EXPECT_NEAR(body->Velocity().x, 20.0f / 2.0f * STEP, 1e-6);
    // The step updates the velocity first and then moves by the new velocity, so the ball has
    // already moved by 10 * STEP * STEP. Moving by the old velocity would leave it at 0.
    EXPECT_NEAR(ball->GetTransform().Position().x, 20.0f / 2.0f * STEP * STEP, 1e-6);
    const float spin = body->AngularVelocity().y;
    EXPECT_GT(spin, 0.0f);
    // Forces and torques last for one step: in the second one neither the speed nor the spin may
    // change.
    Steps(1);
    EXPECT_NEAR(body->Velocity().x, 20.0f / 2.0f * STEP, 1e-6);
    EXPECT_EQ(body->AngularVelocity().y, spin);
    EXPECT_GT(glm::angle(ball->GetTransform().Rotation()), 0.0f); // it turned

    // A body without a shape falls on its own and touches nothing.
    SceneObject* shard = SceneObject::Create("shard");
    shard->GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
    RigidBody* loose = shard->AddComponent<RigidBody>(1.0f);
    loose->AddTorque({0.0f, 0.0f, 1.0f});
    Steps(10);
    EXPECT_NEAR(loose->Velocity().y, -9.81f * 10 * STEP, 1e-5);
    // Each step moves the shard by the velocity it has just gained, so the drops are 1, 2, ... 10
    // times 9.81 * STEP * STEP, and 1 + 2 + ... + 10 = 55.
    EXPECT_NEAR(Height(shard), -9.81f * STEP * STEP * 55.0f, 1e-5);
    // Without a shape to take an inertia from, a body of mass 1 turns as if its inertia were 0.1,
    // so a torque of 1 gives a spin of 10 * STEP.
    EXPECT_NEAR(loose->AngularVelocity().z, 1.0f / 0.1f * STEP, 1e-5);

    // A kinematic body stays where code puts it; forces are ignored.
    SceneObject* ring = Ring("ring", 2.0f);
    RigidBody* kinematic = ring->GetComponent<RigidBody>();
    kinematic->AddForce({0.0f, 100.0f, 0.0f});
    Steps(10);
    EXPECT_EQ(Height(ring), 2.0f);

    // Values that are not finite are refused at the call, before they could spread into positions.
    // A mass has to be above zero, both in the setter and in the constructor.
    EXPECT_THROW(body->SetVelocity({NAN, 0.0f, 0.0f}), std::invalid_argument);
    EXPECT_THROW(body->AddForce({0.0f, INFINITY, 0.0f}), std::invalid_argument);
    EXPECT_THROW(body->SetMass(0.0f), std::invalid_argument);
    EXPECT_THROW(RigidBody(-1.0f), std::invalid_argument);
}

// A shapeless body turned at `spin` for one step, as the physics turns it (in world axes).
glm::quat TurnedFor(const glm::quat& rotation, const glm::vec3& spin, float dt)
{
    // The spin as a quaternion without a real part. Multiplied from the left it turns about the
    // world axes; from the right it would turn about the body's own.
    const glm::quat turn(0.0f, spin.x, spin.y, spin.z);
    // A first-order step, so the sum is slightly too long and has to be normalised. The turn is 2
    // * atan(|spin| * dt / 2), a little less than |spin| * dt.
    return glm::normalize(rotation + (turn * rotation) * (0.5f * dt));
}

// The dot product is the cosine of half the angle between the two rotations, so a tolerance of
// 1e-5 lets through a difference of about half a degree.
void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected, const std::string& what)
{
    // q and -q are the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f) << what;
}

TEST_F(PhysicsSceneTest, ShapelessBodiesUnderMovedTurnedAndScaledParentsMoveInWorldAxes)
{
    // Pieces of two effects, created interleaved, so that their parents alternate.
    SceneObject* first = SceneObject::Create("first");
    first->GetTransform().SetPosition({1.0f, 2.0f, 3.0f});
    first->GetTransform().SetRotation(glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f))));
    // Tilted and scaled unevenly, so a velocity written straight into local space would come out
    // with the wrong direction and the wrong length.
    first->GetTransform().SetLocalScale({2.0f, 1.0f, 0.5f});
    SceneObject* second = SceneObject::Create("second");
    second->GetTransform().SetPosition({-4.0f, 0.0f, 1.0f});
    // Under this parent local x points along world y. The second piece's world velocity (0, -3,
    // 0.5) has to become (-3, 0, 0.5) in local space.
    second->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f)));
    // The position is local to the parent, while the velocity and the spin are in world axes.
    struct Piece
    {
        SceneObject* parent;
        glm::vec3 local;
        glm::vec3 velocity;
        glm::vec3 spin;
    };
    const Piece pieces[] = {
        {first, {0.3f, 0.1f, -0.2f}, {1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
        {second, {1.0f, 0.0f, 0.0f}, {0.0f, -3.0f, 0.5f}, {1.0f, 0.0f, 0.0f}},
        {first, {-0.5f, 0.4f, 0.1f}, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -4.0f}},
        {nullptr, {5.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.0f, 1.0f, 1.0f}},
    };
    std::vector<RigidBody*> bodies;
    std::vector<glm::vec3> positions;
    std::vector<glm::quat> rotations;
    for (const Piece& piece : pieces)
    {
        SceneObject* object = SceneObject::Create("piece", piece.parent);
        object->GetTransform().SetLocalPosition(piece.local);
        RigidBody* body = object->AddComponent<RigidBody>(1.0f);
        body->SetUseGravity(false);
        body->SetVelocity(piece.velocity);
        body->SetAngularVelocity(piece.spin);
        bodies.push_back(body);
        // World poses from before the step; the expected ones below are worked out from them,
        // without going through the parents.
        positions.push_back(object->GetTransform().Position());
        rotations.push_back(object->GetTransform().Rotation());
    }
    Steps(1);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const Transform& transform = bodies[i]->Object()->GetTransform();
        const std::string what = "piece " + std::to_string(i);
        // Gravity is off, so the whole move is one step at a constant velocity.
        const glm::vec3 expected = positions[i] + pieces[i].velocity * STEP;
        EXPECT_NEAR(glm::length(transform.Position() - expected), 0.0f, 1e-5f) << what;
        ExpectSameRotation(transform.Rotation(), TurnedFor(rotations[i], pieces[i].spin, STEP), what);
    }
    // The parents themselves stayed where they were.
    EXPECT_EQ(first->GetTransform().LocalPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(second->GetTransform().LocalPosition(), glm::vec3(-4.0f, 0.0f, 1.0f));
}

TEST_F(PhysicsSceneTest, AShapelessBodyUnderAnotherIsCarriedByItsNewPoseThenMovesByItsOwnVelocity)
{
    // Bodies move in the order they came: a resting piece, then its parent or grandparent
    // (moving and spinning), then a moving piece beside the first, whose move is worked out from
    // where the one above has just taken it.
    for (const bool grandparent : {false, true})
    {
        Engine::Get().Reset();
        SceneObject* mover = SceneObject::Create("mover");
        mover->GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
        // In the first round the parent is the mover itself; in the second an object without a
        // body stands between the mover and the pieces.
        SceneObject* parent = grandparent ? SceneObject::Create("parent", mover) : mover;
        parent->GetTransform().SetLocalPosition(parent == mover ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(0.5f, 0.0f, 0.0f));
        SceneObject* resting = SceneObject::Create("resting", parent);
        resting->GetTransform().SetLocalPosition({-1.0f, 0.0f, 0.0f});
        // Its body is added before the mover's, although it hangs below it. The order of these
        // calls is the order in which the bodies move, so it should stay as it is.
        resting->AddComponent<RigidBody>(1.0f)->SetUseGravity(false);
        RigidBody* moverBody = mover->AddComponent<RigidBody>(1.0f);
        moverBody->SetUseGravity(false);
        moverBody->SetVelocity({1.0f, 0.0f, 0.0f});
        moverBody->SetAngularVelocity({0.0f, 3.0f, 0.0f});
        SceneObject* moving = SceneObject::Create("moving", parent);
        moving->GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
        RigidBody* movingBody = moving->AddComponent<RigidBody>(1.0f);
        movingBody->SetUseGravity(false);
        const glm::vec3 velocity{0.0f, 2.0f, 1.0f};
        movingBody->SetVelocity(velocity);

        for (int step = 0; step < 3; ++step)
        {
            // Read before the step, because the step writes a new local position for the moving
            // piece.
            const glm::vec3 movingLocal = moving->GetTransform().LocalPosition();
            const glm::vec3 restingLocal = resting->GetTransform().LocalPosition();
            Steps(1);
            const Transform& moved = parent->GetTransform();
            const std::string what = (grandparent ? "under a moving grandparent, step " : "under a moving parent, step ")
                                     + std::to_string(step);
            // The old local position is carried through the parent's new pose, and the piece's own
            // world velocity is added on top. Using the parent's old pose would leave out the turn
            // and the move made in this step.
            EXPECT_NEAR(glm::length(moving->GetTransform().Position() - (moved.TransformPoint(movingLocal) + velocity * STEP)),
                        0.0f, 1e-5f) << what;
            // With no velocity of its own the piece is just carried along: its local position
            // holds and the parent's new pose gives its place.
            EXPECT_NEAR(glm::length(resting->GetTransform().Position() - moved.TransformPoint(restingLocal)), 0.0f, 1e-5f)
                << what;
        }
    }
}

TEST_F(PhysicsSceneTest, RecordsRemovedAnywhereInTheListLeaveTheOthersPosedAndRemovable)
{
    // Rings go in any order (smashed ones mid-column, the level cleared at the end), between
    // physics steps and within one frame; the rest keep colliding where they are drawn.
    std::vector<SceneObject*> rings;
    for (int i = 0; i < 5; ++i)
    {
        rings.push_back(Ring("ring" + std::to_string(i), -static_cast<float>(i)));
    }
    // Lists the rings from top to bottom by the parents of the segments hit. The ray runs from
    // height 1 to -9 and so crosses the whole column.
    auto hitRings = [] {
        std::vector<std::string> names;
        for (const RayCastHit& hit : Physics::RayCastAll(AtAngle(45.0f, 1.0f, 1.0f), DOWN, 10.0f))
        {
            names.push_back(hit.object->Parent()->Name());
        }
        return names;
    };
    SceneObject::Destroy(rings[1]);
    Steps(1);
    SceneObject::Destroy(rings[4]); // moved up the list when the first hole closed
    // Second removal without a step in between, so the list changes twice within one frame.
    SceneObject::Destroy(rings[0]);
    Steps(1);
    EXPECT_EQ(hitRings(), (std::vector<std::string>{"ring2", "ring3"}));
    // Two rings are left with four segments each.
    EXPECT_EQ(Physics::ColliderCount(), 8u);

    // Moved and turned after the holes closed: hit where they stand now.
    rings[2]->GetTransform().SetPosition({0.0f, -5.0f, 0.0f});
    rings[3]->GetTransform().SetRotation(AboutUp(90.0f)); // segment 0 now spans 90-180 degrees
    Steps(1);
    const std::vector<RayCastHit> hits = Physics::RayCastAll(AtAngle(135.0f, 1.0f, 1.0f), DOWN, 10.0f);
    // Ring 2 now hangs at -5, below ring 3 at -3, so the order of the hits is reversed. At 135
    // degrees ring 3 shows its turned segment 0, while ring 2, not turned, shows segment 1.
    ASSERT_EQ(HitNames(hits), (std::vector<std::string>{"ring3/0", "ring2/1"}));
    EXPECT_NEAR(hits[1].distance, 6.0f - SEGMENT_TOP, 1e-5f);

    // Added after the removals, so new records join a list that has already been closed up, and
    // are later removed from it in turn.
    SceneObject* late = Ring("late", 3.0f);
    SceneObject::Destroy(rings[3]);
    Steps(1);
    SceneObject::Destroy(rings[2]);
    SceneObject::Destroy(late);
    Steps(2);
    EXPECT_EQ(Physics::ColliderCount(), 0u);
    EXPECT_TRUE(hitRings().empty());
}

TEST_F(PhysicsSceneTest, BodyKeepsItsVelocityAcrossMovesByCodeAndShapeChanges)
{
    SceneObject* ball = Ball({0.0f, 5.0f, 0.0f});
    RigidBody* body = ball->GetComponent<RigidBody>();
    body->SetUseGravity(false);
    body->SetVelocity({1.0f, 0.0f, 0.0f});
    Steps(1);
    EXPECT_NEAR(ball->GetTransform().Position().x, STEP, 1e-6);

    // Moved by code (a revive): the body goes on from there with its velocity.
    ball->GetTransform().SetPosition({0.0f, 8.0f, 0.0f});
    Steps(1);
    // The move set x back to 0, so one step at speed 1 gives STEP again and not twice that.
    EXPECT_NEAR(ball->GetTransform().Position().x, STEP, 1e-6);
    EXPECT_NEAR(Height(ball), 8.0f, 1e-6);

    // A new radius makes a new record: same body, same velocity.
    ball->GetComponent<SphereCollider>()->SetRadius(0.4f);
    EXPECT_EQ(body->Velocity(), glm::vec3(1.0f, 0.0f, 0.0f));
    // The ball is now one step along in x at height 8. With the new radius of 0.4 its top is at
    // 8.4, which is 0.6 below the ray's start.
    const auto hits = Physics::RayCastAll({0.0f + STEP, 9.0f, 0.0f}, DOWN, 2.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 1.0f - 0.4f, 1e-5);

    // Without its shape the body still moves; a shape added later takes the velocity on.
    Engine::Get().Destroy(ball->GetComponent<SphereCollider>());
    // Destroying the collider detaches it at once: no step lies between the call and this check.
    EXPECT_EQ(body->BodyCollider(), nullptr);
    Steps(1);
    EXPECT_NEAR(ball->GetTransform().Position().x, 2.0f * STEP, 1e-6);
    // A box in place of the sphere: the body carries on whatever shape it is given.
    ball->AddComponent<BoxCollider>(glm::vec3(0.2f));
    ASSERT_NE(body->BodyCollider(), nullptr);
    EXPECT_EQ(body->Velocity(), glm::vec3(1.0f, 0.0f, 0.0f));
    Steps(1);
    EXPECT_NEAR(ball->GetTransform().Position().x, 3.0f * STEP, 1e-6);

    // Made kinematic, it stops where it is.
    body->SetKinematic(true);
    // The velocity of 1 would have carried it two more steps; kinematic, it stays at three.
    Steps(2);
    EXPECT_NEAR(ball->GetTransform().Position().x, 3.0f * STEP, 1e-6);
}

TEST_F(PhysicsSceneTest, OnlyOneSphereOrBoxColliderIsTheBodyOfItsObject)
{
    SceneObject* ball = Ball({0.0f, 5.0f, 0.0f});
    std::vector<std::string> warnings;
    const uint64_t listener = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Warning)
        {
            warnings.push_back(line);
        }
    });
    // A second sphere on an object that already has its body shape, and then a segment, which
    // cannot be the shape of a moving body. Both stay out of the world, with one warning each.
    SphereCollider* extra = ball->AddComponent<SphereCollider>(1.0f);
    RingSegmentCollider* segment = ball->AddComponent<RingSegmentCollider>();
    Log::RemoveListener(listener);

    EXPECT_FALSE(extra->IsInWorld());
    EXPECT_FALSE(segment->IsInWorld());
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(HitNames(Physics::RayCastAll({0.0f, 7.0f, 0.0f}, DOWN, 5.0f)), std::vector<std::string>{"ball"});
    // From 7 down to the top of the small ball at 5.2 is 1.8. The larger sphere would have been
    // hit at 1.0.
    EXPECT_NEAR(Physics::RayCastAll({0.0f, 7.0f, 0.0f}, DOWN, 5.0f)[0].distance, 2.0f - BALL_RADIUS, 1e-5);

    // The first one gone, the next takes over; without the body all of them stand.
    Engine::Get().Destroy(ball->GetComponent<SphereCollider>());
    // The waiting sphere takes over as soon as the first is destroyed, without being added again.
    EXPECT_TRUE(extra->IsInWorld());
    EXPECT_EQ(ball->GetComponent<RigidBody>()->BodyCollider(), extra);
    Engine::Get().Destroy(ball->GetComponent<RigidBody>());
    EXPECT_TRUE(extra->IsInWorld());
    // The segment was held back because of the body; with the body gone it enters the world beside
    // the sphere.
    EXPECT_TRUE(segment->IsInWorld());
    EXPECT_EQ(extra->AttachedBody(), nullptr);
}

TEST_F(PhysicsSceneTest, BadShapesAreRefusedAndTheColliderKeepsItsShape)
{
    // Takes the construction as a function, so that the exception is thrown inside EXPECT_THROW
    // and not while the argument is being built.
    const auto refused = [](const std::function<void()>& make) {
        EXPECT_THROW(make(), std::invalid_argument);
    };
    refused([] { SphereCollider(0.0f); });
    refused([] { SphereCollider(NAN); });
    refused([] { BoxCollider(glm::vec3(1.0f, -1.0f, 1.0f)); });
    // The outer radius must be greater than the inner one; equal values already fail. The same
    // holds below for the end angle against the start and for the top against the bottom.
    refused([] { RingSegmentCollider(0.5f, 0.5f, 0.0f, 90.0f, 0.0f, 0.1f); });  // no thickness
    refused([] { RingSegmentCollider(-0.1f, 0.5f, 0.0f, 90.0f, 0.0f, 0.1f); }); // negative radius
    refused([] { RingSegmentCollider(0.5f, 1.5f, 90.0f, 90.0f, 0.0f, 0.1f); }); // empty span
    refused([] { RingSegmentCollider(0.5f, 1.5f, 0.0f, 90.0f, 0.1f, 0.1f); });  // no height
    refused([] { RingSegmentCollider(0.5f, 1.5f, 0.0f, INFINITY, 0.0f, 0.1f); });

    SceneObject* segment = SceneObject::Create("segment");
    RingSegmentCollider* collider = segment->AddComponent<RingSegmentCollider>(0.5f, 1.5f, 0.0f, 90.0f, 0.0f, SEGMENT_TOP);
    EXPECT_THROW(collider->SetHeights(0.2f, 0.1f), std::invalid_argument);
    // The refused call must leave the old heights in place, so the check has to come before
    // anything is written.
    EXPECT_EQ(collider->Segment().top, SEGMENT_TOP);
    collider->SetHeights(0.0f, 0.3f);
    const auto hits = Physics::RayCastAll(AtAngle(45.0f, 1.0f, 1.0f), DOWN, 2.0f);
    ASSERT_EQ(hits.size(), 1u);
    // The new top is at 0.3, so the ray from height 1 meets it after 0.7, without a step in
    // between.
    EXPECT_NEAR(hits[0].distance, 0.7f, 1e-5);
    // After the change of shape, the collider's id must still lead back to the same component.
    EXPECT_EQ(Physics::FindCollider(collider->Id()), collider);
}

} // namespace
