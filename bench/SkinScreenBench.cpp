// The ball skin screen with 40 skins: building it headless (the push and its first frame, in
// which it gathers the shop's balls and makes, configures and sizes every cell), beside the
// floors of the same screen with no skin and of making its 40 cells bare from their template;
// and one frame of scrolling its grid in the window, beside a frame of the screen at rest.
//
//   build/<dir>/bench/bench_SkinScreenBench
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<dir>/bench/bench_SkinScreenBench   (with the window)
//
// The backend client is frozen in a temporary data folder: nothing is sent anywhere.
#include "RatioReport.h"
#include "WindowBench.h"

#include "backend/AuthDetails.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"
#include "game/BallTemplates.h"
#include "game/ZorblitServerObjects.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/ProductManager.h"
#include "meta/ThemeTemplates.h"
#include "meta/ZorblitCustomiseScreen.h"
#include "meta/ZorblitThemeUtils.h"
#include "meta/objects/EconomyServerObjects.h"
#include "meta/objects/InventoryCategory.h"
#include "meta/objects/InventoryGroup.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GlRenderer.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Platform;
using Game = ZorblitScreenManager;

namespace
{

constexpr double FRAME = 1.0 / 60.0;
// Also the argument of the build benchmarks, which Google Benchmark appends to their names. The
// rows in main spell out "/40", so a change here has to be made there too.
constexpr int SKINS = 40;
// Ten entries, matching the index % 10 in BallProduct; an entry added or removed changes that
// divisor as well.
const char* const BALLS[] = {"ball_character", "ball_tangerine", "ball_bubblegum", "ball_ocean", "ball_bumblebee",
                             "ball_mint",      "ball_lava",      "ball_saturn",    "ball_gold",  "ball_midnight"};

// The packaged documents of one content file.
JsonList Documents(const std::string& file)
{
    // The path is fixed at build time by ZORBLIT_SOURCE_DIR, so the documents are read from the
    // source tree whatever the working directory is.
    std::ifstream in(std::string(ZORBLIT_SOURCE_DIR) + "/content/documents/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    bool ok = false;
    JsonValue decoded = JSON::JsonDecode(text.str(), ok);
    // Text that does not decode, or whose top level is not a list, gives an empty list, so callers
    // loop over nothing instead of handling an error.
    return ok && decoded.IsList() ? decoded.AsList() : JsonList();
}

// Makes the typed objects of one content file, in the file's order. The factory picks the class
// from each document's object_type, so the types have to be registered before this is called, as
// the Scene constructor does.
template <class T>
std::vector<std::shared_ptr<T>> Typed(const std::string& file)
{
    std::vector<std::shared_ptr<T>> typed;
    for (const JsonValue& source : Documents(file))
    {
        // A document for which the factory gives no T fails the cast and is left out of the
        // result.
        if (auto document = std::dynamic_pointer_cast<T>(Grovik::ServerObjectFactory::CreateInstanceFor(source["object_type"])))
        {
            document->ParseResponse(source, true);
            typed.push_back(document);
        }
    }
    return typed;
}

// A shop product of the balls category granting one ball.
JsonValue BallProduct(int index)
{
    // One id serves as object_id, code and client_id, and the index is also the shop order. Index
    // 12 gives "bench_ball_12" at order 12, granting BALLS[2], "ball_bubblegum". With 40 products
    // each ball is therefore granted by four of them, while the product ids stay distinct.
    const std::string id = "bench_ball_" + std::to_string(index);
    const std::string json = R"({"object_type": "product", "object_id": ")" + id +
                             R"(", "created_on": 1798329600000, "updated_on": 1798329600000, "deleted_on": 0, "code": ")" + id +
                             R"(", "client_id": ")" + id + R"(", "active": true, "show_in_shop": true, "category_id": "product_category_balls", "order": )" +
                             std::to_string(index) + R"(, "side_effects": [{"quantity": 1, "related_object_type": "inventory_item", "related_code": ")" +
                             BALLS[index % 10] + R"("}]})";
    bool ok = false;
    return JSON::JsonDecode(json, ok);
}

