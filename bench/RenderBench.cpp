// Building the meshes of the game's shapes, drawing a level-sized scene in the window, and
// rendering the share card into its off-screen target (headless in software, and in the window).
// The window benchmarks need a display: run it as
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_RenderBench
// to measure Mesa's software renderer at 1280 x 720.
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GlRenderer.h"
#include "platform/Mesh.h"
#include "platform/MeshRenderer.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Window.h"

#include "UiFixture.h"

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

// A level as the game builds it: 40 rings of 12 segments 0.3 apart, the pole, the ball,
// shards of a broken ring and a few splats, seen by a perspective camera from above the top.
void BuildLevel()
{
    Camera* camera = SceneObject::CreateWith<Camera>("Main Camera");
    camera->SetMain(true);
    camera->SetBackgroundColor({0.18f, 1.0f, 0.96f, 1.0f});
    camera->Object()->GetTransform().SetPosition({0.0f, 2.5f, -5.0f});
    camera->Object()->GetTransform().SetRotation(glm::angleAxis(glm::radians(25.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    for (int ring = 0; ring < 40; ++ring)
    {
        SceneObject* object = SceneObject::Create("Ring");
        object->GetTransform().SetLocalPosition({0.0f, -0.3f * static_cast<float>(ring + 1), 0.0f});
        object->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(9.0f * ring), glm::vec3(0.0f, 1.0f, 0.0f)));
        for (int segment = 0; segment < 12; ++segment)
        {
            const float start = 30.0f * static_cast<float>(segment);
            SceneObject* part = SceneObject::Create("Segment", object);
            auto* renderer = part->AddComponent<MeshRenderer>(SectorSlabShape{0.35f, 1.2f, start, start + 30.0f, -0.08f, 0.08f});
            renderer->GetMaterial().SetColor(segment < 10 ? glm::vec4(0.37f, 0.16f, 0.92f, 1.0f) : glm::vec4(1.0f, 0.36f, 0.0f, 1.0f));
            renderer->GetMaterial().SetColor(Material::TOP_COLOR, renderer->GetMaterial().Color() * glm::vec4(0.85f, 0.85f, 0.85f, 1.0f));
        }
    }
    auto* pole = SceneObject::Create("Pole")->AddComponent<MeshRenderer>(CylinderShape{0.3f, 30.0f});
    pole->GetMaterial().SetColor({1.0f, 0.93f, 0.0f, 1.0f});
    auto* ball = SceneObject::Create("Ball")->AddComponent<MeshRenderer>(SphereShape{0.2f});
    ball->Object()->GetTransform().SetPosition({0.0f, 0.3f, -0.8f});
    for (int i = 0; i < 30; ++i)
    {
        auto* shard = SceneObject::Create("Shard")->AddComponent<MeshRenderer>(BoxShape{{0.06f, 0.03f, 0.1f}});
        shard->Object()->GetTransform().SetPosition({-1.5f + 0.1f * i, 0.2f + 0.02f * i, -0.5f});
    }
    for (int i = 0; i < 3; ++i)
    {
        auto* splat = SceneObject::Create("Splat")->AddComponent<MeshRenderer>(QuadShape{{0.25f, 0.25f}});
        splat->GetMaterial().SetColor({0.9f, 0.2f, 0.4f, 0.6f});
        splat->Object()->GetTransform().SetPosition({0.3f * i, -0.21f, -0.8f});
    }
}

void BM_DrawLevelFrame(benchmark::State& state)
{
    if (!Window::DisplayAvailable())
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    WindowOptions options;
    options.vsync = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(options, error);
    if (!window)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    auto owned = std::make_unique<GlRenderer>(&Window::GetProcAddress);
    GlRenderer* renderer = owned.get();
    Renderer::SetCurrent(std::move(owned));
    Engine::Get().Reset();
    BuildLevel();
    Engine::Get().Step(1.0 / 60.0);
    for (auto _ : state)
    {
        window->PumpEvents();
        Engine::Get().Step(1.0 / 60.0);
        renderer->Finish();
        window->Present();
    }
    state.counters["draw_calls"] = renderer->LastFrameDrawCalls();
    state.counters["meshes"] = static_cast<double>(renderer->CachedMeshCount());
    Engine::Get().Reset();
    Renderer::SetCurrent(nullptr);
}
BENCHMARK(BM_DrawLevelFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The UI benchmark's 200 elements over a camera's background at 1280 x 720, against the same
// frame with the canvas disabled (the floor: clearing and showing the screen).
void BM_DrawUiFrame(benchmark::State& state)
{
    WindowOptions options;
    options.width = 1280;
    options.height = 720;
    options.vsync = false;
    options.title = "Zorblit UI benchmark";
    std::string error;
    std::unique_ptr<Window> window = Window::Open(options, error);
    if (!window)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    auto owned = std::make_unique<GlRenderer>(&Window::GetProcAddress);
    GlRenderer* renderer = owned.get();
    Renderer::SetCurrent(std::move(owned));
    Engine::Get().Reset();
    SceneObject::CreateWith<Camera>("Main Camera")->SetBackgroundColor({0.1f, 0.1f, 0.15f, 1.0f});
    UiBench::Build();
    Canvas* canvas = Engine::Get().FindComponentOfType<Canvas>();
    const auto frame = [&] {
        window->PumpEvents();
        Engine::Get().Step(1.0 / 60.0);
        renderer->Finish();
        window->Present();
    };
    frame();
    int drawCalls = 0;
    double uiSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state)
    {
        canvas->SetEnabled(true);
        auto start = std::chrono::steady_clock::now();
        frame();
        uiSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drawCalls = renderer->LastFrameDrawCalls();
        canvas->SetEnabled(false);
        start = std::chrono::steady_clock::now();
        frame();
        floorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = drawCalls;
    state.counters["ui_frame_ms"] = iterations > 0 ? 1000.0 * uiSeconds / iterations : 0.0;
    state.counters["floor_frame_ms"] = iterations > 0 ? 1000.0 * floorSeconds / iterations : 0.0;
    state.counters["ui_over_floor"] = floorSeconds > 0.0 ? uiSeconds / floorSeconds : 0.0;
    Engine::Get().Reset();
    Renderer::SetCurrent(nullptr);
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
