// The cross-promotion placements' templates: the full-screen popup, the bottom banner and the
// start screen's ambient tile. Plain shapes and the UI font; the ad itself is the player's image.
#include "ads/CrossPromotionTemplates.h"

#include "ads/CrossPromotion.h"
#include "ads/CrossPromotionAmbient.h"
#include "ads/CrossPromotionBanner.h"
#include "ads/CrossPromotionInterstitialPopup.h"
#include "core/PopupBase.h"
#include "ui/LoadingSpinnerWidget.h"
#include "ui/UIShapes.h"

#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace
{

using Platform::RectTransform;
using Platform::SceneObject;

// The fourth number is opacity: SHADE at 0.78 lets the screens behind show faintly, while the
// other colours here are opaque.
const glm::vec4 SHADE{0.0f, 0.0f, 0.0f, 0.78f};
const glm::vec4 FRAME{0.12f, 0.13f, 0.18f, 1.0f};
const glm::vec4 SCREEN{0.05f, 0.05f, 0.07f, 1.0f};
const glm::vec4 CLOSE{0.93f, 0.28f, 0.32f, 1.0f};
const glm::vec4 BADGE{1.0f, 0.78f, 0.18f, 1.0f};
const glm::vec4 INK{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 DARK_INK{0.1f, 0.1f, 0.12f, 1.0f};

// The popup's picture: portrait, like the promotion videos shown in it.
constexpr glm::vec2 POPUP_PICTURE{540.0f, 960.0f};
// Added on both sides, so the popup's frame measures 564 by 984 around the 540 by 960 picture.
constexpr float POPUP_BORDER = 12.0f;
constexpr glm::vec2 BANNER_SIZE{750.0f, 120.0f};
// The tile hangs from the top of the place its screen keeps for it, inside a thin frame, clear
// of the buttons below that place.
constexpr float TILE_BORDER = 6.0f;
constexpr glm::vec2 TILE_SIZE{128.0f, 128.0f};

// The player's image and its container, with a spinner over them while the ad is fetched. The
// container holds the picture, so a hidden ad shows the dark screen behind it.
CrossPromotion* AddPlayer(SceneObject& owner, SceneObject* screen, glm::vec2 size)
{
    RectTransform* container = UIShapes::Box("AdContainer", screen, {0.0f, 0.0f}, size);
    auto* picture = UIShapes::Box("Picture", container->Object(), {0.0f, 0.0f}, size)->Object()->AddComponent<Platform::Image>(INK);
    // The picture takes no touches itself; each placement puts a transparent tap area over it.
    picture->SetRaycastTarget(false);

    // Made after the container, so it lies on top, and beside it rather than inside, so that
    // hiding the container does not hide the spinner with it.
    RectTransform* spinnerRoot = UIShapes::Box("Spinner", screen, {0.0f, 0.0f}, size);
    auto* spinner = spinnerRoot->Object()->AddComponent<LoadingSpinnerWidget>();
    spinner->SetBackground(spinnerRoot->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f, 0.0f, 0.0f, 0.4f)));
    RectTransform* dot = UIShapes::Box("Dot", spinnerRoot->Object(), {0.0f, 0.0f}, {48.0f, 48.0f});
    dot->Object()->AddComponent<Platform::Image>(INK)->SetRaycastTarget(false);
    spinner->SetSpinner(dot->Object());

    // The player sits on the owner, which need not be the picture's parent: the tile passes its
    // root as owner and its inner screen as parent. Code that looks for the component must look on
    // the owner.
    auto* player = owner.AddComponent<CrossPromotion>();
    player->SetImage(picture);
    player->SetVisualContainer(container->Object());
    player->SetLoadingSpinner(spinner);
    return player;
}

