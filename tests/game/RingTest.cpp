/*
 * Drives the ring templates, the shared ring clock and the shatter effect through a test kernel
 * and reads the results back from transforms, colliders, events and rigid bodies. A typical test
 * instantiates a ring by group and model, moves simulated time on with Frames, and then compares
 * angles or contacts with numbers worked out by hand. The turning tests rest on RingTimer: rings
 * take their angle from that one clock, so setting its time or speed factor moves them together.
 * Smashing goes from RingSmash::DoSmash to the RingSmashed event, the destruction of the ring and
 * a separate effect object with shards and a sound. Templates have to be registered after the
 * kernel is set up and before the first ring is made, which the fixture takes care of.
 */
#include "game/GameEvents.h"
#include "game/Ring.h"
#include "game/RingFinish.h"
#include "game/RingShard.h"
#include "game/RingSmash.h"
#include "game/RingTemplates.h"
#include "game/RingTimer.h"
#include "game/Tags.h"

#include "core/JSON.h"
#include "core/components/AutoKill.h"

#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/Physics.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

class RingTest : public KernelFixture
{
protected:
    // The kernel comes up first because the ring templates are registered into it, and MakeRing
    // can instantiate a path only after that registration.
    void SetUp() override
    {
        KernelFixture::SetUp();
        RegisterRingTemplates();
    }
    void TearDown() override
    {
        // The event lists are static and outlive a test, while some handlers here capture local
        // variables of a test body by reference. Clearing the lists keeps a later RingSmashed from
        // calling into a stack frame that no longer exists.
        GameEvents::RingSmashed.Clear();
        GameEvents::ContinueOneLastChance.Clear();
        KernelFixture::TearDown();
    }

    // Makes a ring from its template and sets its two turning values. The model is a zero-based
    // index, so model 7 is the ring of size 8. A spin time is the seconds for one full turn: its
    // sign gives the direction, and 0 means the ring stands still at startRotation.
    static Ring* MakeRing(int model, float spinTime, float startRotation, int group = 0)
    {
        Platform::SceneObject* object = Platform::Templates::Instantiate(RingTemplates::RingPath(group, model));
        // The ASSERT_ macros return from the enclosing function without a value, so they can't be
        // used in this function, which returns a pointer.
        EXPECT_NE(object, nullptr);
        Ring* ring = object->GetComponent<Ring>();
        ring->SetSpinTime(spinTime);
        ring->SetStartRotation(startRotation);
        return ring;
    }

    // The ring's angle about +Y in [0, 360), measured like the segments' angles (+X towards -Z).
    static double AngleOf(const Ring& ring)
    {
        // Follows where the rotation takes the ring's +X axis instead of reading Euler angles,
        // which can describe one turn about Y in several ways. The z part is negated because a
        // positive turn about +Y carries +X towards -Z: a quarter turn gives (0, 0, -1), and
        // atan2(1, 0) is 90 degrees.
        glm::vec3 x = ring.Object()->GetTransform().Rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
        double degrees = std::atan2(-static_cast<double>(x.z), static_cast<double>(x.x)) * 180.0 / M_PI;
        return degrees < 0.0 ? degrees + 360.0 : degrees;
    }

    // The shortest distance between two angles in degrees, from 0 to 180, so that a wrap at 360
    // doesn't look like a large error.
    static double AngleDiff(double a, double b)
    {
        // Adding 540 is adding half a turn plus a whole one. The half turn centres the result on
        // zero after the final subtraction, and the whole turn keeps the argument of fmod
        // positive, as fmod keeps the sign of its input. For 359 and 1 this is fmod(898, 360) =
        // 178, less 180 = -2, so the distance is 2 and not 358.
        double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
        return std::fabs(d);
    }
};

// ---- the ring clock and the turning ring ----

