/*
 * Tests the game's widgets inside a simulated UI: a test builds a small canvas, sends requests,
 * pointers or screen sizes, runs some frames and reads back colours, active flags and layout.
 * Timing is counted in frames of DT, so waits are chosen to fall just short of a limit or just
 * past it. Objects are mostly built inactive and switched on last, so that a component wakes with
 * its references already set. The last test leaves the canvas aside and loads real files from a
 * temporary directory.
 */
#include "platform/ui/UIFixture.h"

#include "platform/AnimatorController.h"
#include "platform/Assets.h"
#include "platform/ImageEncoding.h"
#include "platform/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Image.h"
#include "support/TempDir.h"
#include "ui/AssetMediator.h"
#include "ui/ButtonColorExtraElement.h"
#include "ui/LoadingSpinnerWidget.h"
#include "ui/NonDrawingGraphic.h"
#include "ui/UIAnimator.h"
#include "ui/ZembraCanvas.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// The length of one frame that the timing checks count on: 6 frames make 0.1 s and 12 make 0.2 s.
constexpr float DT = 1.0f / 60.0f;

class WidgetsTest : public UIFixture
{
protected:
    // Plain pointers to parts that live in the scene; they are valid only until the engine is
    // reset or the objects are destroyed.
    struct Spinner
    {
        LoadingSpinnerWidget* widget = nullptr;
        Image* background = nullptr;
        SceneObject* spinner = nullptr;
    };

    // A spinner on a canvas: a half-dark background and a spinning part, built inactive as a
    // template is, with a UI animator that knows "TickRipple" when asked for.
    Spinner MakeSpinner(bool animator, bool fadeOut)
    {
        Canvas* canvas = MakeCanvas();
        RectTransform* root = RectTransform::Create("Spinner", canvas->Object());
        root->Object()->SetActive(false);
        Spinner made;
        // The alpha of 0.6 is the authored value that the tests expect back whenever the spinner
        // is shown, also after a fade has changed it.
        made.background = With<Image>(Element("Background", root->Object(), 0, 0, 720, 1280), glm::vec4(0, 0, 0, 0.6f));
        made.spinner = Element("Wheel", root->Object(), 300, 600, 100, 100)->Object();
        if (animator)
        {
            auto controller = std::make_shared<AnimatorController>();
            controller->AddState("Idle", AnimationClip(0.0f));
            controller->AddState(LoadingSpinnerWidget::ANIM_SPINNER, AnimationClip(0.8f, true));
            UIAnimator::AddTo(*root->Object(), controller);
        }
        made.widget = root->Object()->AddComponent<LoadingSpinnerWidget>();
        made.widget->SetBackground(made.background);
        made.widget->SetSpinner(made.spinner);
        made.widget->SetBackgroundFadeOut(fadeOut);
        // Switched on only after the setters, so whatever the widget does on waking finds its
        // background, its spinner and, if asked for, the animator in place.
        root->Object()->SetActive(true);
        return made;
    }

    static bool Shown(const Spinner& s)
    {
        // All three flags are needed: during the delay the root is already active while the
        // background and the wheel are still hidden.
        return s.widget->Object()->ActiveSelf() && s.background->Object()->ActiveSelf() && s.spinner->ActiveSelf();
    }

    // A canvas of the game's scaler with the safe-area canvas fitted by a ZembraCanvas.
    struct SafeCanvas
    {
        ZembraCanvas* zembra = nullptr;
        RectTransform* safeArea = nullptr;
        Image* background = nullptr;
    };
    SafeCanvas MakeSafeCanvas()
    {
        Canvas* canvas = MakeCanvas("Root", true);
        SafeCanvas made;
        // The background is a sibling of the safe area and not its child, so insets that shrink
        // the safe area leave it covering the whole screen.
        RectTransform* background = RectTransform::Create("Background", canvas->Object());
        background->Stretch();
        made.background = With<Image>(background);
        made.safeArea = RectTransform::Create("SafeArea", canvas->Object());
        made.safeArea->Stretch();
        made.zembra = canvas->Object()->AddComponent<ZembraCanvas>();
        made.zembra->SetCanvas(With<Canvas>(made.safeArea));
        made.zembra->SetBackgroundImage(made.background);
        return made;
    }
};

} // namespace

