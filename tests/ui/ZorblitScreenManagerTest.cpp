/*
 * Checks the game's screens end to end: templates are registered, a screen is pushed or swapped in
 * by its game-side number, frames run until its transition ends, and the stack, the screen's
 * components and its touches are examined. The calls under test are static and act on the screen
 * manager that the fixture sets up, so a test can compare what a call returned with what the stack
 * holds. Templates and the event system are shared between tests, so each test clears them before
 * and after itself.
 */
#include "ScreenStackFixture.h"

#include "game/palette/UIColourController.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "platform/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "ui/NonDrawingGraphic.h"
#include "ui/ZorblitScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ScreenStackTest;
using Game = ZorblitScreenManager;

namespace
{

// Stands for the game's touch area at the back of the canvas.
class TouchProbe : public NonDrawingGraphic, public Platform::PointerDownHandler
{
public:
    void OnPointerDown(Platform::PointerEventData&) override { ++presses; }
    int presses = 0;
};

// Adds nothing to Screen. Its distinct type lets a dynamic_cast tell a screen built by the filled
// template from one built by the bare template.
class StartScreenProbe : public Screen
{
};

class ZorblitScreenManagerTest : public ScreenStackFixture
{
protected:
    void SetUp() override
    {
        ScreenStackFixture::SetUp();
        Platform::EventSystem::ResetForTesting();
        // RegisterScreenTemplates leaves an existing template in place, so one left from another
        // test would survive it. The names are cleared first to give each test the bare set.
        for (const char* path : Game::ScreenNames)
        {
            Platform::Templates::Unregister(path);
        }
        Game::RegisterScreenTemplates();
    }
    void TearDown() override
    {
        // The steps of SetUp are undone in reverse order. The filled template's callback refers to
        // a local counter of its test, so it must not stay registered once that test ends.
        for (const char* path : Game::ScreenNames)
        {
            Platform::Templates::Unregister(path);
        }
        Platform::EventSystem::ResetForTesting();
        ScreenStackFixture::TearDown();
    }

    // Static, so that it can be handed to FramesUntil as a plain condition.
    static bool Settled() { return !Screens()->IsTransitionInProgress(); }
};

} // namespace

TEST_F(ZorblitScreenManagerTest, TheSixBareScreensCarryTheirIdsAPanelAndTransitions)
{
    struct Case
    {
        Game::Screen screen;
        ScreenID id;
        bool panel;
    };
    // GAME_OVER and LEVEL_COMPLETE share RESULT_SCREEN, so a ScreenID does not tell which game
    // screen is showing. Only GAME_SCREEN has no panel, as a panel is a raycast target that would
    // keep touches from the game behind.
    const std::vector<Case> cases = {
        {Game::START_SCREEN, ScreenID::START_SCREEN, true},  {Game::GAME_SCREEN, ScreenID::GAMEPLAY_SCREEN, false},
        {Game::CUSTOMISATION_SCREEN, ScreenID::SHOP_SCREEN, true}, {Game::GAME_OVER, ScreenID::RESULT_SCREEN, true},
        {Game::LEVEL_COMPLETE, ScreenID::RESULT_SCREEN, true}, {Game::CAMEREA_FEED, Game::CAMERA_FEED_SCREEN_ID, true},
    };
    glm::vec4 background(0.0f);
    ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::BACKGROUND, background);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Game::GetScreenName(c.screen));
        Screen* screen = Game::ReplaceAllScreens(c.screen);
        ASSERT_NE(screen, nullptr);
        // Zero frames are accepted here because the first screen can be in at once; the later
        // tests ask for at least one.
        ASSERT_TRUE(FramesUntil(Settled) >= 0);
        EXPECT_EQ(screen->GetScreenID(), c.id);
        EXPECT_EQ(screen->Object()->Parent(), m_canvas);
        const auto* rect = screen->GetComponent<Platform::RectTransform>();
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->AnchorMin(), glm::vec2(0.0f));
        EXPECT_EQ(rect->AnchorMax(), glm::vec2(1.0f));
        auto* panel = screen->GetComponent<Platform::Image>();
        EXPECT_EQ(panel != nullptr, c.panel);
        if (panel != nullptr)
        {
            EXPECT_EQ(panel->Color(), background) << "the palette's background";
            EXPECT_TRUE(panel->RaycastTarget());
            EXPECT_NE(screen->GetComponent<UIColourController>(), nullptr) << "recoloured with the level";
        }
        UIAnimator* animator = screen->GetUIAnimator();
        ASSERT_NE(animator, nullptr);
        // Each screen needs an intro and an outro for every id from 1 up to NUM, its own included,
        // since the animation is looked up by the screen at the other end of the transition.
        for (int32_t other = 1; other < static_cast<int32_t>(ScreenID::NUM); ++other)
        {
            EXPECT_NE(animator->GetAnimStateFromScreenID(static_cast<ScreenID>(other), UIAnimator::ScreenTransitionType::INTRO),
                      nullptr);
            EXPECT_NE(animator->GetAnimStateFromScreenID(static_cast<ScreenID>(other), UIAnimator::ScreenTransitionType::OUTRO),
                      nullptr);
        }
    }
}

