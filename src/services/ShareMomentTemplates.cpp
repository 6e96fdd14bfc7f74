// The share card's templates: the popup with its carousel, the two cards and the render rig.
// Their look is the game's own: plain shapes in the palette below, the UI font.
#include "services/PopupShareMoment.h"
#include "services/RenderTextureRig.h"
#include "services/ShareCell.h"
#include "services/ShareMomentScrollView.h"

#include "core/PopupBase.h"
#include "ui/TemplateShapes.h"

#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

namespace
{

using Platform::RectTransform;
using Platform::SceneObject;

const glm::vec4 SHADE{0.0f, 0.0f, 0.0f, 0.65f};
const glm::vec4 FRAME{0.97f, 0.97f, 0.97f, 1.0f};
const glm::vec4 SCORE_CARD{0.18f, 0.55f, 0.92f, 1.0f};
const glm::vec4 UNLOCK_CARD{0.93f, 0.42f, 0.2f, 1.0f};
const glm::vec4 INK{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 BUTTON{0.22f, 0.78f, 0.35f, 1.0f};

constexpr glm::vec2 CARD_SIZE{480.0f, 780.0f};
constexpr glm::vec2 PICTURE_SIZE{440.0f, 740.0f};
// With a 480 wide card in the middle of the 640 wide viewport, 80 units stay free on each side.
// The 40 unit spacing takes half of that, so 40 units of a neighbouring card show at the edge.
constexpr glm::vec2 VIEWPORT_SIZE{640.0f, 820.0f};
constexpr float CARD_SPACING = 40.0f;

using TemplateShapes::Box;
using TemplateShapes::Picture;

// Fixes the colour to INK, so the texts built here all share it.
Platform::Text* Label(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, const std::string& text,
                      int fontSize)
{
    return TemplateShapes::Label(name, parent, position, size, text, fontSize, INK);
}

// A card: a frame the player presses, and inside it the picture area that gets shared.
void BuildCard(SceneObject& root, const glm::vec4& colour, bool unlock)
{
    RectTransform& rect = RectTransform::Ensure(root);
    rect.SetSizeDelta(CARD_SIZE);
    root.AddComponent<Platform::Image>(FRAME);
    auto* cell = root.AddComponent<ShareCell>();
    // The listener keeps a Ref instead of the raw pointer, so a press that comes when the cell is
    // gone does nothing.
    Platform::Ref<ShareCell> cellRef(cell);
    root.AddComponent<Platform::Button>()->OnClick().AddListener([cellRef] {
        if (ShareCell* pressed = cellRef.Get())
        {
            pressed->PressedShare();
        }
    });
    RectTransform* area = Box("Picture", &root, {0.0f, 0.0f}, PICTURE_SIZE);
    // The area covers most of the frame, so it is taken out of raycasts and presses meant for the
    // card reach the button on the frame.
    area->Object()->AddComponent<Platform::Image>(colour)->SetRaycastTarget(false);
    ShareCell::Views views;
    // Only the inner area is named as the part to share. It is 440 x 740 inside a 480 x 780 card,
    // so the 20 unit border of the frame stays out of the picture.
    views.cellToGrabAndSend = area;
    views.screenshot = Picture("Screenshot", area->Object(), {0.0f, 150.0f}, {400.0f, 400.0f}, INK);
    views.character = Picture("Character", area->Object(), {-120.0f, -170.0f}, {140.0f, 140.0f}, INK);
    views.name = Label("Name", area->Object(), {-120.0f, -280.0f}, {200.0f, 50.0f}, "", 28);
    views.score = Label("Score", area->Object(), {90.0f, -170.0f}, {220.0f, 90.0f}, "0", 64);
    // On the score card these two views stay null, and ShareCell::Init then skips the unlocked
    // picture and name.
    if (unlock)
    {
        views.unlockedCharacter = Picture("UnlockedCharacter", area->Object(), {120.0f, -170.0f}, {140.0f, 140.0f}, INK);
        views.unlockedName = Label("UnlockedName", area->Object(), {120.0f, -280.0f}, {200.0f, 50.0f}, "", 28);
        // The unlocked character now stands where the score was, at y -170 on the right, so the
        // score moves to the middle and down to y -330.
        views.score->Object()->GetComponent<RectTransform>()->SetAnchoredPosition({0.0f, -330.0f});
    }
    // Comes last because the cell copies the pointers; a view filled in after this call would not
    // reach it.
    cell->SetViews(views);
}

// Builds the popup from back to front and hands the finished parts to it at the end. The
// carousel's object name "ScrollView" is repeated in the AddAnimator call, so the two must change
// together.
void BuildPopup(SceneObject& root)
{
    RectTransform::Ensure(root).Stretch();
    auto* popup = root.AddComponent<PopupShareMoment>();
    // Shared by the outside and send listeners, which both check it before calling the popup.
    Platform::Ref<PopupShareMoment> self(popup);

    RectTransform* outside = RectTransform::Create("Outside", &root);
    outside->Stretch();
    // The stretched shade is also the graphic of the button that hears presses outside the
    // carousel.
    outside->Object()->AddComponent<Platform::Image>(SHADE);
    outside->Object()->AddComponent<Platform::Button>()->OnClick().AddListener([self] {
        if (PopupShareMoment* pressed = self.Get())
        {
            pressed->PressedOutSide();
        }
    });

    // The viewport's pivot is its left edge, so the content's x is its offset from there.
    RectTransform* view = Box("ScrollView", &root, {-VIEWPORT_SIZE.x / 2.0f, 60.0f}, VIEWPORT_SIZE);
    view->SetPivot({0.0f, 0.5f});
    // Set again in terms of the new pivot: the left edge at half the width, -320 for 640, keeps
    // the viewport centred.
    view->SetAnchoredPosition({-VIEWPORT_SIZE.x / 2.0f, 60.0f});
    view->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    auto* scroll = view->Object()->AddComponent<Platform::ScrollView>();
    scroll->SetVertical(false);
    auto* handler = view->Object()->AddComponent<ShareMomentScrollView>();
    RectTransform* content = RectTransform::Create("Content", view->Object());
    // Anchors and pivot both sit at the viewport's left middle, so x 0 puts the content's left
    // edge on the viewport's left edge.
    content->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    content->SetPivot({0.0f, 0.5f});
    content->SetSizeDelta({VIEWPORT_SIZE.x, CARD_SIZE.y});
    content->SetAnchoredPosition({0.0f, 0.0f});
    auto* group = content->Object()->AddComponent<Platform::HorizontalLayoutGroup>();
    group->SetSpacing(CARD_SPACING);
    group->SetChildAlignment(Platform::TextAnchor::MiddleLeft);
    scroll->SetContent(content);

    RectTransform* send = Box("SendButton", &root, {0.0f, -440.0f}, {300.0f, 90.0f});
    send->Object()->AddComponent<Platform::Image>(BUTTON);
    send->Object()->AddComponent<Platform::Button>()->OnClick().AddListener([self] {
        if (PopupShareMoment* pressed = self.Get())
        {
            pressed->OnPressedSendButton();
        }
    });
    Label("Label", send->Object(), {0.0f, 0.0f}, {280.0f, 80.0f}, "Share", 40);

    PopupShareMoment::Parts parts;
    parts.scrollRect = scroll;
    // The order gives the indexes: 0 is the score card and 1 the unlock card. These are template
    // names, as is the rig below, so no card exists until one is made from its template.
    parts.shareCellPrefabs = {PopupShareMoment::SCORE_CELL_PREFAB, PopupShareMoment::UNLOCK_CELL_PREFAB};
    parts.scrollViewContent = content;
    parts.scrollViewLayoutGroup = group;
    parts.viewPort = view;
    parts.scrollViewMessageHandler = handler;
    parts.renderTextureRig = RenderTextureRig::PREFAB_NAME;
    popup->SetParts(parts);
    // The popups' fade and grow ("Intro", "Outro"), the carousel as the panel.
    PopupBase::AddAnimator(root, "ScrollView");
}

} // namespace

// The popup refers to its cards and rig by name only, so all four templates are registered
// together. The two cards share BuildCard and differ in colour and in the unlock flag.
void PopupShareMoment::RegisterTemplates()
{
    Platform::Templates::Register(PREFAB_NAME, BuildPopup);
    Platform::Templates::Register(SCORE_CELL_PREFAB, [](SceneObject& root) { BuildCard(root, SCORE_CARD, false); });
    Platform::Templates::Register(UNLOCK_CELL_PREFAB, [](SceneObject& root) { BuildCard(root, UNLOCK_CARD, true); });
    RenderTextureRig::RegisterTemplate();
}
