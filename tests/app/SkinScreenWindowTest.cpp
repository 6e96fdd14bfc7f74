#include "app/SuiteWindow.h"
#include "game/LevelContentFixture.h"

#include "game/ZorblitBootstrap.h"
#include "meta/CustomiseScreen3DModel.h"
#include "meta/ZorblitCustomiseScreen.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScreenInfo.h"

#include <cstdlib>
#include <memory>
#include <string>

using namespace Platform;

namespace
{

// The game's first scene in a portrait window with the skin screen pushed over the start
// screen: the grid and the spinning preview ball in its skin's colour.
class SkinScreenWindowTest : public LevelContentFixture
{
protected:
    SkinScreenWindowTest() : LevelContentFixture("zorblit-skin-window") {}

    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 960;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit skin screen window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        if (!Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Font::ResetDefault();
    }
    void TearDown() override
    {
        LevelContentFixture::TearDown();
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            Templates::Unregister(path);
        }
        ScreenInfo::ResetForTesting();
        Font::ResetDefault();
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    static bool Near(const Color32& pixel, const Color32& want, int tolerance)
    {
        return std::abs(pixel.r - want.r) <= tolerance && std::abs(pixel.g - want.g) <= tolerance &&
               std::abs(pixel.b - want.b) <= tolerance;
    }
};

} // namespace

TEST_F(SkinScreenWindowTest, TheSkinScreenShowsTheGridAndTheBallAndGivesTheCameraBack)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    RefuseConsentQuestion();
    Frames(30);
    Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    const bool orthographic = camera->Orthographic();

    auto* screen = dynamic_cast<ZorblitCustomiseScreen*>(ZorblitScreenManager::PushScreen(ZorblitScreenManager::CUSTOMISATION_SCREEN, false));
    ASSERT_NE(screen, nullptr);
    Frames(40);
    ASSERT_EQ(screen->GetCells().size(), 10u);
    const std::unique_ptr<Texture2D> image = SuiteWindow::Shot("skin_screen_window");
    ASSERT_NE(image, nullptr);

    // The preview: the classic ball (nearly white) fills the middle of the preview plate.
    CustomiseScreen3DModel* model = screen->GetParts().model;
    ASSERT_NE(model->GetCurrentModel(), nullptr);
    ASSERT_FALSE(Canvas::RootCanvases().empty());
    const Canvas* canvas = Canvas::RootCanvases().front();
    ASSERT_EQ(canvas->GetRenderMode(), Canvas::RenderMode::ScreenSpaceCamera) << "drawn through the main camera";
    const glm::vec2 centre = canvas->WorldToScreen(model->GetCurrentModel()->GetTransform().Position());
    const Color32 ball = Color32::FromColor(glm::vec4(0.96f, 0.96f, 0.96f, 1.0f));
    int white = 0;
    for (int dy = -20; dy <= 20; dy += 4)
    {
        for (int dx = -20; dx <= 20; dx += 4)
        {
            white += Near(image->GetPixel(static_cast<int>(centre.x) + dx, static_cast<int>(centre.y) + dy), ball, 60) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 60) << "the ball's colour around " << centre.x << "," << centre.y;

    ZorblitScreenManager::PopScreen();
    Frames(30);
    EXPECT_EQ(camera->Orthographic(), orthographic);
    for (const Canvas* root : Canvas::RootCanvases())
    {
        EXPECT_EQ(root->GetRenderMode(), Canvas::RenderMode::ScreenSpaceOverlay);
    }
    SuiteWindow::Shot("skin_screen_window_after");
}