TEST_F(RingTest, RingAngleFollowsTheSharedClock)
{
    // Each row is checked after exactly one second, when the expected angle is start + 360 /
    // spinTime, brought into [0, 360). A spin time of 4 gives 90, and -4 gives -90, which reads as
    // 270.
    struct Case
    {
        float spinTime;
        float start;
        double expectedAfterOneSecond;
    };
    const Case cases[] = {
        {2.0f, 30.0f, 210.0},   // half a turn in one second
        {-2.0f, 30.0f, 210.0},  // the other way: 30 - 180
        {4.0f, 0.0f, 90.0},
        {-4.0f, 0.0f, 270.0},   // the same speed, the other way
        {0.0f, 45.0f, 45.0},    // no spin time: stays at its start angle
        {1.0f, 400.0f, 40.0},   // whole turns drop out
    };
    std::vector<Ring*> rings;
    for (const Case& c : cases)
    {
        rings.push_back(MakeRing(0, c.spinTime, c.start));
    }
    // The rings take their angle from the clock and not from their own age, so zeroing the clock
    // once after they are made starts the whole table at the same moment.
    RingTimer::Instance()->SetTime(0.0f);
    Frames(60);
    // A precondition for the table: if 60 default frames did not add up to one second, the angles
    // below would fail for a reason that has nothing to do with the rings.
    ASSERT_NEAR(RingTimer::Instance()->GetTime(), 1.0, 1e-6);
    for (size_t i = 0; i < rings.size(); ++i)
    {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_LT(AngleDiff(AngleOf(*rings[i]), cases[i].expectedAfterOneSecond), 1e-3);
    }
}

// Two rings with the same spin time must keep the 75 degrees between their start angles, whatever
// their models are.
TEST_F(RingTest, RingsInStepKeepTheirDifference)
{
    Ring* a = MakeRing(3, 3.0f, 10.0f);
    Ring* b = MakeRing(5, 3.0f, 10.0f + 75.0f);
    for (int second = 0; second < 5; ++second)
    {
        // 37 frames at 3 seconds a turn are 74 degrees, so the five rounds cover 370 degrees and
        // each ring passes its wrap at 360 on the way. Subtracting 75 below can give a negative
        // angle, which AngleDiff accepts.
        Frames(37);
        EXPECT_LT(AngleDiff(AngleOf(*b) - 75.0, AngleOf(*a)), 1e-3);
    }
}

TEST_F(RingTest, SpeedFactorZeroFreezesAndOneResumesWithoutAJump)
{
    Ring* ring = MakeRing(2, 2.0f, 0.0f);
    Frames(30);
    RingTimer::Instance()->SetSlowMo(0.0f);
    // One frame passes before the readings, so that the ring has taken its angle from the clock as
    // it stands while frozen.
    Frames(1);
    double frozen = AngleOf(*ring);
    double clock = RingTimer::Instance()->GetTime();
    Frames(120);
    // Compared exactly: a factor of zero has to add nothing at all, not merely very little, over
    // the 120 frames.
    EXPECT_EQ(RingTimer::Instance()->GetTime(), clock);
    EXPECT_LT(AngleDiff(AngleOf(*ring), frozen), 1e-4);

    // If time had gone on behind the freeze, the ring would now jump by the two seconds that
    // passed, a whole turn at this spin time. The clock is therefore compared directly above, as
    // the angle alone could not show such a jump.
    RingTimer::Instance()->SetSlowMo(1.0f);
    Frames(1);
    // One frame of turning: 1/60 s of a 2 s turn is 3 degrees.
    EXPECT_NEAR(AngleDiff(AngleOf(*ring), frozen), 3.0, 1e-3);

    // A half speed factor turns at half speed.
    RingTimer::Instance()->SetSlowMo(0.5f);
    double before = AngleOf(*ring);
    Frames(1);
    EXPECT_NEAR(AngleDiff(AngleOf(*ring), before), 1.5, 1e-3);
}

// The freeze at a game over must not outlast a revive: the continue event alone has to bring the
// speed factor back to 1.
TEST_F(RingTest, ReviveUnfreezesTheClock)
{
    RingTimer* timer = RingTimer::Instance();
    timer->SetSlowMo(0.0f);
    GameEvents::SendContinueOneLastChanceEvent();
    EXPECT_EQ(timer->GetSlowMo(), 1.0f);
}

TEST_F(RingTest, ClockCountsInDoublePrecision)
{
    RingTimer* timer = RingTimer::Instance();
    timer->SetTime(100000.0f);
    // At 100000 a float can hold only multiples of 1/128 s, so adding 1/60 would round to 2/128 =
    // 0.015625 and be wrong by about 0.001. The tolerance of 1e-9 is far below that and passes
    // only if the sum is kept in double.
    Frames(1, 1.0 / 60.0);
    // A float clock this far on would move in steps of 1/128 s.
    EXPECT_NEAR(timer->GetTime(), 100000.0 + 1.0 / 60.0, 1e-9);
}

