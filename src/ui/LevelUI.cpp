/*
 * Builds the level HUD in code and keeps it in step with the game through events. Create lays out
 * the shapes and hands them to SetParts; OnStart sets the numbers and resting colours, and OnFrame
 * copies the spawner's progress into the bar. A restart puts the next level's disc at rest and a
 * completed level swaps its colours; both ask TryGetBackground first and leave the disc alone when
 * it fails. Parts are checked for null before use, so a HUD lacking some of them still runs.
 */
#include "ui/LevelUI.h"

#include "core/tween/GraphicUtils.h"
#include "game/GameEvents.h"
#include "game/HoopPoint.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/palette/UIColourController.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "ui/UIAnimator.h"
#include "ui/UIShapes.h"

#include "platform/AnimatorController.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>

namespace
{

constexpr float BAR_TOP = 110.0f;
constexpr glm::vec2 TRACK_SIZE{400.0f, 28.0f};
constexpr float DISC = 88.0f;
// Measured between centres: 255 less the disc's radius of 44 is 211, which leaves a gap of 11
// after the track's end at 200.
constexpr float DISC_X = 255.0f;
constexpr glm::vec4 TRACK{1.0f, 1.0f, 1.0f, 0.5f};
constexpr glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// Built on the first call and then shared by all HUDs; it is handed out as const because a change
// would reach each of them.
std::shared_ptr<const Platform::AnimatorController> NextLevelController()
{
    using Platform::CurveEase;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // A clip of no length with a single key: it puts the scale straight back to 1.
        Platform::AnimationClip rest(0.0f);
        rest.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}}});
        made->AddState(LevelUI::ANIM_DEFAULT, std::move(rest));
        // Grows to 1.35 within 0.2 seconds and settles at 1.1 after 0.7. It does not end at 1, so
        // the disc needs the rest state, played at a restart, to regain its normal size.
        Platform::AnimationClip flash(0.7f);
        flash.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseOut},
                        {0.2f, {1.35f, 1.35f, 1.0f}, CurveEase::BackOut},
                        {0.7f, {1.1f, 1.1f, 1.0f}}});
        made->AddState(LevelUI::ANIM_LEVELCOMPLETEFLASH, std::move(flash));
        return made;
    }();
    return controller;
}

// Paints graphics in the colour of a palette location at every restart and game over.
void Recolour(Platform::SceneObject& object, ColourLocation location, std::vector<Platform::Graphic*> graphics)
{
    auto* recolour = object.AddComponent<UIColourController>();
    recolour->SetColourData({{std::string(), location}});
    recolour->SetImages(std::move(graphics));
}

} // namespace