TEST_F(WidgetsTest, TheSpinnerShowsOnlyForWaitsLongerThanItsDelay)
{
    // A short wait: never seen.
    Spinner s = MakeSpinner(true, false);
    EXPECT_FALSE(s.widget->Object()->ActiveSelf()) << "hidden once created";
    s.widget->RequestSent(1);
    EXPECT_TRUE(s.widget->Object()->ActiveSelf());
    EXPECT_FALSE(s.background->Object()->ActiveSelf()) << "nothing shows before the delay";
    // 0.1 s, half of the 0.2 s delay: the animation already runs although the wheel is not yet
    // visible.
    Frames(6);
    EXPECT_EQ(s.widget->GetComponent<UIAnimator>()->GetCurrentAnim(), LoadingSpinnerWidget::ANIM_SPINNER);
    EXPECT_FALSE(s.spinner->ActiveSelf());
    // The result tells whether the count is now zero. It is true here as 1 drops to 0, and false
    // below while one request is left or when a forced answer takes the count to -1.
    EXPECT_TRUE(s.widget->RequestReceived(false));
    // 20 frames are 0.33 s, well past the delay, so a wait that was answered early must not bring
    // the spinner up later.
    Frames(20);
    EXPECT_FALSE(s.widget->Object()->ActiveSelf());
    EXPECT_FALSE(s.widget->IsActive());

    // Two requests, one answered: still waiting, then shown once the delay has passed.
    s.widget->RequestSent(1);
    s.widget->RequestSent(1);
    EXPECT_FALSE(s.widget->RequestReceived(false));
    EXPECT_TRUE(s.widget->IsWaiting());
    // 11 frames are 0.18 s, just short of the delay; the two after them make 13 frames, or 0.22 s,
    // just past it.
    Frames(11);
    EXPECT_FALSE(Shown(s));
    Frames(2);
    EXPECT_TRUE(Shown(s)) << "after 0.2 s";
    EXPECT_TRUE(s.widget->IsActive());
    // Two frames of tolerance, because the delay can only end on a frame boundary.
    EXPECT_NEAR(s.widget->GetTimeActive(), 0.2f, 2.0f * DT);
    EXPECT_NEAR(s.background->Color().a, 0.6f, 1e-6f) << "the authored alpha";
    EXPECT_TRUE(s.widget->RequestReceived(false));
    EXPECT_FALSE(s.widget->Object()->ActiveSelf()) << "hidden at once without a fade";

    // Nothing pending: an answer changes nothing, a forced one goes below zero.
    EXPECT_TRUE(s.widget->RequestReceived(false));
    EXPECT_EQ(s.widget->GetNumRequests(), 0);
    EXPECT_FALSE(s.widget->RequestReceived(true));
    EXPECT_EQ(s.widget->GetNumRequests(), -1);
    // -1 + 1 = 0, so this request only makes up for the forced answer and leaves nothing to wait
    // for.
    s.widget->RequestSent(1);
    EXPECT_FALSE(s.widget->Object()->ActiveSelf()) << "a count back at 0 shows nothing";

    // No delay: shown at once.
    s.widget->SetDelay(0.0f);
    s.widget->RequestSent(2);
    EXPECT_TRUE(Shown(s));
    s.widget->Clear();
    EXPECT_EQ(s.widget->GetNumRequests(), 0);
    EXPECT_FALSE(s.widget->Object()->ActiveSelf());
}