// A NaN that reached a quaternion would spread to the children's transforms and colliders, so the
// setters are the place where such values have to stop. The clock's speed factor must still read 1
// after them, while the ring's own two values must read 0.
TEST_F(RingTest, ValuesThatAreNotFiniteNeverReachTheRotation)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Ring* ring = MakeRing(1, 2.0f, 20.0f);
    // One good frame first, so the bad values meet a ring that is already turning and not a new
    // one.
    Frames(1);
    RingTimer* timer = RingTimer::Instance();
    timer->SetSlowMo(nan);
    timer->SetSlowMo(inf);
    timer->SetTime(nan);
    EXPECT_EQ(timer->GetSlowMo(), 1.0f);
    EXPECT_TRUE(std::isfinite(timer->GetTime()));

    for (float bad : {nan, inf, -inf})
    {
        ring->SetSpinTime(bad);
        EXPECT_EQ(ring->GetSpinTime(), 0.0f);
        ring->SetStartRotation(bad);
        EXPECT_EQ(ring->GetStartRotation(), 0.0f);
        Frames(1);
        glm::quat rotation = ring->Object()->GetTransform().Rotation();
        EXPECT_TRUE(std::isfinite(rotation.w) && std::isfinite(rotation.x) && std::isfinite(rotation.y) &&
                    std::isfinite(rotation.z));
        // With spin time and start angle both read as 0, the ring must stand at exactly its zero
        // angle, not at the last good one.
        EXPECT_LT(AngleDiff(AngleOf(*ring), 0.0), 1e-4);
    }
    // A tiny spin time gives huge turn counts, never a non-finite angle.
    ring->SetSpinTime(1e-30f);
    // At this spin time one second of the clock stands for 1e30 turns. The resulting angle has no
    // useful precision left, so the check asks only that it be finite.
    Frames(1);
    EXPECT_TRUE(std::isfinite(AngleOf(*ring)));
}

// ---- the templates ----

