// The templates of the XP system's customise screen: the screen with its rows in a vertical
// list, the row, the item cell, and the first-time overlay of the customise button. Plain shapes
// in the game's interface colours and the UI font; the items' icons are built with the game.
#include "meta/Category.h"
#include "meta/CustomiseButton.h"
#include "meta/CustomiseScreen.h"
#include "meta/InventoryItemCell.h"
#include "meta/XPBar.h"
#include "meta/XPTemplates.h"

#include "ui/CustomiseFTUE.h"
#include "ui/UIAnimator.h"
#include "ui/UIShapes.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/AnimationClip.h"
#include "platform/AnimationCurve.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>

namespace
{

using Platform::AnimatedProperty;
using Platform::AnimationClip;
using Platform::AnimationCurve;
using Platform::CurveEase;
using Platform::RectTransform;
using Platform::SceneObject;

const glm::vec4 ROW_PLATE{0.0f, 0.0f, 0.0f, 0.14f};
const glm::vec4 LOCK_SHADE{0.1f, 0.1f, 0.16f, 0.45f};
const glm::vec4 VIDEO{0.96f, 0.36f, 0.22f, 1.0f};
constexpr float ROUND = 22.0f;

// In canvas units of the portrait reference resolution.
constexpr float HEADER_HEIGHT = 140.0f;
constexpr float LIST_WIDTH = 690.0f;
constexpr float ROW_HEIGHT = 380.0f;
constexpr float ROW_SPACING = 24.0f;
constexpr float TITLE_HEIGHT = 60.0f;
constexpr float LIST_OFFSET = 40.0f;
constexpr glm::vec2 CELL_SIZE{214.0f, 296.0f};
constexpr glm::vec2 CARD_SIZE{200.0f, 250.0f};
constexpr float EQUIPPED_STRIP = 44.0f;
constexpr float CELL_SPACING = 20.0f;
constexpr float PICTURE = 120.0f;
constexpr float EXIT_TIME = 0.25f;
constexpr float EXIT_DROP = 80.0f;

// A padlock of that height's scale: body and shackle.
RectTransform* Padlock(const std::string& name, SceneObject* parent, glm::vec2 position, float scale, const glm::vec4& colour,
                       const glm::vec4& hole)
{
    RectTransform* lock = UIShapes::Box(name, parent, position, glm::vec2(46.0f, 60.0f) * scale);
    SceneObject* body = UIShapes::Panel("Body", lock->Object(), glm::vec2(0.0f, -10.0f) * scale, glm::vec2(46.0f, 36.0f) * scale, colour,
                                        8.0f * scale)->Object();
    UIShapes::Panel("Shackle", lock->Object(), glm::vec2(0.0f, 12.0f) * scale, glm::vec2(30.0f, 30.0f) * scale, colour, 15.0f * scale);
    UIShapes::Panel("Hole", lock->Object(), glm::vec2(0.0f, 10.0f) * scale, glm::vec2(14.0f, 16.0f) * scale, hole, 7.0f * scale);
    UIShapes::Panel("Keyhole", body, {0.0f, 0.0f}, glm::vec2(8.0f, 14.0f) * scale, hole, 4.0f * scale);
    return lock;
}

void BuildCell(SceneObject& root)
{
    RectTransform::Ensure(root).SetSizeDelta(CELL_SIZE);
    auto* cell = root.AddComponent<InventoryItemCell>();
    InventoryItemCellBase::Parts parts;

    // The equipped mark stands behind the card: a green rim with a strip under the card that
    // says so.
    Platform::Image* rim = UIShapes::Panel("Equipped", &root, {0.0f, 0.0f}, CELL_SIZE, UIShapes::POSITIVE, ROUND + 6.0f);
    const float stripY = -CELL_SIZE.y / 2.0f + EQUIPPED_STRIP / 2.0f;
    UIShapes::KeyLabel("Label", rim->Object(), {0.0f, stripY}, {CELL_SIZE.x - 16.0f, EQUIPPED_STRIP}, 24, "Customise.Equipped");
    parts.equippedOverlay = &rim->GetRectTransform();

    const float cardY = EQUIPPED_STRIP / 2.0f - 4.0f;
    // The card takes the press.
    Platform::Image* cardFace = UIShapes::Panel("Card", &root, {0.0f, cardY}, CARD_SIZE, UIShapes::CARD, ROUND);
    cardFace->SetRaycastTarget(true);
    auto* card = cardFace->Object()->AddComponent<Platform::Button>();
    card->SetTargetGraphic(cardFace);
    UIShapes::Bind(*card, static_cast<InventoryItemCellBase*>(cell), &InventoryItemCellBase::OnCellPressed);
    SceneObject* face = cardFace->Object();

    const float pictureY = CARD_SIZE.y / 2.0f - 12.0f - PICTURE / 2.0f;
    parts.image = UIShapes::Panel("Picture", face, {0.0f, pictureY}, {PICTURE, PICTURE}, UIShapes::INK, 0.0f);
    const float titleY = pictureY - PICTURE / 2.0f - 20.0f;
    parts.title = UIShapes::Label("Title", face, {0.0f, titleY}, {CARD_SIZE.x - 16.0f, 36.0f}, {}, 26, UIShapes::DARK_INK);
    parts.titleLockedImage = Padlock("TitleLock", face, {0.0f, titleY - 4.0f}, 0.55f, UIShapes::DARK_INK, UIShapes::CARD);

    // Over the picture while the item is locked: a shade and a padlock.
    Platform::Image* shade = UIShapes::Panel("LockedOverlay", face, {0.0f, pictureY}, {PICTURE, PICTURE}, LOCK_SHADE, 16.0f);
    Padlock("Lock", shade->Object(), {0.0f, 0.0f}, 1.0f, UIShapes::CARD, LOCK_SHADE);
    parts.unlockedOverlay = &shade->GetRectTransform();

    // The equip pill at the bottom, with the video mark when equipping asks for a video.
    Platform::Image* equip =
        UIShapes::Panel("EquipButton", face, {0.0f, -CARD_SIZE.y / 2.0f + 32.0f}, {150.0f, 44.0f}, UIShapes::POSITIVE, 22.0f);
    UIShapes::KeyLabel("Label", equip->Object(), {10.0f, 0.0f}, {110.0f, 44.0f}, 24, "Customise.Equip");
    Platform::Image* video = UIShapes::Panel("VideoIcon", equip->Object(), {-52.0f, 0.0f}, {32.0f, 32.0f}, VIDEO, 16.0f);
    UIShapes::Label("Glyph", video->Object(), {2.0f, 0.0f}, {32.0f, 32.0f}, "\u25B6", 16);
    parts.equipButton = &equip->GetRectTransform();
    parts.equipButtonVideoIcon = &video->GetRectTransform();

    // The new-item badge at the card's top right corner.
    if (SceneObject* badge = Platform::Templates::Instantiate(XPTemplates::NOTIFICATION_BADGE, face))
    {
        RectTransform::Ensure(*badge).SetAnchoredPosition({CARD_SIZE.x / 2.0f - 12.0f, CARD_SIZE.y / 2.0f - 12.0f});
    }
    cell->SetParts(parts);
}

void BuildRow(SceneObject& root)
{
    RectTransform::Ensure(root).SetSizeDelta({LIST_WIDTH, ROW_HEIGHT});
    auto* row = root.AddComponent<Category>();
    Category::Parts parts;
    parts.itemCellGO = CustomiseScreen::CELL_PREFAB;
    UIShapes::Panel("Plate", &root, {0.0f, 0.0f}, {LIST_WIDTH, ROW_HEIGHT}, ROW_PLATE, ROUND);
    Platform::Text* title = UIShapes::Label("Title", &root, {0.0f, ROW_HEIGHT / 2.0f - TITLE_HEIGHT / 2.0f - 4.0f},
                                            {LIST_WIDTH - 48.0f, TITLE_HEIGHT}, {}, 36);
    title->SetAlignment(Platform::TextAnchor::MiddleLeft);
    parts.title = title;

    // The cells in a horizontal scroll view under the title.
    const float viewHeight = ROW_HEIGHT - TITLE_HEIGHT - 12.0f;
    RectTransform* view = UIShapes::Box("ScrollView", &root, {0.0f, -(TITLE_HEIGHT + 12.0f) / 2.0f + 2.0f}, {LIST_WIDTH - 20.0f, viewHeight});
    view->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    auto* scroll = view->Object()->AddComponent<Platform::ScrollView>();
    scroll->SetVertical(false);
    RectTransform* content = RectTransform::Create("Grid", view->Object());
    content->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    content->SetPivot({0.0f, 0.5f});
    content->SetAnchoredPosition({0.0f, 0.0f});
    auto* grid = content->Object()->AddComponent<Platform::GridLayoutGroup>();
    grid->SetCellSize(CELL_SIZE);
    grid->SetSpacing({CELL_SPACING, 0.0f});
    // One line: the row sizes the grid to exactly its cells, which a flexible grid fits side by side.
    grid->SetConstraint(Platform::GridLayoutGroup::Constraint::Flexible);
    scroll->SetContent(content);
    parts.grid = grid;
    parts.scrollview = scroll;
    row->SetParts(parts);
}

// The screen's transitions, and its own entry and exit: the list drops and fades, then the
// screen leaves as every screen does.
std::shared_ptr<const Platform::AnimatorController> ScreenController()
{
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>(*ZorblitScreenManager::TransitionController());
        AnimationClip entry(EXIT_TIME);
        entry.SetAlpha(AnimationCurve::Between(0.0f, 1.0f, EXIT_TIME, CurveEase::EaseOut), "Content")
            .SetCurve(AnimatedProperty::PositionY, AnimationCurve::Between(-EXIT_DROP, 0.0f, EXIT_TIME, CurveEase::EaseOut), "Content");
        made->AddState(CustomiseScreen::ANIM_CUSTOMISESCREENENTRY, std::move(entry));
        AnimationClip exit(EXIT_TIME);
        exit.SetAlpha(AnimationCurve::Between(1.0f, 0.0f, EXIT_TIME, CurveEase::EaseIn), "Content")
            .SetCurve(AnimatedProperty::PositionY, AnimationCurve::Between(0.0f, -EXIT_DROP, EXIT_TIME, CurveEase::EaseIn), "Content");
        made->AddState(CustomiseScreen::ANIM_CUSTOMISESCREENEXIT, std::move(exit));
        return made;
    }();
    return controller;
}