TEST_F(WidgetsTest, TheSpinnersBackgroundFadesOutAndANewRequestStopsTheFade)
{
    // Built without an animator, which also shows that the widget works when there is none. The
    // zero delay makes the spinner visible at once, so the frames below measure the fade alone.
    Spinner s = MakeSpinner(false, true);
    s.widget->SetDelay(0.0f);
    s.widget->RequestSent(1);
    ASSERT_TRUE(Shown(s));
    s.widget->RequestReceived(false);
    EXPECT_TRUE(s.widget->Object()->ActiveSelf()) << "fading";
    Frames(6);
    // The fade does not start from the authored 0.6: the alpha is the time left divided by 0.2 s.
    // After 6 frames 0.1 s is left, which gives 0.5.
    EXPECT_NEAR(s.background->Color().a, 1.0f - 6.0f * DT / 0.2f, 1e-3f) << "the alpha follows the time left";
    // 13 frames in all, or 0.22 s, one more than the fade needs.
    Frames(7);
    EXPECT_FALSE(s.widget->Object()->ActiveSelf()) << "gone after 0.2 s";
    EXPECT_EQ(s.background->Color().a, 0.0f);

    // A request while the fade runs: the spinner stays, at its authored alpha.
    s.widget->RequestSent(1);
    s.widget->RequestReceived(false);
    // 4 frames are 0.07 s, so the next request arrives in the middle of the fade.
    Frames(4);
    s.widget->RequestSent(1);
    // Half a second is longer than the whole fade. Had the fade kept running, it would have hidden
    // the widget by now.
    Frames(30);
    EXPECT_TRUE(Shown(s));
    EXPECT_NEAR(s.background->Color().a, 0.6f, 1e-6f);
}

// The Part's portrait screen with a notch at the top and a bar at the bottom, and the rules for
// each inset on its own.
TEST_F(WidgetsTest, TheSafeAreaCanvasKeepsTheUIInsideTheSafeArea)
{
    struct Case
    {
        const char* name;
        // Only 0 has an effect: it drops the screen to 0 x 0 once the canvas is built. The other
        // cases keep the 1125 x 2436 set in the loop.
        int screenHeight;
        UIRect safeArea;
        bool top = true;
        bool bottom = true;
        glm::vec2 offsetMin;
        glm::vec2 offsetMax;
    };
    // Safe areas are in pixels, measured from the bottom: {0, 102, 1125, 2202} leaves 102 below
    // and 2436 - 102 - 2202 = 132 above. At about 1.826 pixels to a canvas unit these become
    // 55.857 and 72.285. The top one is negative because offsetMax moves the upper edge down. An
    // area larger than the screen would give negative insets, which count as 0.
    const std::vector<Case> cases = {
        {"notch and bar", 2436, {0, 102, 1125, 2202}, true, true, {0, 55.857f}, {0, -72.285f}},
        {"a notch at the top only", 2436, {0, 0, 1125, 2304}, true, true, {0, 0}, {0, -72.285f}},
        {"a bar at the bottom only", 2436, {0, 102, 1125, 2334}, true, true, {0, 55.857f}, {0, 0}},
        {"no insets", 2436, {0, 0, 1125, 2436}, true, true, {0, 0}, {0, 0}},
        {"top switched off", 2436, {0, 102, 1125, 2202}, false, true, {0, 55.857f}, {0, 0}},
        {"bottom switched off", 2436, {0, 102, 1125, 2202}, true, false, {0, 0}, {0, -72.285f}},
        {"outside the screen", 2436, {0, -40, 1125, 3000}, true, true, {0, 0}, {0, 0}},
        {"horizontal insets are never applied", 2436, {60, 102, 1000, 2202}, true, true, {0, 55.857f}, {0, -72.285f}},
        {"a screen of no height", 0, {0, 102, 1125, 2202}, true, true, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty scene and fresh screen values, so no canvas or safe area
        // from the case before can affect it.
        Engine::Get().Reset();
        ScreenInfo::ResetForTesting();
        ScreenInfo::SetPixelSize(1125, 2436);
        ScreenInfo::SetSafeArea(c.safeArea);
        SafeCanvas canvas = MakeSafeCanvas();
        canvas.zembra->SetUseTopSafeArea(c.top);
        canvas.zembra->SetUseBottomSafeArea(c.bottom);
        if (c.screenHeight == 0)
        {
            ScreenInfo::SetPixelSize(0, 0);
        }
        Frames(1);
        // The anchors must stay stretched over the parent, otherwise the offsets checked next
        // would no longer be the insets.
        EXPECT_EQ(canvas.safeArea->AnchorMin(), glm::vec2(0.0f));
        EXPECT_EQ(canvas.safeArea->AnchorMax(), glm::vec2(1.0f));
        EXPECT_NEAR(canvas.safeArea->OffsetMin().x, c.offsetMin.x, 1e-3f);
        EXPECT_NEAR(canvas.safeArea->OffsetMin().y, c.offsetMin.y, 1e-3f);
        EXPECT_NEAR(canvas.safeArea->OffsetMax().x, c.offsetMax.x, 1e-3f);
        EXPECT_NEAR(canvas.safeArea->OffsetMax().y, c.offsetMax.y, 1e-3f);

        // Fitting again (a hierarchy change) gives the same insets, not smaller ones.
        canvas.safeArea->Object()->NotifyHierarchyChanged();
        canvas.zembra->UpdateSafeArea();
        EXPECT_NEAR(canvas.safeArea->OffsetMin().y, c.offsetMin.y, 1e-3f);
        EXPECT_NEAR(canvas.safeArea->OffsetMax().y, c.offsetMax.y, 1e-3f);
    }
}

TEST_F(WidgetsTest, TheCanvasBackgroundShowsItsSpriteOrHides)
{
    SafeCanvas canvas = MakeSafeCanvas();
    Frames(1);
    EXPECT_FALSE(canvas.background->Object()->ActiveSelf()) << "no sprite: hidden";

    auto texture = std::make_shared<Texture2D>(4, 4);
    // The sprite takes effect inside the call: the checks that follow run before another frame
    // does.
    canvas.zembra->SetBackgroundSprite(Sprite::FromTexture(texture));
    EXPECT_TRUE(canvas.background->Object()->ActiveSelf());
    EXPECT_EQ(canvas.background->GetSprite()->texture, texture);
    const UIDrawList list = Draw();
    const UIDrawList::Item* drawn = list.Find("Background");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->rect, (UIRect{0, 0, static_cast<float>(WIDTH), static_cast<float>(HEIGHT)})) << "over the whole screen";
}