TEST_F(RingTest, TemplatesFollowThePackagedLayouts)
{
    // The layouts are read from the content file in the source tree rather than repeated here, so
    // a change to that file without a matching change in the registered templates fails this test.
    std::ifstream file(std::string(ZORBLIT_SOURCE_DIR) + "/content/templates/ring_models.json");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    bool ok = false;
    JsonValue layout = JSON::JsonDecode(text.str(), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(layout["segments"].AsInt(), RingTemplates::SEGMENT_COUNT);
    const JsonList& models = layout["models"].AsList();
    ASSERT_EQ(models.size(), static_cast<size_t>(RingTemplates::MODEL_COUNT));

    for (int group = 0; group < RingTemplates::GROUP_COUNT; ++group)
    {
        const RingTemplates::Profile& profile = RingTemplates::GetProfile(group);
        for (const JsonValue& model : models)
        {
            // Sizes in the file count from 1 and template models from 0, hence size - 1 in the
            // path below.
            const int size = model["smashable_area_size"].AsInt();
            const int breakable = model["breakable"].AsInt();
            SCOPED_TRACE("group " + std::to_string(group) + " size " + std::to_string(size));
            Platform::SceneObject* ring = Platform::Templates::Instantiate(RingTemplates::RingPath(group, size - 1));
            ASSERT_NE(ring, nullptr);
            ASSERT_NE(ring->GetComponent<Ring>(), nullptr);
            ASSERT_EQ(ring->Children().size(), static_cast<size_t>(RingTemplates::SEGMENT_COUNT));
            for (int i = 0; i < RingTemplates::SEGMENT_COUNT; ++i)
            {
                Platform::SceneObject* segment = ring->Children()[static_cast<size_t>(i)];
                // The breakable segments come first: with breakable = 3, children 0 to 2 carry the
                // smash tag and component, and the rest are solid. Code that takes child 0 as a
                // breakable segment depends on this order.
                const bool isBreakable = i < breakable;
                EXPECT_EQ(segment->Tag(), isBreakable ? Tags::TAG_RING_SMASH : Tags::TAG_RING_SOLID);
                EXPECT_EQ(segment->Layer(), RingTemplates::SEGMENT_LAYER);
                auto* collider = segment->GetComponent<Platform::RingSegmentCollider>();
                auto* renderer = segment->GetComponent<Platform::MeshRenderer>();
                ASSERT_NE(collider, nullptr);
                ASSERT_NE(renderer, nullptr);
                // The collider has to be in the physics world straight after Instantiate, without
                // a frame in between.
                EXPECT_TRUE(collider->IsInWorld());
                const Platform::SectorSlabShape& shape = collider->Segment();
                // Segment i covers 30 * i to 30 * (i + 1) degrees in the ring's own space, so
                // segment 2 runs from 60 to 90. Turning the ring moves its transform and leaves
                // these angles as they are.
                EXPECT_FLOAT_EQ(shape.startAngle, 30.0f * static_cast<float>(i));
                EXPECT_FLOAT_EQ(shape.endAngle, 30.0f * static_cast<float>(i + 1));
                EXPECT_FLOAT_EQ(shape.innerRadius, profile.innerRadius);
                EXPECT_FLOAT_EQ(shape.outerRadius, profile.outerRadius);
                // Equal keys mean that the mesh drawn and the shape collided with come from the
                // same angles and radii, so what is seen is also what gets hit.
                EXPECT_EQ(Platform::Mesh::KeyOf(renderer->Shape()), Platform::Mesh::KeyOf(Platform::MeshShape(shape)));
                RingSmash* smash = segment->GetComponent<RingSmash>();
                EXPECT_EQ(smash != nullptr, isBreakable);
                if (smash != nullptr)
                {
                    // Each instance must point at its own ring. A link kept from another instance
                    // would make a smash destroy the wrong one.
                    EXPECT_EQ(smash->GetRing(), ring->GetComponent<Ring>());
                    // The two effects are named by template path, and a wrong path would show up
                    // only when a ring is smashed, so their existence is checked here.
                    EXPECT_TRUE(Platform::Templates::Exists(smash->GetRingShatterModel()));
                    EXPECT_TRUE(Platform::Templates::Exists(smash->GetGoodSmashModel()));
                }
            }
            // Removed before the next model is made, so that rings of different layouts don't pile
            // up at the same place.
            Platform::Engine::Get().Destroy(ring);
        }
    }

    Platform::SceneObject* finish = Platform::Templates::Instantiate(RingTemplates::FINISH_RING);
    ASSERT_NE(finish, nullptr);
    EXPECT_NE(finish->GetComponent<RingFinish>(), nullptr);
    ASSERT_EQ(finish->Children().size(), 1u);
    EXPECT_EQ(finish->Children()[0]->Tag(), Tags::TAG_RING_FINISH);
    EXPECT_NE(finish->Children()[0]->GetComponent<Platform::RingSegmentCollider>(), nullptr);
}

TEST_F(RingTest, BreakableArcStartsAtTheRingsZeroAngle)
{
    // A ray straight down through each segment of a size-8 ring (3 breakable), turned by 90
    // degrees: the breakable arc turns with the ring.
    Ring* ring = MakeRing(7, 0.0f, 90.0f);
    const float radius = 0.675f;
    for (int i = 0; i < RingTemplates::SEGMENT_COUNT; ++i)
    {
        // The ray goes through the middle of segment i: 90 for the ring's turn, 30 for each
        // segment before it and 15 for half a segment. Segments 0, 1 and 2 are met at 105, 135 and
        // 165 degrees, well away from the seams.
        float degrees = 90.0f + 30.0f * static_cast<float>(i) + 15.0f;
        float radians = glm::radians(degrees);
        glm::vec3 origin(std::cos(radians) * radius, 1.0f, -std::sin(radians) * radius);
        auto hits = Platform::Physics::RayCastAll(origin, glm::vec3(0.0f, -1.0f, 0.0f), 2.0f,
                                                  RingTemplates::SEGMENT_LAYER_MASK);
        // Exactly one hit shows both that there is no gap between the segments and that no two of
        // them overlap at this angle. No frame has run since the ring was made, so its start angle
        // must already be in force for the rays.
        ASSERT_EQ(hits.size(), 1u) << "segment " << i;
        EXPECT_EQ(hits[0].object->Tag(), i < 3 ? Tags::TAG_RING_SMASH : Tags::TAG_RING_SOLID) << "segment " << i;
        EXPECT_EQ(hits[0].object->Parent(), ring->Object());
    }
}

// ---- shattering ----

TEST_F(RingTest, SmashShattersOnceIntoShardsThatDestroyThemselves)
{
    Ring* ring = MakeRing(4, 2.0f, 0.0f);
    ring->Object()->GetTransform().SetPosition(glm::vec3(0.0f, -0.6f, 0.0f));
    std::vector<std::pair<Ring*, bool>> smashed;
    // The handler stores both arguments, so the test can check how often the event came, which
    // ring it named and whether points are awarded.
    GameEvents::RingSmashed.Subscribe([&](Ring* r, bool award) { smashed.emplace_back(r, award); });
    RingSmash* segment = ring->Object()->Children()[0]->GetComponent<RingSmash>();
    ASSERT_NE(segment, nullptr);

    // A call with false must leave no trace: no event, no smashed flag and a living ring. It runs
    // first, because after a real smash these checks could no longer tell the two apart.
    segment->DoSmash(false);
    EXPECT_TRUE(smashed.empty());
    EXPECT_FALSE(segment->IsSmashed());
    EXPECT_FALSE(ring->Object()->IsDestroyed());

    // The object is fetched while the ring is alive, so the check after the smash needs no access
    // through the ring component.
    Platform::SceneObject* ringObject = ring->Object();
    segment->DoSmash(true);
    // The second call stands for a ball that touches two segments or reports one contact twice. It
    // must raise no second event, which would count the ring twice, and spawn no second set of
    // shards.
    segment->DoSmash(true);
    ASSERT_EQ(smashed.size(), 1u);
    EXPECT_EQ(smashed[0].first, ring);
    EXPECT_TRUE(smashed[0].second);
    EXPECT_TRUE(ringObject->IsDestroyed());

    auto effects = Platform::Engine::Get().FindComponentsOfType<RingShard>();
    ASSERT_EQ(effects.size(), static_cast<size_t>(RingTemplates::SHARD_COUNT));
    // The shards' parent is the effect itself. It must have no parent of its own, because as a
    // child of the ring it would be destroyed together with it. Its height of -0.6 shows that it
    // appears where the ring was.
    Platform::SceneObject* effect = effects[0]->Object()->Parent();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Parent(), nullptr);
    EXPECT_NEAR(effect->GetTransform().Position().y, -0.6f, 1e-5f);
    EXPECT_NE(effect->GetComponent<Core::AutoKill>(), nullptr);
    EXPECT_NE(Platform::Engine::Get().FindObject("GoodSmash"), nullptr);

    // Pieces left of the column fly left, the others right, and all fly up.
    Frames(3);
    for (RingShard* shard : Platform::Engine::Get().FindComponentsOfType<RingShard>())
    {
        glm::vec3 velocity = shard->GetComponent<Platform::RigidBody>()->Velocity();
        float side = shard->Object()->GetTransform().LocalPosition().x;
        // The product is positive only if velocity and position have the same sign, which covers
        // both sides in one check. A shard's x keeps its sign as it flies outwards, so reading it
        // after three frames is still valid.
        EXPECT_GT(velocity.x * side, 0.0f);
        EXPECT_GT(shard->GetDirection().y, 0.0f);
    }

    // The extra 0.2 s lets the timed destruction finish after the lifetime has run out. The sound
    // object has to be gone by then as well, or each smash would leave one behind.
    Platform::Engine::Get().Advance(RingTemplates::SHATTER_LIFETIME + 0.2);
    EXPECT_TRUE(Platform::Engine::Get().FindComponentsOfType<RingShard>().empty());
    EXPECT_EQ(Platform::Engine::Get().FindObject("RingShatter"), nullptr);
    EXPECT_EQ(Platform::Engine::Get().FindObject("GoodSmash"), nullptr);
}

