/*
 * Plays the two ball-choosing screens as a user would see them and judges them by screen state and
 * by pixels read back from the window. Both tests build the first scene, answer the consent
 * question and let frames pass before they open a screen. The skin test pushes its screen directly
 * and checks that camera and canvases are restored afterwards, while the customise test goes
 * through real pointer presses. Frame counts matter throughout: they let an entrance or exit
 * finish before the next check.
 */
#include "app/LevelWindowFixture.h"

#include "game/ZorblitBootstrap.h"
#include "meta/Category.h"
#include "meta/CustomiseScreen.h"
#include "meta/CustomiseScreen3DModel.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemCell.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ZorblitCustomiseScreen.h"
#include "ui/ScreenElements.h"
#include "ui/ScreenManager.h"
#include "ui/UIShapes.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using namespace Platform;

namespace
{

// The game's first scene in a portrait window with the skin screen pushed over the start
// screen: the grid and the spinning preview ball in its skin's colour.
class SkinScreenWindowTest : public LevelWindowFixture<540, 960>
{
protected:
    SkinScreenWindowTest() : LevelWindowFixture("zorblit-skin-window") {}
};

// The same scene with the XP customise screen opened from the menu's customise button: its row
// of balls shows the owned ones first, the equipped one marked.
class XPCustomiseWindowTest : public SkinScreenWindowTest
{
protected:
    // The template registry is static, so the four templates of the customise screen are taken out
    // by path here, or the next test in the process would still find them. The base tear-down goes
    // first.
    void TearDown() override
    {
        SkinScreenWindowTest::TearDown();
        for (const char* path : {CustomiseScreen::PREFAB_NAME, CustomiseScreen::CELL_PREFAB, CustomiseScreen::FTUE_PREFAB, Category::PREFAB_NAME})
        {
            Templates::Unregister(path);
        }
    }