// From the start screen into a game: the start screen fades out as it rises, the game screen
// comes in, and touches reach the game behind as soon as the start screen is on its way out.
TEST_F(ZorblitScreenManagerTest, TheStartScreenLeavesForTheGameAndLetsTouchesThrough)
{
    // Created on the canvas before any screen, so it lies behind them and counts a press only when
    // nothing in front takes it.
    Platform::RectTransform* area = Platform::RectTransform::Create("TouchArea", m_canvas);
    area->Stretch();
    auto* touch = area->Object()->AddComponent<TouchProbe>();
    Screen* start = Game::PushScreen(Game::START_SCREEN, false);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(Settled()) << "the first screen is in at once";
    Frames(1);
    // The Up ends this press, so the Down queued after the replacement is a new one.
    Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, 375, 667});
    Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, 375, 667});
    Frames(1);
    EXPECT_EQ(touch->presses, 0) << "the start screen's panel takes the touch";

    Screen* game = Game::ReplaceAllScreens(Game::GAME_SCREEN);
    ASSERT_NE(game, nullptr);
    Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, 375, 667});
    // Six frames deliver the press and leave the transition half done, so the leaving screen's
    // alpha and height can be read while they change.
    Frames(6);
    EXPECT_EQ(touch->presses, 1) << "a leaving screen takes no touches";
    EXPECT_LT(start->GetComponent<Platform::CanvasGroup>()->Alpha(), 1.0f) << "it fades";
    EXPECT_GT(start->Object()->GetTransform().LocalPosition().y, 0.0f) << "and rises";
    // Counting starts six frames into the transition, so the limits of 8 and 20 put its whole
    // length between 14 and 26 frames.
    const int frames = FramesUntil(Settled);
    EXPECT_GE(frames, 8) << "the game screen's intro is longer than the outro";
    EXPECT_LE(frames, 20);
    EXPECT_EQ(Screens()->GetCurrentScreen(), game);
    EXPECT_EQ(game->GetComponent<Platform::CanvasGroup>()->Alpha(), 1.0f);
    EXPECT_NEAR(game->Object()->GetTransform().LocalPosition().y, 0.0f, 1e-4f) << "in place";
    EXPECT_EQ(MenuObserver::Instance()->GetCurrentScreen(), ScreenID::GAMEPLAY_SCREEN);
}

TEST_F(ZorblitScreenManagerTest, TheFrontEndForwardsEveryOperationAndRefusesUnknownScreens)
{
    Game::PushScreen(Game::START_SCREEN, false);
    Screen* customise = Game::PushScreen(Game::CUSTOMISATION_SCREEN, false);
    ASSERT_NE(customise, nullptr);
    // At least one frame shows that a transition really ran.
    ASSERT_GE(FramesUntil(Settled), 1);
    EXPECT_EQ(Screens()->GetScreenStackCount(), 2);

    // Replacing swaps only the top screen: the count stays 2 and the start screen remains below
    // for the pop to return to.
    Screen* feed = Game::ReplaceScreen(Game::CAMEREA_FEED, false);
    ASSERT_NE(feed, nullptr);
    ASSERT_GE(FramesUntil(Settled), 1);
    EXPECT_EQ(Screens()->GetScreenStackCount(), 2);
    EXPECT_EQ(Screens()->GetCurrentScreen()->GetScreenID(), Game::CAMERA_FEED_SCREEN_ID);

    // PopScreen returns the screen that is uncovered, not the one removed.
    Screen* back = Game::PopScreen();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetScreenID(), ScreenID::START_SCREEN);
    ASSERT_GE(FramesUntil(Settled), 1);
    ExpectSettled("StartScreen");
    EXPECT_EQ(Game::PopScreen(), nullptr) << "nothing below the start screen";

    // Cleared so that the message looked for below can only come from the refused calls.
    m_errors.clear();
    // 6 is the first number past the six screens, -1 lies below the range and 99 far above it, so
    // both ends are covered for different operations.
    EXPECT_EQ(Game::PushScreen(static_cast<Game::Screen>(6), false), nullptr);
    EXPECT_EQ(Game::ReplaceAllScreens(static_cast<Game::Screen>(-1)), nullptr);
    EXPECT_EQ(Game::ReplaceScreen(static_cast<Game::Screen>(99), true), nullptr);
    EXPECT_TRUE(Logged("No game screen 6"));
    EXPECT_EQ(Game::GetScreenName(static_cast<Game::Screen>(6)), "");
    EXPECT_EQ(Game::DefaultScreenTemplateDef(static_cast<Game::Screen>(6)).screenID, ScreenID::NONE);
    // Still the start screen alone: neither the refused pop nor the unknown numbers changed the
    // stack.
    EXPECT_EQ(Screens()->GetScreenStackCount(), 1);
}

TEST_F(ZorblitScreenManagerTest, AFilledTemplateReplacesTheBareOne)
{
    int filled = 0;
    // Takes the place of the bare template that SetUp registered.
    Game::RegisterScreenTemplate<StartScreenProbe>(Game::START_SCREEN, [&](Platform::SceneObject& root, StartScreenProbe& screen) {
        ++filled;
        EXPECT_EQ(screen.GetScreenID(), ScreenID::START_SCREEN) << "the id is set before the content";
        Platform::RectTransform::Create("Title", &root);
    });
    // A second registration must not put the bare template back over the filled one.
    Game::RegisterScreenTemplates();
    auto* start = dynamic_cast<StartScreenProbe*>(Game::PushScreen(Game::START_SCREEN, false));
    ASSERT_NE(start, nullptr) << "the filled template stays";
    // One push fills the screen once; neither registration ran the callback.
    EXPECT_EQ(filled, 1);
    EXPECT_NE(start->Object()->FindChild("Title"), nullptr);
    // The callback adds only the title, so the panel and the animator must come from the part
    // shared with the bare templates.
    EXPECT_NE(start->GetComponent<Platform::Image>(), nullptr) << "with the shared part";
    EXPECT_NE(start->GetUIAnimator(), nullptr);
    Game::RegisterScreenTemplate<Screen>(static_cast<Game::Screen>(7));
    EXPECT_TRUE(Logged("No game screen 7"));
}