TEST_F(RingTest, EverySmashSoundPlaysAtARandomPitchInItsRange)
{
    std::vector<float> pitches;
    for (int i = 0; i < 24; ++i)
    {
        Ring* ring = MakeRing(0, 0.0f, 0.0f);
        ring->Object()->Children()[0]->GetComponent<RingSmash>()->DoSmash(true);
        Platform::SceneObject* sound = Platform::Engine::Get().FindObject("GoodSmash");
        ASSERT_NE(sound, nullptr);
        SmashSoundSource* source = sound->GetComponent<SmashSoundSource>();
        ASSERT_NE(source, nullptr);
        pitches.push_back(source->GetPitch());
        // Gone before the next smash, so the next sound object is the only one.
        Platform::Engine::Get().Destroy(sound);
        // The frame lets the destruction go through before FindObject looks up the same name in
        // the next round.
        Frames(1);
    }
    for (float pitch : pitches)
    {
        EXPECT_GE(pitch, RingSmash::SMASH_PITCH_MIN);
        EXPECT_LE(pitch, RingSmash::SMASH_PITCH_MAX);
    }
    const auto [low, high] = std::minmax_element(pitches.begin(), pitches.end());
    // The range is 0.6 wide. If the draws are uniform, the chance that 24 of them fall within a
    // third of it is below one in a billion, so a failure points to a pitch that is drawn once and
    // reused.
    EXPECT_GT(*high - *low, 0.2f) << "the pitch is drawn anew for every smash";
    // The range checks above compare with the constants themselves and would pass for other values
    // too, so the numbers are fixed here.
    EXPECT_FLOAT_EQ(RingSmash::SMASH_PITCH_MIN, 1.5f);
    EXPECT_FLOAT_EQ(RingSmash::SMASH_PITCH_MAX, 2.1f);
}

