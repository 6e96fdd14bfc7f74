// Building the meshes of the game's shapes, drawing levels of 10, 40 and 200 rings in the window
// beside an empty frame, and rendering the share card into its off-screen target (headless in
// software, and in the window). The window benchmarks need a display: run it as
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_RenderBench
// to measure Mesa's software renderer (levels in the game's 540 x 960 window, the UI at
// 1280 x 720). Frame times are wall time: that renderer draws on threads of its own.
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GlRenderer.h"
#include "platform/Mesh.h"
#include "platform/MeshRenderer.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Window.h"

#include "UiFixture.h"
#include "WindowBench.h"

#include "game/Ring.h"
#include "game/RingTemplates.h"
#include "services/PopupShareMoment.h"
#include "services/RenderTextureRig.h"
#include "services/ShareCell.h"
#include "ui/ScreenManager.h"

#include "platform/Assets.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/ui/ScreenInfo.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace Platform;

namespace
{

void BM_BuildRingSegmentMesh(benchmark::State& state)
{
    const SectorSlabShape shape{0.35f, 1.2f, 0.0f, static_cast<float>(state.range(0)), -0.08f, 0.08f};
    for (auto _ : state)
    {
        Mesh mesh = Mesh::Build(shape);
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(BM_BuildRingSegmentMesh)->Arg(30)->Arg(360);

void BM_BuildSphereMesh(benchmark::State& state)
{
    for (auto _ : state)
    {
        Mesh mesh = Mesh::Build(SphereShape{0.2f});
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(BM_BuildSphereMesh);

// A level as the game builds it under one root: `rings` of the game's ring templates 0.3 apart
// (every hoop size in turn, each turned a little more), the finish ring, the pole, the ball,
// shards of a broken ring and a few fading splats, seen by a perspective camera from above
// the top.
SceneObject* BuildLevel(int rings)
{
    RegisterRingTemplates();
    Camera* camera = SceneObject::CreateWith<Camera>("Main Camera");
    camera->SetMain(true);
    camera->SetBackgroundColor({0.18f, 1.0f, 0.96f, 1.0f});
    camera->Object()->GetTransform().SetPosition({0.0f, 2.5f, -5.0f});
    camera->Object()->GetTransform().SetRotation(glm::angleAxis(glm::radians(25.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    SceneObject* level = SceneObject::Create("Level");
    for (int ring = 0; ring < rings; ++ring)
    {
        SceneObject* object =
            Templates::Instantiate(RingTemplates::RingPath(0, ring % RingTemplates::MODEL_COUNT), level);
        object->GetTransform().SetLocalPosition({0.0f, -0.3f * static_cast<float>(ring + 1), 0.0f});
        object->GetComponent<Ring>()->SetStartRotation(9.0f * static_cast<float>(ring));
    }
    Templates::Instantiate(RingTemplates::FINISH_RING, level)
        ->GetTransform()
        .SetLocalPosition({0.0f, -0.3f * static_cast<float>(rings + 1), 0.0f});
    auto* pole = SceneObject::Create("Pole", level)->AddComponent<MeshRenderer>(CylinderShape{0.3f, 0.3f * static_cast<float>(rings + 2)});
    pole->Object()->GetTransform().SetLocalPosition({0.0f, -0.15f * static_cast<float>(rings + 2), 0.0f});
    pole->GetMaterial().SetColor({1.0f, 0.93f, 0.0f, 1.0f});
    auto* ball = SceneObject::Create("Ball", level)->AddComponent<MeshRenderer>(SphereShape{0.2f});
    ball->Object()->GetTransform().SetPosition({0.0f, 0.3f, -0.8f});
    for (int i = 0; i < 30; ++i)
    {
        auto* shard = SceneObject::Create("Shard", level)->AddComponent<MeshRenderer>(BoxShape{{0.06f, 0.03f, 0.1f}});
        shard->Object()->GetTransform().SetPosition({-1.5f + 0.1f * i, 0.2f + 0.02f * i, -0.5f});
    }
    for (int i = 0; i < 3; ++i)
    {
        auto* splat = SceneObject::Create("Splat", level)->AddComponent<MeshRenderer>(QuadShape{{0.25f, 0.25f}});
        splat->GetMaterial().SetColor({0.9f, 0.2f, 0.4f, 0.6f});
        splat->Object()->GetTransform().SetPosition({0.3f * i, -0.19f, -0.8f});
    }
    return level;
}

// Frames with something shown and without it, in turns, as the benchmark's iterations: the
// counters <shown> and <floor> (ms a frame), <ratio> (their quotient) and the shown frames'
// draw calls.
void FramesInTurns(benchmark::State& state, WindowBench& bench, const std::function<void(bool)>& show,
                   const char* shown, const char* floor, const char* ratio)
{
    int drawCalls = 0;
    double shownSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state)
    {
        show(true);
        shownSeconds += bench.TimedFrame();
        drawCalls = bench.Gl().LastFrameDrawCalls();
        show(false);
        floorSeconds += bench.TimedFrame();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = drawCalls;
    state.counters[shown] = iterations > 0 ? 1000.0 * shownSeconds / iterations : 0.0;
    state.counters[floor] = iterations > 0 ? 1000.0 * floorSeconds / iterations : 0.0;
    state.counters[ratio] = floorSeconds > 0.0 ? shownSeconds / floorSeconds : 0.0;
}

// A level of state.range(0) rings in the game's upright window, each frame beside an empty
// one (the same window and camera, the level inactive): draw calls, and the frame time over
// the empty frame's.
void BM_DrawLevelFrame(benchmark::State& state)
{
    if (!Window::DisplayAvailable())
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    WindowOptions options;
    options.width = 540;
    options.height = 960;
    options.title = "Zorblit level benchmark";
    WindowBench bench(state, options);
    if (!bench.Open())
    {
        return;
    }
    SceneObject* level = BuildLevel(static_cast<int>(state.range(0)));
    bench.Frame();
    FramesInTurns(state, bench, [&](bool shown) { level->SetActive(shown); }, "level_ms", "empty_ms", "level_over_empty");
    state.counters["meshes"] = static_cast<double>(bench.Gl().CachedMeshCount());
}
BENCHMARK(BM_DrawLevelFrame)->Arg(10)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The UI benchmark's 200 elements over a camera's background at 1280 x 720, against the same
// frame with the canvas disabled (the floor: clearing and showing the screen).
void BM_DrawUiFrame(benchmark::State& state)
{
    WindowOptions options;
    options.title = "Zorblit UI benchmark";
    WindowBench bench(state, options);
    if (!bench.Open())
    {
        return;
    }
    SceneObject::CreateWith<Camera>("Main Camera")->SetBackgroundColor({0.1f, 0.1f, 0.15f, 1.0f});
    UiBench::Build();
    Canvas* canvas = Engine::Get().FindComponentOfType<Canvas>();
    bench.Frame();
    FramesInTurns(state, bench, [&](bool shown) { canvas->SetEnabled(shown); }, "ui_frame_ms", "floor_frame_ms", "ui_over_floor");
}
BENCHMARK(BM_DrawUiFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The share card's picture area (440 x 740) rendered through the render rig, against the floor
// of the same target cleared by the same camera with the card hidden.
void RenderShareCard(benchmark::State& state)
{
    Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
    ScreenInfo::SetPixelSize(750, 1334);
    SceneObject* root = SceneObject::Create("RootCanvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    ScreenManager::Instance()->SetRootCanvas(root);
    PopupShareMoment::RegisterTemplates();
    auto picture = std::make_shared<Texture2D>(64, 64);
    picture->Fill({200, 60, 200, 255});
    PopupShareMoment::SetScreenShot(picture);
    PopupShareMoment::SetCharacterImageAndName(picture, "Zorb");
    PopupShareMoment* popup = PopupShareMoment::ShowPopup(98765, "");
    RectTransform* area = popup->Cells().at(0)->PartOfCellToBeRendered();
    SceneObject* rigObject = Templates::Instantiate(RenderTextureRig::PREFAB_NAME);
    RenderTextureRig* rig = rigObject->GetComponent<RenderTextureRig>();
    rig->Init(*area->Object(), static_cast<int>(area->Rect().width), static_cast<int>(area->Rect().height));
    Engine::Get().Step(1.0 / 60.0);
    SceneObject* copy = rig->Copy();
    double cardSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state)
    {
        copy->SetActive(true);
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rig->Render());
        cardSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        copy->SetActive(false);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rig->Render());
        floorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["card_ms"] = iterations > 0 ? 1000.0 * cardSeconds / iterations : 0.0;
    state.counters["floor_ms"] = iterations > 0 ? 1000.0 * floorSeconds / iterations : 0.0;
    state.counters["card_over_floor"] = floorSeconds > 0.0 ? cardSeconds / floorSeconds : 0.0;
    PopupShareMoment::SetScreenShot(nullptr);
    PopupShareMoment::SetCharacterImageAndName(nullptr, "");
}

void BM_RenderShareCardHeadless(benchmark::State& state)
{
    Renderer::SetCurrent(nullptr);
    Engine::Get().Reset();
    RenderShareCard(state);
    Engine::Get().Reset();
}
BENCHMARK(BM_RenderShareCardHeadless)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RenderShareCardInWindow(benchmark::State& state)
{
    WindowOptions options;
    options.vsync = false;
    options.title = "Zorblit share card benchmark";
    std::string error;
    std::unique_ptr<Window> window = Window::Open(options, error);
    if (!window)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    Renderer::SetCurrent(std::make_unique<GlRenderer>(&Window::GetProcAddress));
    Engine::Get().Reset();
    RenderShareCard(state);
    Engine::Get().Reset();
    Renderer::SetCurrent(nullptr);
}
BENCHMARK(BM_RenderShareCardInWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
