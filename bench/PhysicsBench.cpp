// Cost of the physics layer on a level-sized column: 40 rings of 12 segments, 0.3 apart,
// every segment re-posed each step as the rings turn, one ball.
#include "platform/PhysicsWorld.h"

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

} // namespace

BENCHMARK_MAIN();