LevelUI* LevelUI::Create(Platform::SceneObject& parent)
{
    Platform::RectTransform* root = Platform::RectTransform::Create("LevelUI", &parent);
    root->Stretch();
    Platform::RectTransform* bar = Platform::RectTransform::Create("LevelBar", root->Object());
    bar->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    // Wide enough to reach the outer edges of both discs: 2 * 255 + 88 = 598.
    bar->SetSizeDelta({2.0f * DISC_X + DISC, DISC});
    bar->SetAnchoredPosition({0.0f, -BAR_TOP});

    glm::vec4 smashable(1.0f);
    ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::SMASHABLE_SIDE, smashable);
    glm::vec4 background(1.0f);
    ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::BACKGROUND, background);

    Parts parts;
    UIShapes::Panel("Track", bar->Object(), {0.0f, 0.0f}, TRACK_SIZE, TRACK, TRACK_SIZE.y * 0.5f);
    // Inset by 4 on each side of the track, giving 392 by 20; a corner radius of half the height,
    // 10, makes the ends round.
    Platform::Image* fill =
        UIShapes::Panel("Fill", bar->Object(), {0.0f, 0.0f}, TRACK_SIZE - glm::vec2(8.0f), smashable, (TRACK_SIZE.y - 8.0f) * 0.5f);
    // Progress changes how much of the image is drawn, not its size, so the rounded shape is not
    // squeezed at low values.
    fill->SetType(Platform::Image::Type::Filled);
    fill->SetFillMethod(Platform::Image::FillMethod::Horizontal);
    fill->SetFillAmount(0.0f);
    parts.fill = fill;

    Platform::Image* current = UIShapes::Panel("Level", bar->Object(), {-DISC_X, 0.0f}, {DISC, DISC}, smashable, DISC * 0.5f);
    parts.level = UIShapes::Label("Number", current->Object(), {0.0f, 2.0f}, {DISC, DISC}, "1", 40, WHITE);
    // The next level's disc is left out on purpose: OnRestart and OnLevelComplete set its colours,
    // and a second writer would compete with them.
    Recolour(*bar->Object(), ColourLocation::SMASHABLE_SIDE, {fill, current});

    Platform::Image* backing = UIShapes::Panel("NextLevel", bar->Object(), {DISC_X, 0.0f}, {DISC, DISC}, WHITE, DISC * 0.5f);
    parts.nextLevelBackingImage = backing;
    // 74 across inside a disc of 88, so a ring 7 wide of the backing stays visible around it.
    parts.nextLevelImage =
        UIShapes::Panel("Inner", backing->Object(), {0.0f, 0.0f}, {DISC - 14.0f, DISC - 14.0f}, background, (DISC - 14.0f) * 0.5f);
    parts.nextLevel = UIShapes::Label("Number", backing->Object(), {0.0f, 2.0f}, {DISC, DISC}, "2", 40, WHITE);
    // Sits on the backing, whose children are the inner disc and the number, so all three scale
    // together.
    parts.nextLevelAnim = UIAnimator::AddTo(*backing->Object(), NextLevelController());

    // The points labels rise from under the score.
    Platform::RectTransform* spawn = Platform::RectTransform::Create("HoopPointSpawn", root->Object());
    spawn->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    // No size is needed: the object only marks where the points labels start.
    spawn->SetSizeDelta({0.0f, 0.0f});
    spawn->SetAnchoredPosition({0.0f, -380.0f});
    parts.hoopPointSpawn = spawn->Object();
    parts.hoopPoint = HoopPoint::PREFAB_NAME;

    // Added to the root, so switching off this component's object hides the whole HUD.
    auto* hud = root->Object()->AddComponent<LevelUI>();
    hud->SetParts(parts);
    return hud;
}

// Only stores the parts. Numbers and colours follow from OnStart or a later event, the fill from
// the next frame.
void LevelUI::SetParts(const Parts& parts)
{
    m_fill = parts.fill;
    m_level = parts.level;
    m_nextLevel = parts.nextLevel;
    m_nextLevelAnim = parts.nextLevelAnim;
    m_nextLevelImage = parts.nextLevelImage;
    m_nextLevelBackingImage = parts.nextLevelBackingImage;
    m_hoopPoint = parts.hoopPoint;
    m_hoopPointSpawn = parts.hoopPointSpawn;
}

Platform::Image* LevelUI::GetFill() const
{
    return m_fill.Get();
}

Platform::Text* LevelUI::GetLevelText() const
{
    return m_level.Get();
}

Platform::Text* LevelUI::GetNextLevelText() const
{
    return m_nextLevel.Get();
}

Platform::Image* LevelUI::GetNextLevelImage() const
{
    return m_nextLevelImage.Get();
}

Platform::Image* LevelUI::GetNextLevelBackingImage() const
{
    return m_nextLevelBackingImage.Get();
}

