// Cost of the physics layer on a level-sized column: 40 rings of 12 segments, 0.3 apart,
// every segment re-posed each step as the rings turn, one ball. The world alone first, then
// the same column as scene objects driven by the loop.
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PhysicsWorld.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Platform;

namespace
{

constexpr int RINGS = 40;
constexpr int SEGMENTS = 12;
constexpr float SPACING = 0.3f;
constexpr float STEP = 0.02f;
constexpr float BALL_RADIUS = 0.12f;
constexpr float BALL_DISTANCE = 0.65f; // from the column's axis
constexpr float SMASH_SPEED = 5.0f;

struct Column
{
    PhysicsWorld world;
    std::vector<std::vector<ColliderId>> rings;
    ColliderId ball = NO_COLLIDER;
    int step = 0;

    Column()
    {
        for (int r = 0; r < RINGS; ++r)
        {
            std::vector<ColliderId> ring;
            for (int s = 0; s < SEGMENTS; ++s)
            {
                SectorSlabShape shape;
                shape.innerRadius = 0.3f;
                shape.outerRadius = 1.0f;
                shape.startAngle = 30.0f * s;
                shape.endAngle = 30.0f * (s + 1);
                shape.bottom = 0.0f;
                shape.top = 0.1f;
                ColliderDesc desc;
                desc.shape = shape;
                desc.pose.position = {0.0f, -SPACING * (r + 1), 0.0f};
                desc.layer = 1;
                desc.owner = r;
                ring.push_back(world.CreateCollider(desc));
            }
            rings.push_back(ring);
        }
        ColliderDesc ballDesc;
        ballDesc.shape = SphereShape{BALL_RADIUS};
        ballDesc.pose.position = {BALL_DISTANCE, 0.2f, 0.0f};
        ball = world.CreateBody(ballDesc, 1.0f);
    }

