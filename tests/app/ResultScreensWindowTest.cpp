/*
 * Renders the level complete, game over and free trial screens and compares chosen pixels with the
 * colours expected there. One window is opened for the suite and shared by its tests, while the
 * game is booted anew in each. A test drives the game to a screen, takes a picture with Shot, asks
 * PixelOf where a named element lies and samples around that point. Picture and element positions
 * count y from the bottom, and Click turns it round for SDL. Without a display the tests are
 * skipped.
 */
#include "app/ResultScreensFixture.h"
#include "app/SuiteWindow.h"

#include "ui/GameOverUI.h"
#include "ui/ResultScreenTemplates.h"

#include "platform/Renderer.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace Platform;

namespace
{

// The screens of a level's end in the game's default window, drawn by the OpenGL renderer and
// judged by their pixels; the mouse presses their buttons as a player's finger would.
class ScreenWindowResultsTest : public ResultScreensFixture
{
protected:
    // The offsets and pixel counts in the tests are meant for a picture of this size. Another size
    // would move samples such as button.x - 120 off the faces they aim at.
    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 960;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit results window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        ResultScreensFixture::SetUp();
        if (!Window::DisplayAvailable())
        {
            // This comes before the check of the window, so that a machine without a display gives
            // a skip and not a failure. TearDown still runs after a skip.
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Font::ResetDefault();
    }
    void TearDown() override
    {
        ResultScreensFixture::TearDown();
        Font::ResetDefault();
    }

    std::unique_ptr<Texture2D> Shot(const std::string& name)
    {
        // Draws the state as it stands before the capture, so the picture doesn't show an earlier
        // frame.
        Renderer::Current().RenderFrame();
        return SuiteWindow::Shot(name);
    }

    // A missing element fails the test through EXPECT and yields (0, 0), so the caller goes on
    // without a null pointer. ASSERT can't be used here because the function returns a value.
    static glm::ivec2 PixelOf(const std::string& element)
    {
        SceneObject* object = ScreenElements::FindOnCurrentScreen(element);
        EXPECT_NE(object, nullptr) << element;
        const auto at = object != nullptr ? ScreenElements::CentreOnScreen(*object) : std::nullopt;
        EXPECT_TRUE(at.has_value()) << element;
        return at ? glm::ivec2(*at) : glm::ivec2(0);
    }

    // Compares red, green and blue one by one and leaves alpha out. A wanted 0.2 is about 51 of
    // 255, so with the default tolerance roughly 45 to 57 passes.
    static bool Near(const Color32& pixel, const glm::vec4& want, int tolerance = 6)
    {
        const Color32 colour = Color32::FromColor(want);
        return std::abs(pixel.r - colour.r) <= tolerance && std::abs(pixel.g - colour.g) <= tolerance &&
               std::abs(pixel.b - colour.b) <= tolerance;
    }

    static int Brightness(const Color32& pixel) { return pixel.r + pixel.g + pixel.b; }

    // Pixels in a square around a point that are close to white.
    static int WhiteAround(const Texture2D& image, glm::ivec2 centre, int half)
    {
        // The square includes its edges: half 4 covers 9 by 9, or 81 pixels, and half 24 covers 49
        // by 49, or 2401.
        int white = 0;
        for (int y = centre.y - half; y <= centre.y + half; ++y)
        {
            for (int x = centre.x - half; x <= centre.x + half; ++x)
            {
                const Color32 pixel = image.GetPixel(x, y);
                white += pixel.r > 230 && pixel.g > 230 && pixel.b > 230 ? 1 : 0;
            }
        }
        return white;
    }

    // A click of the left button at a pixel counted from the bottom, through the window.
    void Click(glm::ivec2 at)
    {
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
        {
            SDL_Event event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = at.x;
            // SDL counts y from the top, so 0 at the bottom becomes 959.
            event.button.y = HEIGHT - 1 - at.y;
            SDL_PushEvent(&event);
            SuiteWindow::Get()->PumpEvents();
            // A frame after each event lets the game see the press and the release one after the
            // other.
            Frames(1);
        }
    }
};

} // namespace

TEST_F(ScreenWindowResultsTest, TheLevelCompleteScreenShowsItsButtonAndAClickGoesBackToTheStartScreen)
{
    Boot({});
    StartLevel();
    ASSERT_TRUE(CompleteLevel());
    Seconds(1.2);
    const std::unique_ptr<Texture2D> image = Shot("screen_window_level_complete");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Height(), HEIGHT);

    // The level's background colour behind everything, the green button, white words.
    const Image* panel = Current()->GetComponent<Image>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Near(image->GetPixel(10, HEIGHT / 2), glm::vec4(glm::vec3(panel->Color()), 1.0f)));
    const glm::ivec2 button = PixelOf(ResultScreenTemplates::NEXT_LEVEL_BUTTON);
    // Taken 120 pixels left of the centre and a little above it, to meet the plain face and not
    // the white label.
    EXPECT_TRUE(Near(image->GetPixel(button.x - 120, button.y + 10), {0.2f, 0.76f, 0.36f, 1.0f}))
        << "the button's face";
    EXPECT_GT(WhiteAround(*image, button + glm::ivec2(0, 4), 24), 20) << "its label";
    EXPECT_GT(WhiteAround(*image, PixelOf("Title"), 40), 100) << "the title";
    EXPECT_GT(WhiteAround(*image, PixelOf("Points"), 30), 20) << "the score";

    Click(button);
    EXPECT_TRUE(RunUntil([] { return CurrentScreenName() == "StartScreen"; }, 1.0));
    // A completion adds one, so 6 here means the level played was 5.
    EXPECT_EQ(LevelManager::Instance()->GetLevel(), 6);
}