    // A player's press and lift where the element is drawn, a frame each.
    void Press(const SceneObject& element)
    {
        // A fatal assertion in a helper returns from the helper only: for an element that is off
        // the screen no pointer event is queued, the failure is recorded and the calling test goes
        // on.
        const std::optional<glm::vec2> at = ScreenElements::CentreOnScreen(element);
        ASSERT_TRUE(at.has_value()) << element.Name() << " is not on the screen";
        Input::QueuePointer({PointerPhase::Down, 0, at->x, at->y});
        Frames(1);
        Input::QueuePointer({PointerPhase::Up, 0, at->x, at->y});
        Frames(1);
    }
    // Pixels near that colour inside the element's rectangle (an overlay canvas: world is pixels).
    using LevelWindowFixture::CountNear;
    // The using-declaration above is needed because this overload would otherwise hide the base's
    // one, which takes two corner points and does the counting. Corners 0 and 2 are opposite ones,
    // the lowest and the highest point of the rectangle. The const_cast is there because Ensure
    // wants a mutable object.
    static int CountNear(const Texture2D& image, const SceneObject& element, const Color32& want, int tolerance)
    {
        const auto corners = RectTransform::Ensure(const_cast<SceneObject&>(element)).WorldCorners();
        return CountNear(image, glm::ivec2(glm::vec2(corners[0])), glm::ivec2(glm::vec2(corners[2])), want, tolerance);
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
    // Remembered before the push, since the skin screen may change the projection while it is
    // open; the value is compared again after the pop.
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
    // In this mode world positions are no longer pixels, so the ball's centre has to go through
    // WorldToScreen before it can be sampled.
    ASSERT_EQ(canvas->GetRenderMode(), Canvas::RenderMode::ScreenSpaceCamera) << "drawn through the main camera";
    const glm::vec2 centre = canvas->WorldToScreen(model->GetCurrentModel()->GetTransform().Position());
    const Color32 ball = Color32::FromColor(glm::vec4(0.96f, 0.96f, 0.96f, 1.0f));
    // Samples an 11 by 11 grid, 121 points from -20 to 20 pixels around the centre in steps of 4.
    // More than 60 hits means that about half of them show the ball, and the wide tolerance of 60
    // leaves room for shading.
    int white = 0;
    for (int dy = -20; dy <= 20; dy += 4)
    {
        for (int dx = -20; dx <= 20; dx += 4)
        {
            white += Near(image->GetPixel(static_cast<int>(centre.x) + dx, static_cast<int>(centre.y) + dy), ball, 60) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 60) << "the ball's colour around " << centre.x << "," << centre.y;

    // The pop needs frames to play out before the camera's projection and the canvases' overlay
    // mode can be compared.
    ZorblitScreenManager::PopScreen();
    Frames(30);
    EXPECT_EQ(camera->Orthographic(), orthographic);
    for (const Canvas* root : Canvas::RootCanvases())
    {
        EXPECT_EQ(root->GetRenderMode(), Canvas::RenderMode::ScreenSpaceOverlay);
    }
    SuiteWindow::Shot("skin_screen_window_after");
}

TEST_F(XPCustomiseWindowTest, TheMenuButtonOpensTheScreenAndAClickOnAnOwnedBallEquipsIt)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    RefuseConsentQuestion();
    Frames(30);
    // The ball is granted before the screen is opened, so the row is built with it already owned.
    // The transaction names it ball_lava, while the cell's item answers to the client ID Lava.
    MutationHistoryManager::Instance()->DoInventoryTransaction("ball_lava", 1);
    SceneObject* button = ScreenElements::FindOnCurrentScreen("CustomiseButton");
    ASSERT_NE(button, nullptr) << "the menu carries the customise button";
    SuiteWindow::Shot("xp_customise_menu");
    Press(*button);
    Frames(8);
    // Half-way through the screen's entrance.
    SuiteWindow::Shot("xp_customise_window_entering");
    Frames(40);
    Screen* top = ScreenManager::Instance()->GetCurrentScreen();
    // With no current screen this yields null, so the assertion below reports it instead of the
    // test crashing.
    auto* screen = top != nullptr ? top->Object()->GetComponent<CustomiseScreen>() : nullptr;
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->GetCategories().empty());
    const Category* row = screen->GetCategories().front().Get();
    // The checks rest on the order of the row: cell 0 is equipped, cell 1 is owned and cell 2 is
    // locked. The pointers are used again after the click, so equipping a ball must not replace
    // the cell objects.
    ASSERT_GE(row->GetCells().size(), 3u);
    const InventoryItemCell* equipped = row->GetCells()[0].Get();
    const InventoryItemCell* owned = row->GetCells()[1].Get();
    const InventoryItemCell* locked = row->GetCells()[2].Get();
    EXPECT_EQ(owned->GetItemInfo()->clientID, "Lava") << "owned balls first";
    const std::unique_ptr<Texture2D> image = SuiteWindow::Shot("xp_customise_window");
    ASSERT_NE(image, nullptr);

    // The equipped ball's green rim, the owned ball's green equip pill, no green on a locked card.
    const Color32 green = Color32::FromColor(UIShapes::POSITIVE);
    // The pill is counted inside its own button, so a rim around the cell cannot add to it. The
    // locked card may have up to 19 matching pixels, which tolerates a few stray blends.
    EXPECT_GT(CountNear(*image, *equipped->Object(), green, 30), 400) << "the equipped rim";
    EXPECT_GT(CountNear(*image, *owned->Object()->FindChild("Card")->FindChild("EquipButton"), green, 30), 200) << "the equip pill";
    EXPECT_LT(CountNear(*image, *locked->Object(), green, 30), 20) << "a locked ball can be neither equipped nor chosen";

    Press(*owned->Object()->FindChild("Card"));
    Frames(5);
    // Checks the equipped item itself first, then the picture, so a failure tells whether the
    // choice or only its drawing went wrong.
    const InventoryItemAccessor* ball = InventoryItemThemeManager::Instance()->GetCurrentlyEquippeditemFromCatagory("balls");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->clientID, "Lava");
    const std::unique_ptr<Texture2D> after = SuiteWindow::Shot("xp_customise_window_equipped");
    ASSERT_NE(after, nullptr);
    EXPECT_GT(CountNear(*after, *owned->Object(), green, 30), 400) << "the rim moved to the clicked ball";

    // The first 8 frames catch the screen on its way out for the picture, and the next 40 let it
    // finish before the current screen is asked for.
    Press(*ScreenElements::Find(*screen->Object(), "BackButton"));
    Frames(8);
    SuiteWindow::Shot("xp_customise_window_leaving");
    Frames(40);
    top = ScreenManager::Instance()->GetCurrentScreen();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetScreenID(), ScreenID::START_SCREEN) << "back on the start screen";
}