TEST_F(WidgetsTest, ExtraGraphicsOfAButtonFollowItsState)
{
    const glm::vec4 normal{1, 1, 1, 1};
    const glm::vec4 pressed{0.5f, 0.5f, 0.5f, 1};
    const glm::vec4 disabled{0.2f, 0.2f, 0.2f, 0.5f};
    Canvas* canvas = MakeCanvas();
    RectTransform* rect = Element("Play", canvas->Object(), 100, 100, 200, 80);
    rect->Object()->SetActive(false);
    With<Image>(rect);
    auto* button = With<Button>(rect);
    Image* icon = With<Image>(Element("Icon", rect->Object(), 10, 10, 40, 40), glm::vec4(0, 1, 0, 1));
    // The icon lies within the button's area, so it is taken out of raycasting to leave the
    // presses to the button.
    icon->SetRaycastTarget(false);
    auto* extra = With<ButtonColorExtraElement>(rect);
    ButtonColorExtraElement::ExtraElementColor set;
    // The set names only the icon. The button's own image is not listed, so the colours checked
    // here come from the extra element.
    set.m_targetGraphics = {icon};
    set.m_normalColor = normal;
    set.m_pressedColor = pressed;
    set.m_disabledColor = disabled;
    extra->SetExtraElementsToColor({set});
    rect->Object()->SetActive(true);
    Frames(1);
    EXPECT_EQ(icon->Color(), normal);

    // Pressed until the pointer goes up, or leaves.
    Pointer(PointerPhase::Down, 150, 130);
    // Several frames, to show that the pressed colour lasts for as long as the pointer is held.
    Frames(3);
    EXPECT_EQ(icon->Color(), pressed);
    Pointer(PointerPhase::Up, 150, 130);
    Frames(1);
    EXPECT_EQ(icon->Color(), normal);
    Pointer(PointerPhase::Down, 150, 130);
    Frames(1);
    // The button spans 100 to 300 across and 100 to 180 down the other axis, so this point is well
    // outside it. The pointer is then released there, so that the next press starts afresh.
    Pointer(PointerPhase::Move, 600, 900);
    Frames(1);
    EXPECT_EQ(icon->Color(), normal) << "the pointer left";
    Pointer(PointerPhase::Up, 600, 900);
    Frames(1);

    // Not interactable: the disabled colour, and pointers change nothing until it is again.
    button->SetInteractable(false);
    Frames(1);
    EXPECT_EQ(icon->Color(), disabled);
    Pointer(PointerPhase::Down, 150, 130);
    Frames(1);
    EXPECT_EQ(icon->Color(), disabled);
    // Releasing over a disabled button must not bring back the normal colour, as it does for an
    // enabled one.
    Pointer(PointerPhase::Up, 150, 130);
    Frames(1);
    EXPECT_EQ(icon->Color(), disabled);
    button->SetInteractable(true);
    Frames(1);
    EXPECT_EQ(icon->Color(), normal);
    // Counted at the end, so the handlers must not have been added again when the button was
    // disabled and enabled.
    EXPECT_EQ(extra->GetComponent<EventTrigger>()->Triggers().size(), 3u) << "down, exit and up";
}