void BuildScreen(SceneObject& root)
{
    root.AddComponent<Platform::Animator>(ScreenController());
    auto* screen = ZorblitScreenManager::BuildScreen<CustomiseScreen>(root, ZorblitScreenManager::DefaultScreenTemplateDef(
                                                                                 ZorblitScreenManager::CUSTOMISATION_SCREEN));
    screen->SetXPBar(XPBar::PREFAB_NAME);
    UIAnimator* animator = screen->GetUIAnimator();
    animator->AddState(CustomiseScreen::ANIM_CUSTOMISESCREENENTRY);
    animator->AddState(CustomiseScreen::ANIM_CUSTOMISESCREENEXIT);

    RectTransform* contentRoot = RectTransform::Create("Content", &root);
    contentRoot->Stretch();
    contentRoot->Object()->AddComponent<Platform::CanvasGroup>();
    SceneObject* content = contentRoot->Object();

    // Header: back button and title.
    UIShapes::Bind(*UIShapes::ScreenHeader(*content, HEADER_HEIGHT, "Customise.Title"), screen, &CustomiseScreen::OnBackButtonPressed);

    // The rows in a vertical scroll view, down to the bottom edge.
    RectTransform* view = RectTransform::Create("ScrollView", content);
    view->SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
    view->SetPivot({0.5f, 1.0f});
    view->SetOffsetMin({-LIST_WIDTH / 2.0f, 20.0f});
    view->SetOffsetMax({LIST_WIDTH / 2.0f, -HEADER_HEIGHT - 20.0f});
    view->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    auto* scroll = view->Object()->AddComponent<Platform::ScrollView>();
    scroll->SetHorizontal(false);
    RectTransform* list = RectTransform::Create("Rows", view->Object());
    list->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    list->SetPivot({0.5f, 1.0f});
    list->SetAnchoredPosition({0.0f, 0.0f});
    auto* rows = list->Object()->AddComponent<Platform::GridLayoutGroup>();
    rows->SetCellSize({LIST_WIDTH, ROW_HEIGHT});
    rows->SetSpacing({0.0f, ROW_SPACING});
    rows->SetConstraint(Platform::GridLayoutGroup::Constraint::FixedColumnCount);
    rows->SetConstraintCount(1);
    rows->SetPadding({0.0f, 0.0f, LIST_OFFSET / 2.0f, LIST_OFFSET / 2.0f});
    scroll->SetContent(list);

    CustomiseScreen::Parts parts;
    parts.catagoryGO = Category::PREFAB_NAME;
    parts.horzontalScrollTransform = rows;
    parts.scrollview = scroll;
    parts.scrollviewOffset = LIST_OFFSET;
    screen->SetParts(parts);
}

