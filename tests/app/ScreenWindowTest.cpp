/*
 * Runs the game's first scene from the built assets and checks the start and game screens by
 * sampled pixels, widget values and events. Both tests cache the content, create the scene, answer
 * the consent question if it came up and let frames pass before they look at a screen. Input is
 * pushed as SDL events and takes effect in the frames run afterwards. Asset root, safe area,
 * default font, log listener and screen templates reach beyond one test, so TearDown clears or
 * resets them.
 */
#include "app/SuiteWindow.h"
#include "game/LevelContentFixture.h"

#include "game/GameEvents.h"
#include "game/ZorblitBootstrap.h"
#include "platform/Engine.h"
#include "services/PopUpGDPR.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/settings/ZorblitGameSettings.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "ui/GameScreen.h"
#include "ui/LevelUI.h"
#include "ui/Screen.h"
#include "ui/StartScreen.h"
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
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/Text.h"

#include <SDL.h>

#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// The game's first scene in a portrait window whose screen has a notch at the top and a bar at
// the bottom: the start screen over the column, a mouse click into the level, the game screen's
// HUD and shield bar.
class ScreenWindowTest : public LevelContentFixture
{
protected:
    ScreenWindowTest() : LevelContentFixture("zorblit-screen-window") {}

    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 960;
    static constexpr int NOTCH = 44;
    static constexpr int BAR = 30;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit screen window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        // A skip here still lets TearDown run, with m_listener at 0 because the listener is added
        // further down.
        if (!Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Font::ResetDefault();
        // The rectangle left between bar and notch: it starts at y 30 and is 960 - 30 - 44 = 886
        // high, over the full width.
        ScreenInfo::SetSafeArea({0.0f, static_cast<float>(BAR), static_cast<float>(WIDTH), static_cast<float>(HEIGHT - BAR - NOTCH)});
        m_listener = Log::AddListener([this](LogLevel, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        // The listener writes to a member of this object, so it goes first. Lines logged by the
        // fixture's teardown then no longer reach m_log.
        Log::RemoveListener(m_listener);
        LevelContentFixture::TearDown();
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            // Takes every screen name out of the templates, so the next test doesn't find the ones
            // this scene used.
            Templates::Unregister(path);
        }
        ScreenInfo::ResetForTesting();
        Font::ResetDefault();
        // A folder that isn't meant to exist, so a later test that needs the packaged files has to
        // set the root itself.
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

    // Alpha plays no part in the comparison, and a difference equal to the tolerance still passes.
    static bool Near(const Color32& pixel, const Color32& want, int tolerance = 3)
    {
        return std::abs(pixel.r - want.r) <= tolerance && std::abs(pixel.g - want.g) <= tolerance &&
               std::abs(pixel.b - want.b) <= tolerance;
    }

    // A mouse event as the window system sends it (y from the top), pumped into the next frame.
    static void Mouse(Uint32 type, glm::vec2 at)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = static_cast<int>(at.x);
        // Positions in the tests count y from the bottom, so the middle at 480 is sent as 959 -
        // 480 = 479.
        event.button.y = HEIGHT - 1 - static_cast<int>(at.y);
        SDL_PushEvent(&event);
        // Pumping only hands the event over. The caller has to run a frame before sending the
        // opposite event, or press and release would fall into the same one.
        SuiteWindow::Get()->PumpEvents();
    }
    static glm::ivec2 Inside(const Platform::SceneObject& object, glm::vec2 fraction = {0.5f, 0.5f})
    {
        // Corners 0 and 2 lie opposite each other and serve as lowest and highest point, which
        // holds for an upright rectangle. A fraction of {0.5, 0.15} is then halfway across and
        // close to the lower edge.
        const auto corners = Platform::RectTransform::Ensure(const_cast<Platform::SceneObject&>(object)).WorldCorners();
        const glm::vec2 min(corners[0]);
        const glm::vec2 max(corners[2]);
        return glm::ivec2(min + (max - min) * fraction);
    }
    static Color32 Opaque(const glm::vec4& colour) { return Color32::FromColor(glm::vec4(glm::vec3(colour), 1.0f)); }
    static int CountNear(const Texture2D& image, glm::ivec2 min, glm::ivec2 max, const Color32& want, int tolerance)
    {
        int count = 0;
        // max is left out of the count, so a span of 80 by 80 looks at exactly 6400 pixels, the
        // number the callers' limits are built on.
        for (int y = min.y; y < max.y; ++y)
        {
            for (int x = min.x; x < max.x; ++x)
            {
                count += Near(image.GetPixel(x, y), want, tolerance) ? 1 : 0;
            }
        }
        return count;
    }

    uint64_t m_listener = 0;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(ScreenWindowTest, TheStartScreenShowsItsPromptOverTheColumnAndAMouseClickStartsTheLevel)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    Frames(40);
    // A first start asks the consent question over the start screen; answered, it goes.
    if (auto* consent = Engine::Get().FindComponentOfType<Core::GDPR::PopUpGDPR>())
    {
        consent->OnAgreePressed(false);
    }
    // Gives the consent popup time to leave, so that it doesn't cover the prompt in the picture.
    Frames(30);
    auto* start = dynamic_cast<StartScreen*>(ScreenManager::Instance()->GetCurrentScreen());
    ASSERT_NE(start, nullptr);
    // A count and not a flag, so that one click starting the level twice would fail.
    int started = 0;
    const auto subscription = GameEvents::GameStarted.Subscribe([&] { ++started; });

    const std::unique_ptr<Texture2D> image = SuiteWindow::Shot("screen_window_start");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Height(), HEIGHT);
    // The prompt: white letters on its darker backing.
    const Platform::SceneObject* pill = start->GetTapToStartText()->Object();
    // The outer parts of the rectangle are left out, so its edges don't enter the count of
    // letters.
    const glm::ivec2 min = Inside(*pill, {0.05f, 0.2f});
    const glm::ivec2 max = Inside(*pill, {0.95f, 0.8f});
    const int letters = CountNear(*image, min, max, Color32{255, 255, 255, 255}, 40);
    const int area = (max.x - min.x) * (max.y - min.y);
    // The two limits bracket the share of white: of 8000 pixels, more than 200 and fewer than 4000
    // may be white. Missing text falls below the first, a solid white box goes above the second.
    EXPECT_GT(letters, area / 40) << "prompt letters";
    EXPECT_LT(letters, area / 2) << "letters on a backing, not a white box";
    // See-through: the palette's background shows around the column, and the column itself is
    // of other colours.
    glm::vec4 background(1.0f);
    ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::BACKGROUND, background);
    EXPECT_TRUE(Near(image->GetPixel(12, HEIGHT / 2), Opaque(background), 8)) << "the background at the left edge";
    // Of the 6400 pixels in the middle fewer than 3200 may have the background's colour. The limit
    // is loose because the background may show beside or between the rings.
    const int column = CountNear(*image, {WIDTH / 2 - 40, HEIGHT / 2 - 40}, {WIDTH / 2 + 40, HEIGHT / 2 + 40}, Opaque(background), 8);
    EXPECT_LT(column, 80 * 80 / 2) << "the column stands in the middle";

    // One click into the game.
    const glm::vec2 middle(WIDTH / 2.0f, HEIGHT / 2.0f);
    Mouse(SDL_MOUSEBUTTONDOWN, middle);
    Frames(1);
    Mouse(SDL_MOUSEBUTTONUP, middle);
    // The release alone doesn't bring the next screen up at once; these frames leave room for the
    // change.
    Frames(30);
    GameEvents::GameStarted.Unsubscribe(subscription);
    EXPECT_EQ(started, 1);
    ASSERT_NE(ScreenManager::Instance()->GetCurrentScreen(), nullptr);
    EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen()->GetScreenID(), ScreenID::GAMEPLAY_SCREEN);
}

