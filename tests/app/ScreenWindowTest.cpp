#include "app/SuiteWindow.h"
#include "game/LevelContentFixture.h"

#include "game/ZorblitBootstrap.h"
#include "platform/Engine.h"
#include "services/PopUpGDPR.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenInfo.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// The game's first scene in a window whose screen has a notch at the top and a bar at the
// bottom: the game starts on its bare start screen, whose background fills the safe area.
class ScreenWindowTest : public LevelContentFixture
{
protected:
    ScreenWindowTest() : LevelContentFixture("zorblit-screen-window") {}

    static constexpr int WIDTH = 360;
    static constexpr int HEIGHT = 640;
    static constexpr int NOTCH = 44;
    static constexpr int BAR = 30;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit screen window test"); }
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
        ScreenInfo::SetSafeArea({0.0f, static_cast<float>(BAR), static_cast<float>(WIDTH), static_cast<float>(HEIGHT - BAR - NOTCH)});
        m_listener = Log::AddListener([this](LogLevel, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        Log::RemoveListener(m_listener);
        LevelContentFixture::TearDown();
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            Templates::Unregister(path);
        }
        ScreenInfo::ResetForTesting();
        Font::ResetDefault();
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_log)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    static bool Near(const Color32& pixel, const Color32& want, int tolerance = 3)
    {
        return std::abs(pixel.r - want.r) <= tolerance && std::abs(pixel.g - want.g) <= tolerance &&
               std::abs(pixel.b - want.b) <= tolerance;
    }

    uint64_t m_listener = 0;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(ScreenWindowTest, TheGameStartsOnItsBareStartScreenFillingTheSafeArea)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    Frames(30);
    // A first start asks the consent question over the start screen; answered, it goes.
    if (auto* consent = Engine::Get().FindComponentOfType<Core::GDPR::PopUpGDPR>())
    {
        consent->OnAgreePressed(false);
    }
    Frames(30);

    EXPECT_TRUE(Logged("Screen pushed StartScreen (START_SCREEN)"));
    EXPECT_TRUE(Logged("Screen transition finished: StartScreen (START_SCREEN) is in"));
    Screen* start = ScreenManager::Instance()->GetCurrentScreen();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetScreenID(), ScreenID::START_SCREEN);
    const Image* panel = start->GetComponent<Image>();
    ASSERT_NE(panel, nullptr);

    const std::unique_ptr<Texture2D> image = SuiteWindow::Shot("screen_window_start");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Height(), HEIGHT);
    const Color32 background = Color32::FromColor(glm::vec4(glm::vec3(panel->Color()), 1.0f));
    // Every pixel of the safe area shows the start screen's background (the column behind it
    // does not show through); rows are counted from the bottom.
    int wrong = 0;
    for (int y = BAR; y < HEIGHT - NOTCH; ++y)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            wrong += Near(image->GetPixel(x, y), background) ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the safe area in another colour";
    // Outside it, the game shows: somewhere in the bar and the notch another colour than the panel's.
    int game = 0;
    for (int y = 0; y < HEIGHT; y = (y + 1 == BAR) ? HEIGHT - NOTCH : y + 1)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            game += Near(image->GetPixel(x, y), background) ? 0 : 1;
        }
    }
    EXPECT_GT(game, 0) << "the start screen reaches outside the safe area";
}