TEST_F(RingTest, ShardLaunchVariants)
{
    // The two constructor flags choose the variant: (true, true) leaves the object inactive as
    // soon as it is instantiated, while (false, true) leaves it active and pushed.
    Platform::Templates::Register("Test/HiddenShard", [](Platform::SceneObject& root) {
        root.AddComponent<Platform::RigidBody>();
        root.AddComponent<RingShard>(true, true);
    });
    Platform::Templates::Register("Test/PushedShard", [](Platform::SceneObject& root) {
        root.AddComponent<Platform::RigidBody>();
        root.AddComponent<RingShard>(false, true);
    });
    Platform::SceneObject* hidden = Platform::Templates::Instantiate("Test/HiddenShard");
    EXPECT_FALSE(hidden->ActiveSelf());

    Platform::SceneObject* holder = Platform::SceneObject::Create("Holder");
    Platform::SceneObject* pushed = Platform::Templates::Instantiate("Test/PushedShard", holder);
    EXPECT_TRUE(pushed->ActiveSelf());
    Frames(3);
    // At its parent's origin only the upward push acts.
    glm::vec3 velocity = pushed->GetComponent<Platform::RigidBody>()->Velocity();
    EXPECT_GT(velocity.y, 0.0f);
    EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
    Platform::Templates::Unregister("Test/HiddenShard");
    Platform::Templates::Unregister("Test/PushedShard");
}

// Tells a force from an impulse by size. As an impulse, the same numbers would give a mass of 2 a
// speed of 2 * 120 / 2 = 120 or more, against the 2.4 to 3 that a force reaches in one step of
// 0.02 s.
TEST_F(RingTest, AShardIsLaunchedByAForceForOnePhysicsStepNotAnImpulse)
{
    Platform::Templates::Register("Test/FloatingShard", [](Platform::SceneObject& root) {
        // Without gravity the launch is the sole source of speed, so the bounds can be tight and
        // the later steps must not change it. The mass of 2 shows that the push is divided by
        // mass.
        root.AddComponent<Platform::RigidBody>(2.0f)->SetUseGravity(false);
        root.AddComponent<RingShard>();
    });
    for (float side : {1.0f, -1.0f})
    {
        Platform::SceneObject* holder = Platform::SceneObject::Create("Holder");
        holder->GetTransform().SetPosition(glm::vec3(side, 0.0f, 0.0f));
        Platform::SceneObject* piece = Platform::Templates::Instantiate("Test/FloatingShard", holder);
        Frames(1, Platform::Time::DEFAULT_FIXED_DELTA); // exactly one physics step
        const glm::vec3 velocity = piece->GetComponent<Platform::RigidBody>()->Velocity();
        // (2, 2, 0) x [120, 150] for 0.02 s on a mass of 2: 2.4 to 3 units per second each way.
        const float step = static_cast<float>(Platform::Time::DEFAULT_FIXED_DELTA) / 2.0f;
        EXPECT_GE(velocity.y, 2.0f * RingShard::FORCE_MIN * step - 1e-3f) << side;
        EXPECT_LE(velocity.y, 2.0f * RingShard::FORCE_MAX * step + 1e-3f) << side;
        // Equal sizes in x and y show that one random strength scales the whole direction. Two
        // separate draws would differ by more than this tolerance.
        EXPECT_NEAR(velocity.x, side * velocity.y, 1e-4f) << side;
        EXPECT_NEAR(velocity.z, 0.0f, 1e-5f);
        // Applied once: the next steps keep that speed.
        Frames(3, Platform::Time::DEFAULT_FIXED_DELTA);
        EXPECT_NEAR(piece->GetComponent<Platform::RigidBody>()->Velocity().y, velocity.y, 1e-4f) << side;
    }
    Platform::Templates::Unregister("Test/FloatingShard");
}