TEST_F(ScreenWindowTest, TheGameScreenShowsTheHudInThePalettesColoursAndTheShieldBarFilling)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    Frames(40);
    if (auto* consent = Engine::Get().FindComponentOfType<Core::GDPR::PopUpGDPR>())
    {
        consent->OnAgreePressed(false);
    }
    Frames(30);
    // The bar shows from the first smashed ring (no hidden stretch), so a short smash fills it
    // visibly before the held ball meets a solid segment.
    std::shared_ptr<ZorblitGameSettings> settings = ZorblitGameSettingsManager::GetCurrentGameSettings();
    // Each link is checked before the next one is followed, since the line below writes through
    // all of them.
    ASSERT_TRUE(settings && settings->gameplaySettings && settings->gameplaySettings->autoShieldTimes);
    settings->gameplaySettings->autoShieldTimes->invisibleTime = 0;
    // Hold the mouse: the ball smashes down the column and the bar fills.
    const glm::vec2 middle(WIDTH / 2.0f, HEIGHT / 2.0f);
    // The button stays down until the picture has been taken, because the ball smashes only while
    // it is held.
    Mouse(SDL_MOUSEBUTTONDOWN, middle);
    GameScreen* game = nullptr;
    // -1 means that no game screen has been seen yet. The first fill amount read replaces it, as a
    // fill is 0 or more.
    float most = -1.0f;
    for (int frame = 0; frame < 600; ++frame)
    {
        Frames(1);
        game = dynamic_cast<GameScreen*>(ScreenManager::Instance()->GetCurrentScreen());
        most = game != nullptr ? std::max(most, game->GetShieldFillAmount()) : most;
        // The test for stopping depends on the screen. Without a game screen the loop goes on
        // while the start screen is still leaving and stops if a game screen was seen before, as
        // the level has then ended. With one it stops at a fill of 0.15. The limit of 600 frames
        // ends it in any other case.
        if (game == nullptr ? most > -1.0f : game->GetShieldFillAmount() >= 0.15f)
        {
            break;
        }
    }
    ASSERT_NE(game, nullptr) << "the level ended with the bar at " << most;
    ASSERT_GE(game->GetShieldFillAmount(), 0.15f) << "smashing fills the bar";
    // The bar must not be full, or there would be no empty part to sample.
    ASSERT_LT(game->GetShieldFillAmount(), 1.0f);
    // No frame runs between this reading and the picture, so the two belong together.
    const float fill = game->GetShieldFillAmount();

    const std::unique_ptr<Texture2D> image = SuiteWindow::Shot("screen_window_game");
    ASSERT_NE(image, nullptr);
    Mouse(SDL_MOUSEBUTTONUP, middle);
    // The bar's fill is drawn up to its amount and not beyond.
    const Platform::SceneObject& bar = *game->GetShieldFill()->Object();
    const Color32 shield = Opaque(game->GetShieldFill()->Color());
    // Looks halfway along the filled part and, on the next line, 0.2 beyond its end. A fill of 0.2
    // gives samples at 0.1 and 0.4 of the width, and std::min keeps the second one inside the bar.
    EXPECT_TRUE(Near(image->GetPixel(Inside(bar, {fill * 0.5f, 0.5f}).x, Inside(bar).y), shield, 12)) << "filled part";
    EXPECT_FALSE(Near(image->GetPixel(Inside(bar, {std::min(1.0f, fill + 0.2f), 0.5f}).x, Inside(bar).y), shield, 12))
        << "empty part";
    // The level HUD: the current level's disc in the palette's smashable colour, its number on it.
    LevelUI* hud = Platform::Engine::Get().FindComponentsOfType<LevelUI>().front();
    glm::vec4 smashable(1.0f);
    ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::SMASHABLE_SIDE, smashable);
    // The disc is reached through the number lying on it, as its parent object.
    const Platform::SceneObject& disc = *hud->GetLevelText()->Object()->Parent();
    // Sampled at 15 percent of the height, below the number, so that a digit isn't taken for the
    // disc.
    EXPECT_TRUE(Near(image->GetPixel(Inside(disc, {0.5f, 0.15f}).x, Inside(disc, {0.5f, 0.15f}).y), Opaque(smashable), 12))
        << "level disc";
    EXPECT_EQ(hud->GetLevelText()->GetText(), "1");
    EXPECT_EQ(hud->GetNextLevelText()->GetText(), "2");
}