// Each subscription made here needs its counterpart in OnDestroy.
void LevelUI::OnCreate()
{
    BaseBehaviour::OnCreate();
    GameEvents::GameStarted.Subscribe(this, &LevelUI::OnGameStarted);
    GameEvents::LevelComplete.Subscribe(this, &LevelUI::OnLevelComplete);
    GameEvents::Restart.Subscribe(this, &LevelUI::OnRestart);
    GameEvents::CustomiseScreenOpened.Subscribe(this, &LevelUI::OnCustomiseScreenOpened);
    GameEvents::CustomiseScreenClosed.Subscribe(this, &LevelUI::OnCustomiseScreenClosed);
    GameEvents::AddToScore.Subscribe(this, &LevelUI::OnAddToScore);
    UpdateFill();
}

void LevelUI::OnStart()
{
    BaseBehaviour::OnStart();
    SetLevelNumbers();
    // Brings the disc to the same resting state as a real restart; the handler ignores its
    // argument.
    OnRestart(false);
}

void LevelUI::OnFrame()
{
    BaseBehaviour::OnFrame();
    UpdateFill();
}

// Without this the events would go on calling a destroyed HUD.
void LevelUI::OnDestroy()
{
    GameEvents::GameStarted.UnsubscribeAll(this);
    GameEvents::LevelComplete.UnsubscribeAll(this);
    GameEvents::Restart.UnsubscribeAll(this);
    GameEvents::CustomiseScreenOpened.UnsubscribeAll(this);
    GameEvents::CustomiseScreenClosed.UnsubscribeAll(this);
    GameEvents::AddToScore.UnsubscribeAll(this);
    BaseBehaviour::OnDestroy();
}

void LevelUI::UpdateFill()
{
    Platform::Image* fill = m_fill.Get();
    // The spawner is the game's; a HUD without a game shows no progress and creates none.
    if (fill != nullptr && RingSpawner::IsInitialised())
    {
        fill->SetFillAmount(RingSpawner::Instance()->GetPercentComplete());
    }
}

void LevelUI::SetLevelNumbers()
{
    LevelManager* levels = LevelManager::IsInitialised() ? LevelManager::Instance() : nullptr;
    // The index counts from zero: index 4 shows as 5 with 6 next to it, and with no level manager
    // the HUD shows 1 and 2. The wide type keeps the additions below from overflowing at the
    // largest int.
    const int64_t index = levels != nullptr ? levels->GetLevel() : 0;
    if (Platform::Text* level = m_level.Get())
    {
        level->SetText(std::to_string(index + 1));
    }
    if (Platform::Text* next = m_nextLevel.Get())
    {
        next->SetText(std::to_string(index + 2));
    }
}

// Writes to colour only on success, so callers must not read it after a false.
bool LevelUI::TryGetBackground(glm::vec4& colour)
{
    LevelManager* levels = LevelManager::IsInitialised() ? LevelManager::Instance() : nullptr;
    ZorblitPaletteManager* palettes = ZorblitPaletteManager::IsInitialised() ? ZorblitPaletteManager::Instance() : nullptr;
    const int level = levels != nullptr ? levels->GetLevel() : 0;
    std::shared_ptr<ZorblitServerObject::Palette> palette = palettes != nullptr ? palettes->GetPalette(level) : nullptr;
    if (palette == nullptr)
    {
        Platform::Log::Warning("Level HUD: no palette for level " + std::to_string(level) + ", colours kept");
        return false;
    }
    const std::string hex = palette->background.value_or("");
    // The palette reader makes up a colour for text it cannot read; the HUD keeps its own instead.
    glm::vec4 parsed;
    // Text is accepted with or without the leading mark: "1A2B3C" is checked as "#1A2B3C", while
    // "#1A2B3C" is checked unchanged.
    if (!Grovik::PaletteColours::TryParseHtml(!hex.empty() && hex[0] == '#' ? hex : "#" + hex, parsed))
    {
        Platform::Log::Warning("Level HUD: the palette background \"" + hex + "\" is not a colour, colours kept");
        return false;
    }
    // The parsed value serves only as a check; the colour itself comes from the palette manager,
    // given the text as stored.
    colour = ZorblitPaletteManager::GetColorFromHex(hex, false);
    return true;
}

