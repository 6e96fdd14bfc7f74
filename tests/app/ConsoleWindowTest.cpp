// The developer consoles in the window: the log console drawn by the window's GUI over the UI,
// opened and driven by mouse clicks that the game underneath never gets.
#if ZORBLIT_WINDOW_GUI

#include "app/SuiteWindow.h"

#include "support/KernelFixture.h"

#include "core/debugging/IMGUIDebug.h"

#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/GuiOverlay.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/WindowGui.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <SDL.h>

#include <cstdlib>

using namespace Platform;
using Core::Debugging::IMGUIDebug;

namespace
{

const glm::vec4 BACKDROP{0.1f, 0.1f, 0.15f, 1.0f};
const glm::vec4 GREEN{0.1f, 0.8f, 0.2f, 1.0f};
const glm::vec4 RED{0.9f, 0.1f, 0.1f, 1.0f};

class ConsoleWindowTest : public KernelFixture
{
protected:
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 480;

    static void SetUpTestSuite()
    {
        SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit console window test");
        if (SuiteWindow::Get() == nullptr)
        {
            return;
        }
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        std::unique_ptr<WindowGui> gui = WindowGui::Create(DefaultWindowGuiDef(), s_error);
        if (!gui)
        {
            return;
        }
        s_overlay = std::make_unique<GuiOverlay>(std::move(gui));
        SuiteWindow::Get()->SetInputFilter(s_overlay.get());
        SuiteWindow::Renderer()->SetOverlay([](int width, int height) { s_overlay->RunPass(1.0f / 60.0f, width, height); });
    }
    static void TearDownTestSuite()
    {
        if (s_overlay)
        {
            SuiteWindow::Get()->SetInputFilter(nullptr);
            SuiteWindow::Renderer()->SetOverlay({});
            s_overlay.reset();
        }
        SuiteWindow::Close();
    }

    void SetUp() override
    {
        KernelFixture::SetUp();
        if (!Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        ASSERT_TRUE(s_overlay) << s_error;
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Font::ResetDefault();
        EventSystem::ResetForTesting();
        SuiteWindow::Get()->PumpEvents();
    }
    void TearDown() override
    {
        KernelFixture::TearDown();
        Font::ResetDefault();
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // A click of the mouse at window coordinates (y runs down): a frame after each half, or
    // both halves within one frame (a quick click).
    void Click(int x, int y, bool quick = false)
    {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
        {
            SDL_Event event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
            SDL_PushEvent(&event);
            if (!quick)
            {
                SuiteWindow::Get()->PumpEvents();
                Frames(1);
            }
        }
        SuiteWindow::Get()->PumpEvents();
        Frames(2);
    }

    static bool Near(Color32 got, const glm::vec4& color)
    {
        const Color32 want = Color32::FromColor(glm::vec4(glm::vec3(color), 1.0f));
        return std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2;
    }
    // Pixels of the picture at window coordinates (y runs down).
    static Color32 At(const Texture2D& shot, int x, int y) { return shot.GetPixel(x, HEIGHT - 1 - y); }
    // Near-white pixels (written text) in a band of window rows.
    static int TextPixels(const Texture2D& shot, int top, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
        {
            for (int x = 0; x < WIDTH; ++x)
            {
                const Color32 p = At(shot, x, y);
                count += p.r > 200 && p.g > 200 && p.b > 200;
            }
        }
        return count;
    }

    static inline std::unique_ptr<GuiOverlay> s_overlay;
    static inline std::string s_error;
};

} // namespace

TEST_F(ConsoleWindowTest, TheConsoleButtonOpensTheLogOverTheGameWhichNeverGetsItsClicks)
{
    SceneObject::CreateWith<Camera>("Main Camera")->SetBackgroundColor(BACKDROP);
    SceneObject* root = SceneObject::CreateWith<Canvas>("Canvas")->Object();
    RectTransform* backdrop = RectTransform::Create("Backdrop", root);
    backdrop->Stretch();
    backdrop->Object()->AddComponent<Image>(GREEN)->SetRaycastTarget(false);
    // The game's own button in the top right corner, under the console's button.
    RectTransform* corner = RectTransform::Create("Corner", root);
    corner->SetAnchors({1.0f, 1.0f}, {1.0f, 1.0f});
    corner->SetSizeDelta({120.0f, 80.0f});
    corner->SetAnchoredPosition({-60.0f, -40.0f});
    corner->Object()->AddComponent<Image>(RED);
    int gameClicks = 0;
    corner->Object()->AddComponent<Platform::Button>()->OnClick().AddListener([&] { ++gameClicks; });
    auto* console = SceneObject::CreateWith<IMGUIDebug>("IMGUIDebug");
    Time::SetTimeScale(0.5f);
    Frames(2);
    Log::Info("first console line");
    Log::Warning("second console line");

    std::unique_ptr<Texture2D> shot = SuiteWindow::Shot("console_window_closed");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(Near(At(*shot, WIDTH / 2, HEIGHT / 2), GREEN)) << "the UI shows where the GUI draws nothing";
    EXPECT_TRUE(Near(At(*shot, 560, 60), RED)) << "the game's button beside the console's";
    const Color32 toggle = At(*shot, WIDTH - 12, 10);
    EXPECT_FALSE(Near(toggle, RED)) << "the console's button is drawn over the game's";
    EXPECT_GT(toggle.b, 60) << "the GUI's blue button over red";

    // The game's button, clicked beside the console's, takes the click.
    Click(560, 60);
    EXPECT_EQ(gameClicks, 1);
    EXPECT_FALSE(console->IsOpen());

    // The console's button opens the console and pauses the game; the game's button under it
    // never hears of the click.
    Click(WIDTH - 12, 10);
    EXPECT_TRUE(console->IsOpen());
    EXPECT_EQ(gameClicks, 1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.0f);
    shot = SuiteWindow::Shot("console_window_tabs");
    ASSERT_TRUE(shot);
    EXPECT_FALSE(Near(At(*shot, 40, 37), GREEN)) << "the tab grid under the button";
    EXPECT_GT(TextPixels(*shot, 26, 48), 30) << "the tab's name";
    EXPECT_TRUE(Near(At(*shot, WIDTH / 2, HEIGHT / 2), GREEN)) << "no tab chosen yet: no text";

    // Choosing the engine's tab shows its text in a scroll view filling the rest of the screen.
    Click(40, 37);
    EXPECT_EQ(console->SelectedTab(), 0);
    shot = SuiteWindow::Shot("console_window_log");
    ASSERT_TRUE(shot);
    EXPECT_GT(TextPixels(*shot, 52, 200), 200) << "the log's lines";
    EXPECT_FALSE(Near(At(*shot, WIDTH / 2, HEIGHT - 20), GREEN)) << "the scroll view reaches the bottom";
    Click(560, 60);
    EXPECT_EQ(gameClicks, 1) << "the game's button now lies under the scroll view";

    // The console's button closes it again and the game runs at its earlier pace.
    Click(WIDTH - 12, 10);
    EXPECT_FALSE(console->IsOpen());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    Click(560, 60);
    EXPECT_EQ(gameClicks, 2);

    // A click quicker than a frame still presses the console's button.
    Click(WIDTH - 12, 10, true);
    EXPECT_TRUE(console->IsOpen());
    EXPECT_EQ(gameClicks, 2);
}

#endif