void BuildPopup(SceneObject& root)
{
    RectTransform::Ensure(root).Stretch();
    // The popup component comes first because both buttons below are bound to it.
    auto* popup = root.AddComponent<CrossPromotionInterstitialPopup>();

    RectTransform* backdrop = RectTransform::Create("Backdrop", &root);
    backdrop->Stretch();
    // Blocks touches to the screens behind; a tap beside the ad does nothing.
    backdrop->Object()->AddComponent<Platform::Image>(SHADE);

    const glm::vec2 frameSize = POPUP_PICTURE + glm::vec2(2.0f * POPUP_BORDER);
    RectTransform* panel = UIShapes::Box("Panel", &root, {0.0f, -20.0f}, frameSize);
    panel->Object()->AddComponent<Platform::Image>(FRAME);
    RectTransform* screen = UIShapes::Box("Screen", panel->Object(), {0.0f, 0.0f}, POPUP_PICTURE);
    screen->Object()->AddComponent<Platform::Image>(SCREEN)->SetRaycastTarget(false);

    CrossPromotion* player = AddPlayer(*screen->Object(), screen->Object(), POPUP_PICTURE);
    popup->SetPlayer(player);

    // The ad's tap area covers the picture.
    RectTransform* tap = UIShapes::Box("AdButton", screen->Object(), {0.0f, 0.0f}, POPUP_PICTURE);
    // Fully transparent, but its touches are not switched off as the picture's are, so the button
    // has an area to be hit. Being made after the player's parts, it lies over the spinner too.
    tap->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    UIShapes::Bind(*tap->Object()->AddComponent<Platform::Button>(), popup, &CrossPromotionInterstitialPopup::PressedAdd);

    // Offsets count from the panel's centre: in the 564 by 984 frame the badge lands at -238, 464,
    // near the top left corner.
    RectTransform* badge = UIShapes::Box("AdBadge", panel->Object(), {-frameSize.x / 2.0f + 44.0f, frameSize.y / 2.0f - 28.0f}, {64.0f, 34.0f});
    badge->Object()->AddComponent<Platform::Image>(BADGE)->SetRaycastTarget(false);
    UIShapes::Label("Label", badge->Object(), {0.0f, 0.0f}, {64.0f, 34.0f}, "AD", 22, DARK_INK);

    // Centred at 272, 482, the 84-unit button reaches 32 units past the frame's right and top
    // edges. It is made on the panel after the screen, so the ad's tap area does not cover it.
    Platform::Button* close = UIShapes::TextButton("CloseButton", panel->Object(),
                                                   {frameSize.x / 2.0f - 10.0f, frameSize.y / 2.0f - 10.0f},
                                                   {84.0f, 84.0f}, CLOSE, "X", 44);
    UIShapes::Bind(*close, popup, &CrossPromotionInterstitialPopup::PressedX);

    // The string repeats the name given to the panel's box above; rename both together.
    PopupBase::AddAnimator(root, "Panel");
}

void BuildBanner(SceneObject& root)
{
    RectTransform& rect = RectTransform::Ensure(root);
    // Anchors and pivot share the bottom centre, so the bar rests on its parent's lower edge and
    // its 120 units extend upwards.
    rect.SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    rect.SetPivot({0.5f, 0.0f});
    rect.SetSizeDelta(BANNER_SIZE);
    rect.SetAnchoredPosition({0.0f, 0.0f});
    root.AddComponent<Platform::Image>(SCREEN);
    auto* banner = root.AddComponent<CrossPromotionBanner>();
    CrossPromotion* player = AddPlayer(root, &root, BANNER_SIZE);
    banner->SetPlayer(player);
    RectTransform* tap = UIShapes::Box("AdButton", &root, {0.0f, 0.0f}, BANNER_SIZE);
    tap->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    UIShapes::Bind(*tap->Object()->AddComponent<Platform::Button>(), banner, &CrossPromotionBanner::PressedButton);
}

void BuildAmbientTile(SceneObject& root)
{
    RectTransform& rect = RectTransform::Ensure(root);
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.SetPivot({0.5f, 1.0f});
    rect.SetAnchoredPosition({0.0f, 0.0f});
    // The border counts on both sides, making the root 140 by 140 and leaving 6 units of frame
    // around the 128-unit screen.
    rect.SetSizeDelta(TILE_SIZE + glm::vec2(2.0f * TILE_BORDER));
    root.AddComponent<Platform::Image>(FRAME)->SetRaycastTarget(false);
    RectTransform* screen = UIShapes::Box("Screen", &root, {0.0f, 0.0f}, TILE_SIZE);
    screen->Object()->AddComponent<Platform::Image>(SCREEN)->SetRaycastTarget(false);
    CrossPromotion* player = AddPlayer(root, screen->Object(), TILE_SIZE);
    (void)player;
    // This component joins the root that already holds the player. Unlike the popup and the banner
    // it is not handed the player through a setter here, so keep the two on the same object.
    auto* ambient = root.AddComponent<CrossPromotionAmbient>();
    RectTransform* tap = UIShapes::Box("AdButton", screen->Object(), {0.0f, 0.0f}, TILE_SIZE);
    tap->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    UIShapes::Bind(*tap->Object()->AddComponent<Platform::Button>(), ambient, &CrossPromotionAmbient::PressedButton);
    // Lands at -40, 50 from the tile's centre, inside the picture. It is made after the tap area
    // and overlaps it, so its image must not take touches or it would block taps on that corner.
    RectTransform* badge = UIShapes::Box("AdBadge", &root, {-TILE_SIZE.x / 2.0f + 24.0f, TILE_SIZE.y / 2.0f - 14.0f}, {44.0f, 26.0f});
    badge->Object()->AddComponent<Platform::Image>(BADGE)->SetRaycastTarget(false);
    UIShapes::Label("Label", badge->Object(), {0.0f, 0.0f}, {44.0f, 26.0f}, "AD", 16, DARK_INK);
}

} // namespace

void RegisterCrossPromotionTemplates()
{
    // Each builder is handed over under the name constant of its own component class, so a renamed
    // template changes in one place.
    Platform::Templates::Register(CrossPromotionInterstitialPopup::PREFAB_NAME, BuildPopup);
    Platform::Templates::Register(CrossPromotionBanner::PREFAB_NAME, BuildBanner);
    Platform::Templates::Register(CrossPromotionAmbient::PREFAB_NAME, BuildAmbientTile);
}