// Within this class the numbers change only here and in OnStart, not at level completion, so the
// finished level's numbers stay up until the next game starts.
void LevelUI::OnGameStarted()
{
    SetLevelNumbers();
}

void LevelUI::OnRestart(bool playerDied)
{
    (void)playerDied;
    glm::vec4 background;
    // Leaves before touching anything, the animation included, so a failed lookup never produces a
    // half-reset disc.
    if (!TryGetBackground(background))
    {
        return;
    }
    if (Platform::Image* image = m_nextLevelImage.Get())
    {
        // A colour change begun by OnLevelComplete may still be running and would overwrite the
        // resting colour on its next step. The number and the backing are stopped for the same
        // reason.
        image->StopAllRoutines();
        image->SetColor(background);
    }
    if (Platform::Text* next = m_nextLevel.Get())
    {
        next->StopAllRoutines();
        next->SetColor(WHITE);
    }
    if (Platform::Image* backing = m_nextLevelBackingImage.Get())
    {
        backing->StopAllRoutines();
        backing->SetColor(WHITE);
    }
    if (UIAnimator* anim = m_nextLevelAnim.Get())
    {
        anim->PlayAnimation(ANIM_DEFAULT, nullptr);
    }
}

// Starts from the colour shown now, so a change that interrupts another goes on without a jump.
// The earlier routine is stopped first, since two of them would write to the same graphic in turn.
// A null graphic is skipped.
void LevelUI::ChangeColour(Platform::Graphic* graphic, const glm::vec4& target)
{
    if (graphic == nullptr)
    {
        return;
    }
    graphic->StopAllRoutines();
    graphic->StartRoutine(Core::GraphicUtils::ChangeColorInTime(graphic, graphic->Color(), target, Core::Ease::Type::LINEAR,
                                                                COLOUR_CHANGE_TIME, 0.0f));
}

// At rest the inner disc has the background colour, with the number and ring white. This reverses
// them: the inner disc turns white, the number and ring take the background colour, so the number
// stays readable.
void LevelUI::OnLevelComplete()
{
    glm::vec4 background;
    if (!TryGetBackground(background))
    {
        return;
    }
    ChangeColour(m_nextLevelImage.Get(), WHITE);
    ChangeColour(m_nextLevel.Get(), background);
    ChangeColour(m_nextLevelBackingImage.Get(), background);
    if (UIAnimator* anim = m_nextLevelAnim.Get())
    {
        anim->PlayAnimation(ANIM_LEVELCOMPLETEFLASH, nullptr);
    }
}

// Hiding does not unsubscribe: the subscriptions last until OnDestroy, which is how the closing
// event still reaches the HUD and shows it again.
void LevelUI::OnCustomiseScreenOpened()
{
    if (Object() != nullptr)
    {
        Object()->SetActive(false);
    }
}

void LevelUI::OnCustomiseScreenClosed()
{
    if (Object() != nullptr)
    {
        Object()->SetActive(true);
    }
}

// Makes a new label for every credit, so several can be on screen at once. Without a live spawn
// point or a template path the credit is passed over silently.
void LevelUI::OnAddToScore(int32_t points)
{
    if (m_hoopPointSpawn == nullptr || m_hoopPointSpawn->IsDestroyed() || m_hoopPoint.empty())
    {
        return;
    }
    Platform::SceneObject* label = Platform::Templates::Instantiate(m_hoopPoint, m_hoopPointSpawn);
    HoopPoint* point = label != nullptr ? label->GetComponent<HoopPoint>() : nullptr;
    if (point == nullptr)
    {
        Platform::Log::Warning("Level HUD: no points label at " + m_hoopPoint);
        if (label != nullptr)
        {
            // The template produced an object that is no points label; left alone, one more would
            // pile up under the spawn point with each credit.
            Platform::Engine::Get().Destroy(label);
        }
        return;
    }
    point->Config(points);
}