TEST_F(WidgetsTest, ANonDrawingGraphicTakesTouchesAndDrawsNothing)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* rect = Element("Hit", canvas->Object(), 0, 0, 300, 300);
    auto* graphic = With<NonDrawingGraphic>(rect);
    // Marking the graphic dirty would normally ask for a rebuild; here both calls must leave the
    // request count at 0.
    graphic->SetVerticesDirty();
    graphic->SetMaterialDirty();
    EXPECT_EQ(graphic->RebuildRequests(), 0);
    const UIDrawList list = Draw();
    const UIDrawList::Item* item = list.Find("Hit");
    // Being absent from the draw list and being listed without vertices are both accepted, since
    // neither puts anything on the screen.
    EXPECT_TRUE(item == nullptr || item->vertexCount == 0) << "no triangles";
    EXPECT_EQ(EventSystem::RaycastObject({150, 150}), rect->Object());
}

TEST_F(WidgetsTest, TheAssetMediatorLoadsPackagedFilesAndPictures)
{
    TempDir dir("zorblit-assets");
    std::filesystem::create_directories(dir.Path() / "Textures");
    {
        // The inner block closes the streams before anything is loaded; until then the written
        // bytes could still sit in their buffers.
        std::ofstream text(dir.Path() / "Configs.txt", std::ios::binary);
        text << "packaged";
        Texture2D picture(3, 2);
        // One marked pixel off the first row: in a picture two rows high, a load that flips it
        // would move the colour to (1, 0) and fail the check below.
        picture.SetPixel(1, 1, Color32{10, 20, 30, 255});
        const std::vector<uint8_t> png = ImageEncoding::EncodePng(picture);
        std::ofstream file(dir.Path() / "Textures" / "Badge.png", std::ios::binary);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::ofstream broken(dir.Path() / "Textures" / "Broken.png", std::ios::binary);
        broken << "not a picture";
    }
    Assets::SetRoot(dir.Path());
    AssetMediator& assets = AssetMediator::Instance();
    assets.Touch();
    EXPECT_EQ(&AssetMediator::Instance(), &assets);
    EXPECT_EQ(assets.LoadAsset("any_bundle", "Configs.txt"), std::optional<std::string>("packaged")) << "the bundle is not used";
    EXPECT_EQ(assets.LoadAsset("", "Missing.txt"), std::nullopt);
    // This path climbs out of the root and back to a file that does exist, so the refusal must
    // come from the path itself and not from a missing file.
    EXPECT_EQ(assets.LoadAsset("", "../" + dir.Path().filename().string() + "/Configs.txt"), std::nullopt)
        << "no path out of the assets";

    // The name is given without an extension, yet it must find Badge.png; the broken picture below
    // is asked for by its full name.
    std::shared_ptr<Texture2D> badge = assets.LoadTexture("Textures/Badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->Width(), 3);
    EXPECT_EQ(badge->GetPixel(1, 1).g, 20);
    // Data that cannot be decoded gives null, just as a missing file does, so callers have a
    // single failure to handle.
    EXPECT_EQ(assets.LoadTexture("Textures/Broken.png"), nullptr);
    EXPECT_EQ(assets.LoadTexture("Textures/None"), nullptr);
}
