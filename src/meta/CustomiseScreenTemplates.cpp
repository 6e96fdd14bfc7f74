// The skin screen's templates: the screen with its preview, unlock panel and grid, and the cell.
// Plain shapes in the palette's colours and the UI font; the skins' icons are built with the game.
#include "meta/CustomiseScreen3DModel.h"
#include "meta/UnlockRequirement.h"
#include "meta/ZorblitCustomiseCell.h"
#include "meta/ZorblitCustomiseScreen.h"

#include "game/palette/UIColourController.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "services/UITextLookup.h"
#include "ui/ScrollViewHelpers.h"
#include "ui/ZorblitScreenManager.h"

#include <functional>

namespace
{

using Platform::RectTransform;
using Platform::SceneObject;

const glm::vec4 INK{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 DARK_INK{0.12f, 0.12f, 0.16f, 1.0f};
const glm::vec4 SHADE{0.0f, 0.0f, 0.0f, 0.22f};
const glm::vec4 PLATE{1.0f, 1.0f, 1.0f, 0.16f};
const glm::vec4 CELL{1.0f, 1.0f, 1.0f, 0.92f};
const glm::vec4 LOCKED_TINT{0.22f, 0.22f, 0.27f, 1.0f};
const glm::vec4 GO{0.22f, 0.78f, 0.35f, 1.0f};
const glm::vec4 VIDEO{0.96f, 0.36f, 0.22f, 1.0f};
const glm::vec4 HIGHLIGHT{1.0f, 0.82f, 0.16f, 1.0f};

// In canvas units of the portrait reference resolution.
constexpr float HEADER_HEIGHT = 140.0f;
constexpr float PREVIEW_TOP = 150.0f;
constexpr float PREVIEW_HEIGHT = 410.0f;
constexpr float PANEL_TOP = 575.0f;
constexpr float PANEL_HEIGHT = 190.0f;
constexpr float GRID_TOP = 785.0f;
constexpr float GRID_WIDTH = 690.0f;
constexpr float CELL_SIZE = 150.0f;
constexpr float CELL_SPACING = 24.0f;
constexpr int GRID_COLUMNS = 4;
// The preview ball: a ball of the game's size grows to about 300 units across; it is squashed
// along the view, which an orthographic camera does not show, so it stands whole between the
// camera's near plane and the canvas. Its centre stands that far in front of the canvas.
constexpr float PREVIEW_BALL_SCALE = 1000.0f;
constexpr float PREVIEW_BALL_DEPTH_SCALE = 180.0f;
constexpr float PREVIEW_BALL_OFFSET = -100.0f;

RectTransform* Box(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size)
{
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

// A box hanging from the top edge of its parent, `top` units down.
RectTransform* TopBox(const std::string& name, SceneObject* parent, float top, glm::vec2 size)
{
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition({0.0f, -top});
    return rect;
}

Platform::Image* Panel(RectTransform* rect, const glm::vec4& colour, bool takesTouches = false)
{
    auto* image = rect->Object()->AddComponent<Platform::Image>(colour);
    image->SetRaycastTarget(takesTouches);
    return image;
}

Platform::Text* Label(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, int fontSize,
                      const std::string& key = {}, const glm::vec4& colour = INK)
{
    auto* label = Box(name, parent, position, size)->Object()->AddComponent<Platform::Text>();
    label->SetFontSize(fontSize);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    label->SetColor(colour);
    label->SetRaycastTarget(false);
    if (!key.empty())
    {
        label->Object()->AddComponent<Core::Localisation::UITextLookup>(key);
    }
    return label;
}

// Tints the images in the current palette's colour of that place, and again when it changes.
void Recolour(SceneObject* object, ColourLocation location, std::vector<Platform::Graphic*> images)
{
    auto* recolour = object->AddComponent<UIColourController>();
    recolour->SetColourData({{std::string(), location}});
    recolour->SetImages(std::move(images));
}

template <class T>
void OnPress(SceneObject* object, T* target, void (T::*handler)())
{
    Platform::Ref<T> held(target);
    object->AddComponent<Platform::Button>()->OnClick().AddListener(
        [held, handler]
        {
            if (T* live = held.Get())
            {
                (live->*handler)();
            }
        });
}

RectTransform* PillButton(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, const glm::vec4& colour,
                          const std::string& key, const std::string& glyph)
{
    RectTransform* button = Box(name, parent, position, size);
    Panel(button, colour, true);
    Label("Glyph", button->Object(), {-size.x / 2.0f + 40.0f, 0.0f}, {60.0f, size.y}, 34)->SetText(glyph);
    Label("Label", button->Object(), {24.0f, 0.0f}, {size.x - 80.0f, size.y}, 30, key);
    return button;
}

void BuildCell(SceneObject& root)
{
    RectTransform& rect = RectTransform::Ensure(root);
    rect.SetSizeDelta({CELL_SIZE, CELL_SIZE});
    auto* cell = root.AddComponent<ZorblitCustomiseCell>();
    Panel(&rect, CELL, true);
    OnPress(&root, cell, &ZorblitCustomiseCell::OnCellPressed);

    ZorblitCustomiseCell::Parts parts;
    RectTransform* highlight = Box("Selected", &root, {0.0f, 0.0f}, {CELL_SIZE + 12.0f, CELL_SIZE + 12.0f});
    Panel(highlight, HIGHLIGHT);
    highlight->Object()->SetSiblingIndex(0);
    parts.disabledState = highlight->Object();

    parts.displayImage = Panel(Box("Picture", &root, {0.0f, 4.0f}, {116.0f, 116.0f}), INK);
    parts.lockedImage = Panel(Box("LockedPicture", &root, {0.0f, 4.0f}, {116.0f, 116.0f}), LOCKED_TINT);
    // A padlock over the darkened picture.
    RectTransform* lock = Box("Lock", parts.lockedImage->Object(), {0.0f, -6.0f}, {40.0f, 32.0f});
    Panel(lock, CELL);
    Panel(Box("Shackle", lock->Object(), {0.0f, 24.0f}, {26.0f, 18.0f}), CELL);
    Panel(Box("Hole", lock->Object(), {0.0f, 24.0f}, {12.0f, 14.0f}), LOCKED_TINT);
    Panel(Box("Keyhole", lock->Object(), {0.0f, 0.0f}, {8.0f, 14.0f}), LOCKED_TINT);

    RectTransform* equipped = Box("Equipped", &root, {CELL_SIZE / 2.0f - 20.0f, CELL_SIZE / 2.0f - 20.0f}, {44.0f, 44.0f});
    Panel(equipped, GO);
    Label("Tick", equipped->Object(), {0.0f, 0.0f}, {44.0f, 44.0f}, 30)->SetText("\u2714");
    parts.equipped = equipped->Object();

    RectTransform* video = Box("Video", &root, {0.0f, -CELL_SIZE / 2.0f + 20.0f}, {96.0f, 36.0f});
    Panel(video, VIDEO);
    Label("Glyph", video->Object(), {-28.0f, 0.0f}, {36.0f, 36.0f}, 22)->SetText("\u25B6");
    parts.videoCount = Label("Count", video->Object(), {14.0f, 0.0f}, {60.0f, 36.0f}, 22);
    parts.freeIcon = video->Object();
    cell->SetParts(parts);
}

void BuildUnlockPanel(SceneObject* screenRoot, UnlockRequirement& panel)
{
    SceneObject* root = panel.Object();
    UnlockRequirement::Parts parts;
    const glm::vec2 size{GRID_WIDTH, PANEL_HEIGHT};

    RectTransform* video = Box("VideoUnlock", root, {0.0f, 0.0f}, size);
    parts.videoUnlock = video->Object();
    parts.videoRequirement = Label("Requirement", video->Object(), {0.0f, 55.0f}, {GRID_WIDTH - 40.0f, 50.0f}, 32);
    parts.videosTotal = Label("Watched", video->Object(), {-190.0f, -35.0f}, {200.0f, 70.0f}, 44);
    RectTransform* watch = PillButton("VideoButton", video->Object(), {110.0f, -35.0f}, {330.0f, 86.0f}, VIDEO, "Customise.WatchVideo",
                                      "\u25B6");
    OnPress(watch->Object(), &panel, static_cast<void (UnlockRequirement::*)()>(&UnlockRequirement::WatchVideoButtonPressed));
    parts.videoButton = watch->Object();

    RectTransform* mission = Box("MissionUnlock", root, {0.0f, 0.0f}, size);
    parts.missionUnlock = mission->Object();
    parts.missionRequirement = Label("Requirement", mission->Object(), {0.0f, 55.0f}, {GRID_WIDTH - 40.0f, 50.0f}, 32);
    parts.missionProgress = Label("Progress", mission->Object(), {-190.0f, -35.0f}, {200.0f, 70.0f}, 44);
    RectTransform* trial = PillButton("FreeTrial", mission->Object(), {110.0f, -35.0f}, {330.0f, 86.0f}, GO, "Customise.FreeTrial",
                                      "\u25B6");
    OnPress(trial->Object(), &panel, static_cast<void (UnlockRequirement::*)()>(&UnlockRequirement::WatchVideoButtonPressed));
    parts.freeTrial = trial->Object();

    RectTransform* tick = Box("CompleteTick", root, {0.0f, -35.0f}, {86.0f, 86.0f});
    Panel(tick, GO);
    Label("Tick", tick->Object(), {0.0f, 0.0f}, {86.0f, 86.0f}, 56)->SetText("\u2714");
    parts.completeTick = tick->Object();
    panel.SetParts(parts);
    (void)screenRoot;
}

void BuildScreen(SceneObject& root, ZorblitCustomiseScreen& screen)
{
    ZorblitCustomiseScreen::Parts parts;

    // Header: back button and title.
    RectTransform* header = RectTransform::Create("Header", &root);
    header->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    header->SetPivot({0.5f, 1.0f});
    header->SetSizeDelta({0.0f, HEADER_HEIGHT});
    header->SetAnchoredPosition({0.0f, 0.0f});
    Panel(header, SHADE);
    RectTransform* back = RectTransform::Create("BackButton", header->Object());
    back->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    back->SetSizeDelta({110.0f, 90.0f});
    back->SetAnchoredPosition({85.0f, 0.0f});
    Panel(back, PLATE, true);
    Label("Glyph", back->Object(), {0.0f, 0.0f}, {110.0f, 90.0f}, 48)->SetText("\u25C0");
    OnPress(back->Object(), &screen, &ZorblitCustomiseScreen::OnBackButtonPressed);
    Label("Title", header->Object(), {0.0f, 0.0f}, {400.0f, 90.0f}, 56, "Customise.Balls");

    // Preview: a plate with the spinning ball in front of it.
    RectTransform* preview = TopBox("Preview", &root, PREVIEW_TOP, {GRID_WIDTH, PREVIEW_HEIGHT});
    Recolour(preview->Object(), ColourLocation::SMASHABLE_SIDE, {Panel(preview, PLATE)});
    Panel(Box("Floor", preview->Object(), {0.0f, -150.0f}, {300.0f, 24.0f}), SHADE);
    SceneObject* spawn = SceneObject::Create("BallSpawn", preview->Object());
    spawn->GetTransform().SetLocalPosition({0.0f, 10.0f, PREVIEW_BALL_OFFSET});
    spawn->GetTransform().SetLocalScale({PREVIEW_BALL_SCALE, PREVIEW_BALL_SCALE, PREVIEW_BALL_DEPTH_SCALE});
    auto* model = preview->Object()->AddComponent<CustomiseScreen3DModel>();
    model->SetSpawnPoint(spawn);
    parts.model = model;

    // The unlock panel.
    RectTransform* panelRect = TopBox("UnlockRequirement", &root, PANEL_TOP, {GRID_WIDTH, PANEL_HEIGHT});
    Panel(panelRect, SHADE);
    auto* panel = panelRect->Object()->AddComponent<UnlockRequirement>();
    BuildUnlockPanel(&root, *panel);
    parts.unlockRequirement = panel;

    // The grid in its vertical scroll view, down to the bottom edge.
    RectTransform* view = RectTransform::Create("ScrollView", &root);
    view->SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
    view->SetPivot({0.5f, 1.0f});
    view->SetOffsetMin({-GRID_WIDTH / 2.0f, 20.0f});
    view->SetOffsetMax({GRID_WIDTH / 2.0f, -GRID_TOP});
    view->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    auto* scroll = view->Object()->AddComponent<Platform::ScrollView>();
    scroll->SetHorizontal(false);
    RectTransform* content = RectTransform::Create("Grid", view->Object());
    // Stretched over the view: its size delta is the height beyond the view's.
    content->Stretch();
    content->SetPivot({0.5f, 1.0f});
    auto* grid = content->Object()->AddComponent<Platform::GridLayoutGroup>();
    grid->SetCellSize({CELL_SIZE, CELL_SIZE});
    grid->SetSpacing({CELL_SPACING, CELL_SPACING});
    grid->SetConstraint(Platform::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(GRID_COLUMNS);
    grid->SetPadding({6.0f, 6.0f, 6.0f, 6.0f});
    scroll->SetContent(content);
    auto* helpers = view->Object()->AddComponent<ScrollViewHelpers>();
    helpers->SetScrollView(scroll);
    parts.grid = grid;
    parts.scrollViewHelpers = helpers;

    screen.SetParts(parts);
}

} // namespace

void ZorblitCustomiseScreen::RegisterTemplates()
{
    Platform::Templates::Register(CELL_PREFAB, BuildCell);
    ZorblitScreenManager::RegisterScreenTemplate<ZorblitCustomiseScreen>(ZorblitScreenManager::CUSTOMISATION_SCREEN, BuildScreen);
}