// Shows the moving part of the pointer: it bobs above the button.
std::shared_ptr<const Platform::AnimatorController> HandController()
{
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        AnimationClip bob(1.0f, true);
        bob.SetCurve(AnimatedProperty::PositionY,
                     AnimationCurve({{0.0f, 110.0f, CurveEase::EaseInOut}, {0.5f, 135.0f, CurveEase::EaseInOut}, {1.0f, 110.0f}}), "Arrow");
        made->AddState("Bob", std::move(bob));
        return made;
    }();
    return controller;
}

void BuildFTUE(SceneObject& root)
{
    RectTransform::Ensure(root).Stretch();
    // The shade dims the screen but takes no touch: the player is shown the button, not held
    // to it (a touch beside it still starts a game, which takes the overlay away).
    root.AddComponent<Platform::Image>(UIShapes::SHADE)->SetRaycastTarget(false);
    RectTransform* holder = RectTransform::Create("ButtonHolder", &root);
    holder->Stretch();
    RectTransform* hand = UIShapes::Box("Hand", &root, {0.0f, 0.0f}, {10.0f, 10.0f});
    RectTransform* arrow = UIShapes::Box("Arrow", hand->Object(), {0.0f, 110.0f}, {90.0f, 90.0f});
    UIShapes::Label("Glyph", arrow->Object(), {0.0f, 0.0f}, {90.0f, 90.0f}, "\u25BC", 80, UIShapes::ACCENT);
    hand->Object()->AddComponent<Platform::Animator>(HandController());
    auto* ftue = root.AddComponent<CustomiseFTUE>();
    ftue->SetParts(holder->Object(), hand->Object());
}

} // namespace

void CustomiseScreen::RegisterTemplates()
{
    Platform::Templates::Register(CELL_PREFAB, BuildCell);
    Platform::Templates::Register(Category::PREFAB_NAME, BuildRow);
    Platform::Templates::Register(FTUE_PREFAB, BuildFTUE);
    Platform::Templates::Register(PREFAB_NAME, BuildScreen);
}