TEST_F(ScreenWindowResultsTest, TheGameOverScreenDimsTheColumnAndCountsDownItsRevive)
{
    Boot({});
    StartLevel();
    Seconds(0.5);
    // The same pixel is read before and after the death, since the effect of the wipe can only be
    // judged against the undimmed picture.
    const std::unique_ptr<Texture2D> before = Shot("screen_window_before_game_over");
    ASSERT_NE(before, nullptr);
    DieOnTheColumn();
    Seconds(1.5);
    ASSERT_TRUE(GameOver()->IsReviveOffered());
    const std::unique_ptr<Texture2D> image = Shot("screen_window_game_over");
    ASSERT_NE(image, nullptr);

    // The wipe darkens the pole above the panels.
    const glm::ivec2 side(WIDTH / 2, HEIGHT - 24);
    // Whole numbers for "less than 70 percent as bright": a sum of 600 before must be under 420
    // after.
    EXPECT_LT(Brightness(image->GetPixel(side.x, side.y)) * 10, Brightness(before->GetPixel(side.x, side.y)) * 7)
        << "the wipe over the game";
    // The revive button in its colour, the pips and the seconds left.
    const glm::ivec2 revive = PixelOf(ResultScreenTemplates::REVIVE_BUTTON);
    EXPECT_TRUE(Near(image->GetPixel(revive.x - 130, revive.y + 10), {1.0f, 0.69f, 0.1f, 1.0f})) << "the revive button";
    EXPECT_GT(WhiteAround(*image, PixelOf("Pip0"), 6), 30) << "the first pip is lit";
    const glm::ivec2 digits = PixelOf("Digits");
    // The digits have the revive button's colour and not white, so they are counted with Near. The
    // wider tolerance of 20 lets in pixels at their softened edges.
    int seconds = 0;
    for (int y = digits.y - 40; y <= digits.y + 40; ++y)
    {
        for (int x = digits.x - 30; x <= digits.x + 30; ++x)
        {
            seconds += Near(image->GetPixel(x, y), {1.0f, 0.69f, 0.1f, 1.0f}, 20) ? 1 : 0;
        }
    }
    EXPECT_GT(seconds, 100) << "the seconds left";
    EXPECT_GT(WhiteAround(*image, PixelOf("Percent"), 40), 50) << "the progress";

    // A second later one more pip has gone out.
    EXPECT_FALSE(Shown("Pip4")) << "the first second is over";
    // Pips go out from the highest number down: Pip4 is gone, Pip3 is next. Its position is taken
    // while it is lit and used again on the later picture, when the pip itself is hidden.
    const glm::ivec2 last = PixelOf("Pip3");
    EXPECT_GT(WhiteAround(*image, last, 4), 30);
    Seconds(1.0);
    const std::unique_ptr<Texture2D> later = Shot("screen_window_game_over_countdown");
    ASSERT_NE(later, nullptr);
    EXPECT_LT(WhiteAround(*later, last, 4), 5) << "a pip went out";

    Click(PixelOf(ResultScreenTemplates::PLAY_AGAIN_BUTTON));
    EXPECT_TRUE(RunUntil([] { return CurrentScreenName() == "StartScreen"; }, 1.0));
}

TEST_F(ScreenWindowResultsTest, TheFreeTrialShowsTheOfferedBall)
{
    World used;
    // With the one revive spent, the free trial takes the place of the revive offer.
    used.revivesUsed = 1;
    Boot(used);
    StartLevel();
    DieOnTheColumn();
    Seconds(1.0);
    ASSERT_TRUE(Shown("FreeTrial"));
    const std::unique_ptr<Texture2D> image = Shot("screen_window_free_trial");
    ASSERT_NE(image, nullptr);
    const glm::ivec2 button = PixelOf(ResultScreenTemplates::FREE_TRIAL_BUTTON);
    EXPECT_TRUE(Near(image->GetPixel(button.x - 130, button.y + 10), {0.35f, 0.45f, 1.0f, 1.0f})) << "the trial button";
    // The ball's picture: coloured pixels unlike the card's dark inside around its centre.
    const glm::ivec2 skin = PixelOf("Skin");
    // Every fourth pixel from -40 to 40 gives 21 by 21, or 441 samples. More than 200 of them must
    // have a channel sum above 200 out of 765.
    int ball = 0;
    for (int y = skin.y - 40; y <= skin.y + 40; y += 4)
    {
        for (int x = skin.x - 40; x <= skin.x + 40; x += 4)
        {
            ball += Brightness(image->GetPixel(x, y)) > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(ball, 200) << "the offered ball";
    EXPECT_FALSE(Shown("OneLastChance"));
}