    // What the kernel does before each step: every segment takes its ring's new angle.
    void TurnRings()
    {
        ++step;
        for (int r = 0; r < RINGS; ++r)
        {
            const float spin = (r % 2 == 0 ? 1.0f : -1.0f) * 120.0f; // degrees per second
            const glm::quat rotation = glm::angleAxis(glm::radians(spin * STEP * step + 13.0f * r), glm::vec3(0.0f, 1.0f, 0.0f));
            for (ColliderId id : rings[r])
            {
                if (world.IsAlive(id))
                {
                    Pose pose = world.GetPose(id);
                    pose.rotation = rotation;
                    world.SetPose(id, pose);
                }
            }
        }
    }
};

// The ball smashes down through the column: each contact removes the touched ring, the way
// the game shatters it from its contact handler. Arg 1: the rings turn (all 480 segments are
// re-posed before each step, as the kernel does), arg 0: they stand still (the step alone).
void BM_StepSmashingThroughColumn(benchmark::State& state)
{
    const bool turning = state.range(0) != 0;
    auto column = std::make_unique<Column>();
    int64_t contacts = 0;
    for (auto _ : state)
    {
        if (turning)
        {
            column->TurnRings();
        }
        column->world.SetVelocity(column->ball, {0.0f, -SMASH_SPEED, 0.0f});
        column->world.Step(STEP);
        column->world.DeliverEvents([&](const PhysicsEvent& e) {
            ++contacts;
            const int ring = static_cast<int>(e.OtherOwner(column->ball));
            for (ColliderId id : column->rings[ring])
            {
                column->world.Remove(id);
            }
        });
        if (column->world.GetPose(column->ball).position.y < -SPACING * (RINGS + 2))
        {
            state.PauseTiming();
            column = std::make_unique<Column>();
            state.ResumeTiming();
        }
    }
    state.counters["contacts/step"] = benchmark::Counter(static_cast<double>(contacts) / state.iterations());
}
BENCHMARK(BM_StepSmashingThroughColumn)->Arg(0)->Arg(1);

// The ball bounces on the top ring (the idle state of a level). Same args.
void BM_StepBouncingOnColumn(benchmark::State& state)
{
    const bool turning = state.range(0) != 0;
    Column column;
    for (auto _ : state)
    {
        if (turning)
        {
            column.TurnRings();
        }
        column.world.Step(STEP);
        column.world.DeliverEvents([&](const PhysicsEvent& e) {
            if (e.IsEnter())
            {
                column.world.SetVelocity(column.ball, {0.0f, 3.0f, 0.0f});
            }
        });
    }
}
BENCHMARK(BM_StepBouncingOnColumn)->Arg(0)->Arg(1);

// The ball falls down the hole in the middle, touching nothing: the cost of culling.
void BM_StepBallInHole(benchmark::State& state)
{
    Column column;
    Pose pose = column.world.GetPose(column.ball);
    pose.position = {0.0f, 0.2f, 0.0f};
    column.world.SetPose(column.ball, pose);
    column.world.SetUseGravity(column.ball, false);
    column.world.SetVelocity(column.ball, {0.0f, -1.0f, 0.0f});
    for (auto _ : state)
    {
        column.world.Step(STEP);
        if (column.world.GetPose(column.ball).position.y < -SPACING * (RINGS + 2))
        {
            pose.position = {0.0f, 0.2f, 0.0f};
            column.world.SetPose(column.ball, pose);
        }
    }
}
BENCHMARK(BM_StepBallInHole);

// Re-posing the 480 segments alone (what the kernel pays before each step while rings turn).
void BM_PoseColumn(benchmark::State& state)
{
    Column column;
    for (auto _ : state)
    {
        column.TurnRings();
    }
}
BENCHMARK(BM_PoseColumn);

// The ball's scans: 1.0 down from above the top ring (a few rings), and down the whole column.
void BM_RayCast(benchmark::State& state)
{
    Column column;
    column.TurnRings();
    const float length = static_cast<float>(state.range(0)) / 10.0f;
    size_t hits = 0;
    for (auto _ : state)
    {
        const auto result = column.world.RayCastAll({BALL_DISTANCE, 0.2f, 0.0f}, {0.0f, -1.0f, 0.0f}, length, 1u << 1);
        hits = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RayCast)->Arg(10)->Arg(130);

// The scene: a ring object per ring that turns in its frame hook, 12 segment objects under it,
// a ball body that smashes down and shatters (destroys) every ring it touches.
class TurningRing : public Component
{
public:
    TurningRing(float spin, float start) : m_spin(spin), m_start(start) {}
    void OnFrame() override
    {
        if (turning)
        {
            const float angle = static_cast<float>(Time::TimeSinceStart()) * m_spin + m_start;
            Object()->GetTransform().SetRotation(glm::angleAxis(glm::radians(angle), glm::vec3(0.0f, 1.0f, 0.0f)));
        }
    }
    bool turning = true;

private:
    float m_spin;
    float m_start;
};

class SmashingBall : public Component
{
public:
    void OnCreate() override { m_body = GetComponent<RigidBody>(); }
    void OnFixedStep() override { m_body->SetVelocity({0.0f, -SMASH_SPEED, 0.0f}); }
    void OnCollisionStart(const Collision& collision) override
    {
        ++contacts;
        Engine::Get().Destroy(collision.object->Parent());
    }
    int64_t contacts = 0;

private:
    RigidBody* m_body = nullptr;
};

SceneObject* BuildSceneColumn(bool turning)
{
    Engine::Get().Reset();
    SceneObject* spawner = SceneObject::Create("spawner");
    for (int r = 0; r < RINGS; ++r)
    {
        SceneObject* ring = SceneObject::Create("ring", spawner);
        ring->GetTransform().SetLocalPosition({0.0f, -SPACING * (r + 1), 0.0f});
        ring->AddComponent<RigidBody>(1.0f, true);
        const float spin = (r % 2 == 0 ? 1.0f : -1.0f) * 120.0f;
        ring->AddComponent<TurningRing>(spin, 13.0f * r)->turning = turning;
        for (int s = 0; s < SEGMENTS; ++s)
        {
            SceneObject* segment = SceneObject::Create("segment", ring);
            segment->SetLayer(1);
            segment->SetTag(s % 4 == 0 ? "RingSolid" : "RingSmash");
            segment->AddComponent<RingSegmentCollider>(0.3f, 1.0f, 30.0f * s, 30.0f * (s + 1), 0.0f, 0.1f);
        }
    }
    SceneObject* ball = SceneObject::Create("ball", spawner);
    ball->GetTransform().SetLocalPosition({BALL_DISTANCE, 0.2f, 0.0f});
    ball->AddComponent<SphereCollider>(BALL_RADIUS);
    ball->AddComponent<RigidBody>(1.0f);
    ball->AddComponent<SmashingBall>();
    Time::SetFixedDeltaTime(STEP);
    Engine::Get().Step(0.0); // starts the components
    return ball;
}

// One Engine::Step of one physics step with the column above: posing the segment objects
// (arg 1: every ring turns each frame; arg 0: they stand still and nothing is re-posed), the
// step, the write-back and the contact hooks, plus the rest of the frame (the rings' frame hooks).
void BM_EngineStepSmashingThroughSceneColumn(benchmark::State& state)
{
    const bool turning = state.range(0) != 0;
    SceneObject* ball = BuildSceneColumn(turning);
    int64_t contacts = 0;
    int64_t steps = 0;
    for (auto _ : state)
    {
        Engine::Get().Step(STEP);
        ++steps;
        if (ball->GetTransform().Position().y < -SPACING * (RINGS + 2))
        {
            state.PauseTiming();
            contacts += ball->GetComponent<SmashingBall>()->contacts;
            ball = BuildSceneColumn(turning);
            state.ResumeTiming();
        }
    }
    contacts += ball->GetComponent<SmashingBall>()->contacts;
    state.counters["contacts/step"] = benchmark::Counter(static_cast<double>(contacts) / static_cast<double>(steps));
    Engine::Get().Reset();
}
BENCHMARK(BM_EngineStepSmashingThroughSceneColumn)->Arg(0)->Arg(1);

// The ball's scan through the scene facade (which first poses what moved): 1.0 down from above
// the top ring, as a press does, with the rings turning between scans.
void BM_SceneRayCast(benchmark::State& state)
{
    SceneObject* ball = BuildSceneColumn(true);
    size_t hits = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Engine::Get().Step(STEP);
        if (ball->GetTransform().Position().y < -SPACING * (RINGS + 2))
        {
            ball = BuildSceneColumn(true);
        }
        state.ResumeTiming();
        const auto result = Physics::RayCastAll(ball->GetTransform().Position(), {0.0f, -1.0f, 0.0f}, 1.0f, 1u << 1);
        hits += result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    Engine::Get().Reset();
}
BENCHMARK(BM_SceneRayCast);

} // namespace

BENCHMARK_MAIN();