// A frozen client in a data folder of its own, the catalogue, the skins and `skins` ball
// products, a portrait canvas drawn through a main camera.
class Scene
{
public:
    // The order of the steps matters: preferences first, then the type and template registrations,
    // then the canvas, the catalogue and the products, and last the start screen, which is built
    // on all of them.
    explicit Scene(int skins)
    {
        Log::SetConsoleLevel(LogLevel::Error);
        // The process id keeps two benchmark processes running at once out of each other's data.
        // Scenes within one process reuse the same path in turn, since each one removes the folder
        // when it ends.
        m_folder = std::filesystem::temp_directory_path() / ("zorblit-skinbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        Preferences::OpenShared(m_folder);
        // Set directly after the preferences open, ahead of the managers and screens made below,
        // so that they start with requests already frozen.
        Preferences::Shared().SetInt(Grovik::AuthDetails::FREEZE_REQUESTS, 1);
        Engine::Get().Reset();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        // The same 540 by 960 as the window in SkinScreenFrames, so the headless and the drawn
        // screens are laid out for one size.
        ScreenInfo::SetPixelSize(540, 960);
        // Typed below creates its objects through these registrations; without them the inventory
        // files would yield no items, groups, categories or rarities.
        ZorblitServerObjects::RegisterFrameworkContentTypes();
        ZorblitServerObjects::RegisterGameTypes();
        EconomyServerObjects::RegisterTypes();
        RegisterBallTemplates();
        RegisterThemeTemplates();
        ZorblitCustomiseScreen::RegisterTemplates();
        Game::RegisterScreenTemplates();

        SceneObject* canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>();
        ScreenManager::Instance()->SetRootCanvas(canvas);
        SceneObject::CreateWith<Camera>("Main Camera")->SetMain(true);
        Templates::Instantiate(InventoryItemThemeManager::PREFAB_NAME);
        InventoryItemManager::Instance()->SetInventoryItems(Typed<GrovikObjects::InventoryItem>("inventory_items.json"),
                                                            Typed<GrovikObjects::InventoryGroup>("inventory_groups.json"),
                                                            Typed<GrovikObjects::InventoryCategory>("inventory_categories.json"),
                                                            Typed<GrovikObjects::ItemRarity>("item_rarities.json"));
        // The products are put in the form of a server response: "hits" maps each id to its
        // product, and "order" lists the ids in sequence. With no skins both stay empty.
        JsonTable hits;
        JsonList order;
        for (int i = 0; i < skins; ++i)
        {
            JsonValue product = BallProduct(i);
            const std::string id = product.AsTable().Get("object_id").AsString();
            hits.Set(id, product);
            order.emplace_back(id);
        }
        JsonTable helpers;
        for (const JsonValue& category : Documents("product_categories.json"))
        {
            // Keyed by object_id, the id by which a ball product names its category in
            // category_id.
            helpers.Set(category.AsTable().Get("object_id").AsString(), category);
        }
        JsonTable resources{{"hits", JsonValue(std::move(hits))},
                            {"order", JsonValue(std::move(order))},
                            {"helper_objects", JsonValue(std::move(helpers))}};
        // The response is handed straight to the success handler, so the products arrive without a
        // request being made.
        ProductManager::Instance()->GetProductsSuccess(
            std::make_shared<Grovik::ResponseObjectHandler>(resources, Grovik::Server::Instance()->GetServerCachePointer()));
        // Called for its effect alone: the first use creates the instance, here during set-up and
        // not inside a timed loop.
        ZorblitThemeUtils::Instance();
        // Stays at the bottom of the stack, so the skin screen is pushed over it and popping that
        // screen returns to it.
        Game::PushScreen(Game::START_SCREEN, false);
        Engine::Get().Step(FRAME);
    }
    ~Scene()
    {
        // The scene is torn down while the preferences are still open, and the folder is deleted
        // only after they are closed. The error_code overload keeps a failed deletion from
        // throwing out of the destructor.
        Engine::Get().Reset();
        Preferences::CloseShared();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Advances the engine by fixed steps of a sixtieth of a second, not by real time: 20 frames
    // are a third of a second to the game, however long they take to run.
    static void Settle(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Engine::Get().Step(FRAME);
        }
    }

private:
    std::filesystem::path m_folder;
};

// The push of the screen and the frame in which it opens; the pop is not timed.
void BM_BuildSkinScreen(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    size_t cells = 0;
    for (auto _ : state)
    {
        // The cast gives null when the push returns no screen or one of another class; the cells
        // counter then reads 0, which shows that the time is not that of a built screen.
        auto* screen = dynamic_cast<ZorblitCustomiseScreen*>(Game::PushScreen(Game::CUSTOMISATION_SCREEN, false));
        Engine::Get().Step(FRAME);
        state.PauseTiming();
        // Read before the pop, after which the screen may no longer exist. The counter reports the
        // last iteration's value.
        cells = screen != nullptr ? screen->GetCells().size() : 0;
        Game::PopScreen();
        // Lets the popped screen go before the next push, so that one iteration's teardown does
        // not fall into the next one's time.
        Scene::Settle(20);
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(cells);
}
// Registers "BM_BuildSkinScreen/0" and "BM_BuildSkinScreen/40", the two names main compares.
BENCHMARK(BM_BuildSkinScreen)->Arg(0)->Arg(SKINS)->Unit(benchmark::kMillisecond);

// The floor: as many cells made from the cell template under a grid and laid out, without the
// screen's gathering and states.
void BM_MakeCellsBare(benchmark::State& state)
{
    // No products are needed, since the cells come straight from their template; the rest of the
    // set-up matches the build benchmark's.
    Scene scene(0);
    SceneObject* canvas = ScreenManager::Instance()->GetCanvas();
    for (auto _ : state)
    {
        SceneObject* grid = SceneObject::Create("Grid", canvas);
        grid->AddComponent<GridLayoutGroup>()->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
        for (int i = 0; i < state.range(0); ++i)
        {
            Templates::Instantiate(ZorblitCustomiseScreen::CELL_PREFAB, grid);
        }
        // Inside the timed part, so the grid's layout is counted here just as the first frame is
        // for the real screen.
        Engine::Get().Step(FRAME);
        state.PauseTiming();
        // The grid takes its cells with it, and the frames after it run untimed, so each iteration
        // starts without the previous cells.
        SceneObject::Destroy(grid);
        Scene::Settle(2);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeCellsBare)->Arg(SKINS)->Unit(benchmark::kMillisecond);

// One frame in the window with the grid moved (scrolling) or left alone (at rest).
void SkinScreenFrames(benchmark::State& state, bool scrolling)
{
    if (!Window::DisplayAvailable())
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    WindowOptions options;
    options.width = 540;
    options.height = 960;
    options.title = "Zorblit skin screen benchmark";
    // Declared before the scene and so destroyed after it: the scene's objects are gone before the
    // window bench is.
    WindowBench bench(state, options);
    if (!bench.Open())
    {
        return;
    }
    Scene scene(SKINS);
    auto* screen = dynamic_cast<ZorblitCustomiseScreen*>(Game::PushScreen(Game::CUSTOMISATION_SCREEN, false));
    // Two thirds of a second of game time before the loop, so that the screen's opening is not
    // measured as scrolling or rest.
    Scene::Settle(40);
    // The scroll view is found upwards from the grid, as one of its ancestors, and stays null when
    // the screen was not pushed.
    ScrollView* scroll = screen != nullptr ? screen->GetParts().grid->Object()->GetComponentInParent<ScrollView>() : nullptr;
    int frame = 0;
    for (auto _ : state)
    {
        if (scrolling && scroll != nullptr)
        {
            // Down the grid and back, a little every frame.
            const float t = static_cast<float>(frame++ % 120) / 60.0f;
            // A triangle wave over 120 frames: frame 0 gives 1, frame 30 gives 0.5, frame 60 gives
            // 0, frame 90 gives 0.5 again, and frame 120 starts over at 1. The position never
            // jumps, not even at the wrap.
            scroll->SetVerticalNormalizedPosition(t <= 1.0f ? 1.0f - t : t - 1.0f);
        }
        bench.Frame();
    }
    // Taken from the last frame alone, not averaged over the run.
    state.counters["draw_calls"] = bench.Gl().LastFrameDrawCalls();
}

void BM_ScrollSkinScreenFrame(benchmark::State& state)
{
    SkinScreenFrames(state, true);
}
BENCHMARK(BM_ScrollSkinScreenFrame)->Unit(benchmark::kMillisecond);

void BM_SkinScreenFrameAtRest(benchmark::State& state)
{
    SkinScreenFrames(state, false);
}
BENCHMARK(BM_SkinScreenFrameAtRest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Each ratio row names the measured benchmark first and its floor second; the names have to
    // match the registered ones exactly, arguments included.
    return RatioReport::Run(argc, argv,
                            {{"40 skins vs the empty screen (build)", "BM_BuildSkinScreen/40", "BM_BuildSkinScreen/0", 1.0, "report"},
                             {"40 skins vs making their cells bare (build)", "BM_BuildSkinScreen/40", "BM_MakeCellsBare/40", 1.0, "report"},
                             {"scrolling frame vs frame at rest (window)", "BM_ScrollSkinScreenFrame", "BM_SkinScreenFrameAtRest", 1.0, "<= 1.5"}},
                            {{"build with 40 skins (ms)", "BM_BuildSkinScreen/40", "report"},
                             {"scrolling frame in the window (ms)", "BM_ScrollSkinScreenFrame", "report"}});
}
