/*
 * Plays the way from earned XP to an opened gift box and checks it both by the state of the
 * screens and by pixels of pictures taken on the way. The fixture registers a template for a
 * screen carrying the XP bar; the test pushes that screen over the first scene, gives XP in two
 * portions and taps the gift. The frames run between the steps matter, as the bar, the level-up
 * and the box need them to advance.
 */
#include "app/LevelWindowFixture.h"

#include "game/ZorblitBootstrap.h"
#include "meta/XPBar.h"
#include "meta/XPBarScreen.h"
#include "meta/XPManager.h"
#include "meta/XPRewardScreen.h"
#include "meta/objects/InventoryItem.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>

using namespace Platform;

namespace
{

constexpr const char* BAR_SCREEN = "Tests/XPWindow/BarScreen";

// The game's first scene in a portrait window with a screen that carries the XP bar: XP fills
// the bar, the level-up brings the gift box, a tap opens it on the won ball.
class XPWindowTest : public LevelWindowFixture<540, 960>
{
protected:
    XPWindowTest() : LevelWindowFixture("zorblit-xp-window") {}

    void SetUp() override
    {
        LevelWindowFixture::SetUp();
        // A skip or failed assertion in the base SetUp only leaves that function, so this one has
        // to stop by itself. GoogleTest still calls TearDown afterwards, which then unregisters a
        // name that was not registered.
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        Templates::Register(BAR_SCREEN, [](SceneObject& root) {
            ZorblitScreenManager::BuildScreen<XPBarScreen>(root, {ScreenID::SHOP_SCREEN, true})->SetXPBar(XPBar::PREFAB_NAME);
        });
    }
    void TearDown() override
    {
        Templates::Unregister(BAR_SCREEN);
        LevelWindowFixture::TearDown();
    }

    // The layout is updated first, as the corners may otherwise be out of date. Corners 0 and 2
    // lie opposite each other: (100, 200) and (300, 260) give a tap at (200, 230). Down and up are
    // only queued, so two frames run before the caller goes on.
    void Tap(const RectTransform* element)
    {
        Canvas::UpdateAll();
        const auto corners = element->WorldCorners();
        const glm::vec3 middle = (corners[0] + corners[2]) * 0.5f;
        Input::QueuePointer({PointerPhase::Down, 0, middle.x, middle.y});
        Input::QueuePointer({PointerPhase::Up, 0, middle.x, middle.y});
        Frames(2);
    }
};

} // namespace

TEST_F(XPWindowTest, ALevelUpOpensTheGiftBoxOnTheWonBall)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    RefuseConsentQuestion();
    Frames(30);
    // The cast is unchecked and holds because the template under BAR_SCREEN builds an XPBarScreen;
    // the assertion below catches only a null.
    auto* screen = static_cast<XPBarScreen*>(ScreenManager::Instance()->PushScreen(BAR_SCREEN, false));
    ASSERT_NE(screen, nullptr);
    Frames(30);
    XPBar* bar = screen->GetXPBar();
    ASSERT_NE(bar, nullptr);
    Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
    const int threshold = xp->GetNextLevelXPForLevel();
    ASSERT_GT(threshold, 0) << "the packaged settings hold a level list";

    // Most of the way: the bar is drawn part full.
    xp->GiveXP(threshold * 2 / 3);
    Frames(240);
    // Multiplying before dividing keeps the share in integers: a threshold of 100 gives 66 and the
    // text 66/100, while 2 / 3 alone would be 0.
    EXPECT_EQ(bar->GetParts().xpText->GetText(), std::to_string(threshold * 2 / 3) + "/" + std::to_string(threshold));
    const std::unique_ptr<Texture2D> filling = Shot("xp_window_bar");
    ASSERT_NE(filling, nullptr);
    const RectTransform* track = bar->GetParts().xpText->Object()->GetComponent<RectTransform>();
    Canvas::UpdateAll();
    const auto corners = track->WorldCorners();
    // Rows from the bottom: left of the middle the fill shows, near the right end the dark track.
    const int row = static_cast<int>((corners[0].y + corners[1].y) * 0.5f) - 8;
    // With the label's rectangle from x 100 to 400, the samples fall at 112 and 388, on either
    // side of a fill ending near 300.
    const Color32 filled = filling->GetPixel(static_cast<int>(corners[0].x) + 12, row);
    const Color32 empty = filling->GetPixel(static_cast<int>(corners[2].x) - 12, row);
    EXPECT_GT(Distance(filled, empty), 120) << "fill and track look alike";

    // The rest: the level-up and, half a second later, the gift box.
    xp->GiveXP(threshold);
    XPRewardScreen* box = nullptr;
    // Both portions together make about five thirds of the threshold, 166 for a threshold of 100.
    // The cast gives null for other screens, so the loop ends on the first frame with the gift box
    // in front, or after 900 frames without one.
    for (int i = 0; i < 900 && box == nullptr; ++i)
    {
        Frames(1);
        box = dynamic_cast<XPRewardScreen*>(ScreenManager::Instance()->GetCurrentScreen());
    }
    ASSERT_NE(box, nullptr) << "no gift box";
    EXPECT_EQ(xp->GetLevel(), 2);
    ASSERT_NE(box->GetItem(), nullptr);
    Frames(90);
    const RectTransform* gift = nullptr;
    for (SceneObject* child : box->GetParts().boxAnimator->Object()->Children())
    {
        if (child->Name() == "Gift")
        {
            gift = child->GetComponent<RectTransform>();
        }
    }
    ASSERT_NE(gift, nullptr);
    Tap(gift);
    Frames(60);
    ASSERT_TRUE(box->HasOpened());
    const std::unique_ptr<Texture2D> opened = Shot("xp_window_gift_box");
    ASSERT_NE(opened, nullptr);

    const XPRewardScreen::Parts parts = box->GetParts();
    EXPECT_FALSE(parts.cupImage->IsSpriteMissing()) << "the ball's picture is packaged";
    EXPECT_NE(parts.cupImage->GetSprite(), nullptr);
    EXPECT_FALSE(parts.cupName->GetText().empty());
    EXPECT_NE(parts.chanceText->GetText().find("Balls"), std::string::npos) << parts.chanceText->GetText();
    EXPECT_TRUE(parts.equipButton->Object()->ActiveInHierarchy());
    // The picture stands out of the shade behind the box.
    Canvas::UpdateAll();
    const auto picture = parts.cupImage->Object()->GetComponent<RectTransform>()->WorldCorners();
    const Color32 middle = opened->GetPixel(static_cast<int>((picture[0].x + picture[2].x) * 0.5f),
                                            static_cast<int>((picture[0].y + picture[2].y) * 0.5f));
    const Color32 shade = opened->GetPixel(8, HEIGHT / 2);
    EXPECT_GT(Distance(middle, shade), 120) << "the picture does not show";
}
