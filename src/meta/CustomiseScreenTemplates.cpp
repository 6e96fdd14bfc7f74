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
#include "ui/ScrollViewHelpers.h"
#include "ui/UIShapes.h"
#include "ui/ZorblitScreenManager.h"


namespace
{

using Platform::RectTransform;
using Platform::SceneObject;

const glm::vec4 PLATE{1.0f, 1.0f, 1.0f, 0.16f};
const glm::vec4 LOCKED_TINT{0.22f, 0.22f, 0.27f, 1.0f};
const glm::vec4 VIDEO{0.96f, 0.36f, 0.22f, 1.0f};
constexpr float ROUND = 22.0f;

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
// The preview ball: a ball of the game's size grows to about 250 units across; it is squashed
// along the view, which an orthographic camera does not show, so it stands whole between the
// camera's near plane and the canvas. Its centre stands that far in front of the canvas.
constexpr float PREVIEW_BALL_SCALE = 850.0f;
constexpr float PREVIEW_BALL_DEPTH_SCALE = 180.0f;
constexpr float PREVIEW_BALL_OFFSET = -100.0f;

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

// Tints the image in the current palette's colour of that place, and again when it changes.
void Recolour(Platform::Image* image, ColourLocation location)
{
    auto* recolour = image->Object()->AddComponent<UIColourController>();
    recolour->SetColourData({{std::string(), location}});
    recolour->SetImages({image});
}

// A rounded button with a glyph at its left and a localised label.
Platform::Button* PillButton(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, const glm::vec4& colour,
                             const std::string& key, const std::string& glyph)
{
    Platform::Button* button = UIShapes::TextButton(name, parent, position, size, colour, {}, 0);
    UIShapes::Label("Glyph", button->Object(), {-size.x / 2.0f + 40.0f, 0.0f}, {60.0f, size.y}, glyph, 34);
    UIShapes::KeyLabel("Label", button->Object(), {24.0f, 0.0f}, {size.x - 80.0f, size.y}, 30, key);
    return button;
}

void BuildCell(SceneObject& root)
{
    RectTransform& rect = RectTransform::Ensure(root);
    rect.SetSizeDelta({CELL_SIZE, CELL_SIZE});
    auto* cell = root.AddComponent<ZorblitCustomiseCell>();
    ZorblitCustomiseCell::Parts parts;
    // The highlight of the selected locked skin stands behind the card, as a golden rim.
    parts.disabledState = UIShapes::Panel("Selected", &root, {0.0f, 0.0f}, {CELL_SIZE + 14.0f, CELL_SIZE + 14.0f}, UIShapes::ACCENT,
                                          ROUND + 6.0f)->Object();
    Platform::Button* card = UIShapes::TextButton("Card", &root, {0.0f, 0.0f}, {CELL_SIZE, CELL_SIZE}, UIShapes::CARD, {}, 0);
    UIShapes::Bind(*card, cell, &ZorblitCustomiseCell::OnCellPressed);
    SceneObject* face = card->Object();

    parts.displayImage = UIShapes::Panel("Picture", face, {0.0f, 4.0f}, {116.0f, 116.0f}, UIShapes::INK, 0.0f);
    parts.lockedImage = UIShapes::Panel("LockedPicture", face, {0.0f, 4.0f}, {116.0f, 116.0f}, LOCKED_TINT, 0.0f);
    // A padlock over the darkened picture.
    SceneObject* lock = UIShapes::Panel("Lock", parts.lockedImage->Object(), {0.0f, -8.0f}, {46.0f, 36.0f}, UIShapes::CARD, 8.0f)->Object();
    UIShapes::Panel("Shackle", lock, {0.0f, 24.0f}, {30.0f, 30.0f}, UIShapes::CARD, 15.0f);
    UIShapes::Panel("Hole", lock, {0.0f, 22.0f}, {14.0f, 16.0f}, LOCKED_TINT, 7.0f);
    UIShapes::Panel("Keyhole", lock, {0.0f, 0.0f}, {8.0f, 14.0f}, LOCKED_TINT, 4.0f);

    Platform::Image* equipped =
        UIShapes::Panel("Equipped", face, {CELL_SIZE / 2.0f - 22.0f, CELL_SIZE / 2.0f - 22.0f}, {44.0f, 44.0f}, UIShapes::POSITIVE, 22.0f);
    UIShapes::Label("Tick", equipped->Object(), {0.0f, 0.0f}, {44.0f, 44.0f}, "\u2714", 28);
    parts.equipped = equipped->Object();

    Platform::Image* video = UIShapes::Panel("Video", face, {0.0f, -CELL_SIZE / 2.0f + 22.0f}, {104.0f, 38.0f}, VIDEO, 19.0f);
    UIShapes::Label("Glyph", video->Object(), {-30.0f, 0.0f}, {36.0f, 38.0f}, "\u25B6", 22);
    parts.videoCount = UIShapes::Label("Count", video->Object(), {14.0f, 0.0f}, {64.0f, 38.0f}, {}, 24);
    parts.freeIcon = video->Object();
    cell->SetParts(parts);
}

void BuildUnlockPanel(UnlockRequirement& panel)
{
    SceneObject* root = panel.Object();
    UnlockRequirement::Parts parts;
    const glm::vec2 size{GRID_WIDTH, PANEL_HEIGHT};

    const auto watchVideo = static_cast<void (UnlockRequirement::*)()>(&UnlockRequirement::WatchVideoButtonPressed);

    SceneObject* video = UIShapes::Box("VideoUnlock", root, {0.0f, 0.0f}, size)->Object();
    parts.videoUnlock = video;
    parts.videoRequirement = UIShapes::Label("Requirement", video, {0.0f, 52.0f}, {GRID_WIDTH - 40.0f, 50.0f}, {}, 32);
    parts.videosTotal = UIShapes::Label("Watched", video, {-190.0f, -35.0f}, {200.0f, 70.0f}, {}, 46);
    Platform::Button* watch = PillButton("VideoButton", video, {110.0f, -35.0f}, {330.0f, 86.0f}, VIDEO, "Customise.WatchVideo", "\u25B6");
    UIShapes::Bind(*watch, &panel, watchVideo);
    parts.videoButton = watch->Object();

    SceneObject* mission = UIShapes::Box("MissionUnlock", root, {0.0f, 0.0f}, size)->Object();
    parts.missionUnlock = mission;
    parts.missionRequirement = UIShapes::Label("Requirement", mission, {0.0f, 52.0f}, {GRID_WIDTH - 40.0f, 50.0f}, {}, 32);
    parts.missionProgress = UIShapes::Label("Progress", mission, {-190.0f, -35.0f}, {200.0f, 70.0f}, {}, 46);
    Platform::Button* trial =
        PillButton("FreeTrial", mission, {110.0f, -35.0f}, {330.0f, 86.0f}, UIShapes::POSITIVE, "Customise.FreeTrial", "\u25B6");
    UIShapes::Bind(*trial, &panel, watchVideo);
    parts.freeTrial = trial->Object();

    Platform::Image* tick = UIShapes::Panel("CompleteTick", root, {0.0f, -35.0f}, {86.0f, 86.0f}, UIShapes::POSITIVE, 43.0f);
    UIShapes::Label("Tick", tick->Object(), {0.0f, 0.0f}, {86.0f, 86.0f}, "\u2714", 54);
    parts.completeTick = tick->Object();
    panel.SetParts(parts);
}

void BuildScreen(SceneObject& root, ZorblitCustomiseScreen& screen)
{
    ZorblitCustomiseScreen::Parts parts;

    // Header: back button and title.
    UIShapes::Bind(*UIShapes::ScreenHeader(root, HEADER_HEIGHT, "Customise.Balls"), &screen, &ZorblitCustomiseScreen::OnBackButtonPressed);

    // Preview: a plate with the spinning ball in front of it.
    RectTransform* preview = TopBox("Preview", &root, PREVIEW_TOP, {GRID_WIDTH, PREVIEW_HEIGHT});
    Recolour(UIShapes::Panel("Plate", preview->Object(), {0.0f, 0.0f}, {GRID_WIDTH, PREVIEW_HEIGHT}, PLATE, ROUND * 2.0f),
             ColourLocation::SMASHABLE_SIDE);
    UIShapes::Panel("Floor", preview->Object(), {0.0f, -150.0f}, {300.0f, 30.0f}, UIShapes::BUBBLE, 15.0f);
    SceneObject* spawn = SceneObject::Create("BallSpawn", preview->Object());
    // A plain object stands from the box's pivot, its top edge; the panels from its centre.
    spawn->GetTransform().SetLocalPosition({0.0f, -PREVIEW_HEIGHT / 2.0f + 15.0f, PREVIEW_BALL_OFFSET});
    spawn->GetTransform().SetLocalScale({PREVIEW_BALL_SCALE, PREVIEW_BALL_SCALE, PREVIEW_BALL_DEPTH_SCALE});
    auto* model = preview->Object()->AddComponent<CustomiseScreen3DModel>();
    model->SetSpawnPoint(spawn);
    parts.model = model;

    // The unlock panel.
    RectTransform* panelRect = TopBox("UnlockRequirement", &root, PANEL_TOP, {GRID_WIDTH, PANEL_HEIGHT});
    UIShapes::Panel("Backing", panelRect->Object(), {0.0f, 0.0f}, {GRID_WIDTH, PANEL_HEIGHT}, UIShapes::BUBBLE, ROUND);
    auto* panel = panelRect->Object()->AddComponent<UnlockRequirement>();
    BuildUnlockPanel(*panel);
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
