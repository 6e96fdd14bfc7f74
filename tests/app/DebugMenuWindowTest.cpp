#include "app/LevelWindowFixture.h"

#include "game/ZorblitBootstrap.h"
#include "game/ZorblitDebug.h"
#include "ui/ZembraDebugMenu.h"
#include "ui/ZembraDebugPage.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/Text.h"

#include <cstdlib>
#include <memory>
#include <string>

using namespace Platform;

namespace
{

// The game's first scene in a portrait window with the debug menu kept, as a developer build
// started with --debug-menu keeps it: the toggle in the corner, the panel it opens, the pages.
class DebugMenuWindowTest : public LevelWindowFixture<540, 960>
{
protected:
    DebugMenuWindowTest() : LevelWindowFixture("zorblit-debug-menu-window") {}

    void TearDown() override
    {
        ZembraDebugMenu::SetKeepAlive(false);
        LevelWindowFixture::TearDown();
        for (const char* path : {ZorblitDebug::PREFAB_NAME, ZembraDebugMenu::PREFAB_NAME, ZembraDebugMenu::PAGE_PREFAB_NAME})
        {
            Templates::Unregister(path);
        }
    }

    static glm::ivec2 Centre(const SceneObject& object)
    {
        Canvas::UpdateAll();
        const auto corners = object.GetComponent<RectTransform>()->WorldCorners();
        return glm::ivec2((corners[0] + corners[2]) * 0.5f);
    }
    void Click(const SceneObject& object)
    {
        const glm::ivec2 at = Centre(object);
        Input::QueuePointer({PointerPhase::Down, 0, static_cast<float>(at.x), static_cast<float>(at.y)});
        Input::QueuePointer({PointerPhase::Up, 0, static_cast<float>(at.x), static_cast<float>(at.y)});
        Frames(2);
    }
    using LevelWindowFixture::Distance;
    static int Distance(const Color32& a, const glm::vec4& b) { return Distance(a, Opaque(b)); }
};

} // namespace

TEST_F(DebugMenuWindowTest, ToggleOpensThePanelAndNextShowsTheSecondPage)
{
    CacheAllPackagedContent();
    ZembraDebugMenu::SetKeepAlive(true);
    ZorblitBootstrap::CreateFirstScene();
    RefuseConsentQuestion();
    Frames(30);
    auto* menu = Engine::Get().FindComponentOfType<ZorblitDebug>();
    ASSERT_NE(menu, nullptr) << "the kept menu stands in the scene";
    SceneObject* toggle = menu->PanelToggle()->Object();

    // The round toggle in the upper-left corner, in its colour, over the game.
    const std::unique_ptr<Texture2D> closed = SuiteWindow::Shot("debug_menu_window_toggle");
    ASSERT_NE(closed, nullptr);
    const glm::ivec2 centre = Centre(*toggle);
    EXPECT_LT(centre.x, WIDTH / 4);
    EXPECT_GT(centre.y, HEIGHT * 3 / 4);
    const auto square = toggle->GetComponent<RectTransform>()->WorldCorners();
    const int radius = static_cast<int>((square[2].x - square[0].x) * 0.5f);
    // Below the label, inside the disc.
    const Color32 disc = closed->GetPixel(centre.x, centre.y - radius * 2 / 3);
    EXPECT_LT(Distance(disc, menu->PanelToggle()->Color()), 60) << "the toggle's disc is not drawn in its colour";
    // Just outside the disc's round edge, near the square's corner, the game shows.
    const Color32 corner = closed->GetPixel(centre.x - radius + 2, centre.y - radius + 2);
    EXPECT_GT(Distance(corner, menu->PanelToggle()->Color()), 60) << "the toggle is not round";
    EXPECT_FALSE(menu->Panel()->ActiveInHierarchy());

    // A click opens the panel on the first page.
    Click(*toggle);
    ASSERT_TRUE(menu->Panel()->ActiveInHierarchy());
    Frames(2);
    const std::unique_ptr<Texture2D> open = SuiteWindow::Shot("debug_menu_window_panel");
    ASSERT_NE(open, nullptr);
    ZembraDebugPage* first = menu->GetPage(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Object()->ActiveInHierarchy());
    auto* panelImage = menu->Panel()->GetComponent<Image>();
    // Between the previous and next buttons the panel's own grey shows.
    SceneObject* prev = menu->Panel()->FindChild("PrevButton");
    SceneObject* next = menu->Panel()->FindChild("NextButton");
    ASSERT_NE(prev, nullptr);
    ASSERT_NE(next, nullptr);
    const glm::ivec2 between = (Centre(*prev) + Centre(*next)) / 2;
    EXPECT_LT(Distance(open->GetPixel(between.x, between.y), panelImage->Color()), 40) << "no panel";
    // The buttons are white.
    const Color32 nextFace = open->GetPixel(Centre(*next).x - 60, Centre(*next).y);
    EXPECT_LT(Distance(nextFace, glm::vec4(1.0f)), 30) << "the next button is not white";

    // "Next" shows the second page.
    Click(*next);
    Frames(2);
    EXPECT_FALSE(first->Object()->ActiveInHierarchy());
    ZembraDebugPage* second = menu->GetPage(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Object()->ActiveInHierarchy());
    EXPECT_EQ(second->Object()->FindChild(ZembraDebugPage::TITLE_NAME)->GetComponent<Text>()->GetText(), "Grovik");
    const std::unique_ptr<Texture2D> paged = SuiteWindow::Shot("debug_menu_window_second_page");
    ASSERT_NE(paged, nullptr);
    // The title's black letters stand in the title strip of the second page.
    Canvas::UpdateAll();
    const auto strip = second->Object()->FindChild(ZembraDebugPage::TITLE_NAME)->GetComponent<RectTransform>()->WorldCorners();
    int dark = 0;
    for (int x = static_cast<int>(strip[0].x); x < static_cast<int>(strip[2].x); ++x)
    {
        const Color32 pixel = paged->GetPixel(x, static_cast<int>((strip[0].y + strip[2].y) * 0.5f));
        dark += pixel.r + pixel.g + pixel.b < 150 ? 1 : 0;
    }
    EXPECT_GT(dark, 5) << "no title drawn";
}