// ---- contacts ----

class ContactRecorder : public Platform::Component
{
public:
    // Counts first touches and continued ones alike, so it keeps rising while a ball rests on
    // something, and a count that stands still means that contact has ended.
    int contacts = 0;
    bool smashOnContact = false;
    void OnCollisionStart(const Platform::Collision& c) override { Hit(c); }
    void OnCollisionContinue(const Platform::Collision& c) override { Hit(c); }

private:
    void Hit(const Platform::Collision& c)
    {
        ++contacts;
        if (smashOnContact)
        {
            // The collision names the object that was touched. Solid segments have no RingSmash
            // and are passed over.
            if (RingSmash* smash = c.object->GetComponent<RingSmash>())
            {
                // This destroys the ring from inside a physics callback, while contacts are still
                // being reported, which is the case that the last test is about.
                smash->DoSmash(true);
            }
        }
    }
};

// Puts a ball of radius 0.08 above the middle of segment 0, at 15 degrees and radius 0.675, which
// is x = 0.652 and z = -0.175. In the middle it can touch one segment alone, so a contact count
// isn't blurred by a neighbour. It fits a ring standing at angle 0.
ContactRecorder* DropBallOnSegmentZero()
{
    Platform::SceneObject* ball = Platform::SceneObject::Create("Ball");
    ball->GetTransform().SetPosition(glm::vec3(std::cos(glm::radians(15.0f)) * 0.675f, 0.2f,
                                               -std::sin(glm::radians(15.0f)) * 0.675f));
    ball->AddComponent<Platform::SphereCollider>(0.08f);
    ball->AddComponent<Platform::RigidBody>(1.0f);
    return ball->AddComponent<ContactRecorder>();
}

TEST_F(RingTest, DestroyedRingGivesNoMoreContacts)
{
    Ring* ring = MakeRing(0, 0.0f, 0.0f);
    ContactRecorder* ball = DropBallOnSegmentZero();
    Frames(30);
    ASSERT_GT(ball->contacts, 0) << "the ball should rest on the ring";

    Platform::Engine::Get().Destroy(ring->Object());
    // Read after Destroy with no frame in between, so any contact reported from here on would come
    // from a ring that is already gone.
    int before = ball->contacts;
    Frames(30);
    EXPECT_EQ(ball->contacts, before);
    EXPECT_LT(ball->Object()->GetTransform().Position().y, 0.0f) << "the ball falls through where the ring was";
}

TEST_F(RingTest, RingSmashedDuringContactStopsContactsAtOnce)
{
    Ring* ring = MakeRing(0, 0.0f, 0.0f);
    // Kept as a number because the ring is destroyed during the frames below and its pointer must
    // not be used after them.
    const int ringId = ring->Object()->Id();
    int events = 0;
    GameEvents::RingSmashed.Subscribe([&](Ring*, bool) { ++events; });
    ContactRecorder* ball = DropBallOnSegmentZero();
    ball->smashOnContact = true;
    Frames(30);
    EXPECT_EQ(events, 1);
    // One contact in total: neither the rest of the step in which the ring was smashed nor a later
    // step may report the destroyed segment again.
    EXPECT_EQ(ball->contacts, 1);
    EXPECT_EQ(Platform::Engine::Get().FindObjectById(ringId), nullptr);
}

} // namespace
