/*
 * Builds the start menu's round buttons and the settings card in code, then runs them. Create
 * assembles the object tree, collects the pieces that change later in a Parts set and hands it to
 * the widget, whose OnStart fills in the saved state and shows the menu with the settings hidden.
 * A press on settings or close plays one panel's outro, and the end of that clip swaps the active
 * objects and starts the other's intro. Callbacks hold a Ref to the widget and check it, as the
 * widget may be gone by then. The mission badge is driven by two saved values that
 * ConfigureMission reads.
 */
#include "ui/MicroMenuWidget.h"

#include "services/GDPRPrivacyButton.h"

#include "ads/Dispatcher.h"
#include "backend/PlayerHandler.h"
#include "core/HapticFeedbackManager.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/StringExtensions.h"
#include "game/GameEvents.h"
#include "game/ZorblitBootstrap.h"
#include "meta/CustomiseButton.h"
#include "meta/CustomiseScreen.h"
#include "services/AudioChannels.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "services/TextManager.h"
#include "ui/PopupNoConnection.h"
#include "ui/UIAnimator.h"
#include "ui/UIShapes.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/AnimatorController.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{

using Core::Localisation::TextManager;
using Core::Utils::SaveDataManager;
using Platform::RectTransform;
using Platform::SceneObject;

constexpr float BUTTON = 124.0f;
constexpr float BUTTON_X = 262.0f;
// Leaves the customise button centred at 262 - 124 - 28 = 110, so its right edge at 172 stays 28
// short of the skins button's left edge at 200.
constexpr float BUTTON_GAP = 28.0f;
constexpr float BUTTON_FROM_BOTTOM = 130.0f;
// Shared by the rows, which are 80 narrower, and by the privacy button, which is placed from the
// card's height; a change here moves both.
constexpr glm::vec2 CARD_SIZE{600.0f, 700.0f};
constexpr glm::vec4 OFF_COLOUR{0.72f, 0.74f, 0.8f, 1.0f};
constexpr glm::vec4 BUTTON_FACE{1.0f, 1.0f, 1.0f, 0.95f};

// The controller is made on the first call and shared as const by later callers, so nothing
// specific to one menu belongs in it.
std::shared_ptr<const Platform::AnimatorController> MenuController()
{
    using Platform::CurveEase;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // The state the menu starts in: where its maker put it.
        made->AddState("Idle", Platform::AnimationClip(0.0f));
        Platform::AnimationClip intro(0.3f);
        // Fades in over the full 0.3 seconds while the menu rises from 60 below. The positions are
        // offsets, because Create marks this state and the outro as relative.
        intro.SetAlpha({{0.0f, 0.0f, CurveEase::EaseOut}, {0.3f, 1.0f}});
        intro.SetPosition({{0.0f, {0.0f, -60.0f, 0.0f}, CurveEase::BackOut}, {0.3f, {0.0f, 0.0f, 0.0f}}});
        made->AddState(MicroMenuWidget::ANIM_MENUINTRO, std::move(intro));
        // Mirrors the intro in less time and ends at alpha 0 and 60 below, exactly where the intro
        // begins, so closing the settings brings the menu back without a jump.
        Platform::AnimationClip outro(0.2f);
        outro.SetAlpha({{0.0f, 1.0f, CurveEase::EaseIn}, {0.2f, 0.0f}});
        outro.SetPosition({{0.0f, {0.0f, 0.0f, 0.0f}, CurveEase::EaseIn}, {0.2f, {0.0f, -60.0f, 0.0f}}});
        made->AddState(MicroMenuWidget::ANIM_MENUOUTRO, std::move(outro));
        return made;
    }();
    return controller;
}

// The alpha curves name no target, while the scale curves are addressed to "Panel": the whole
// settings object fades, but only that part grows or shrinks.
std::shared_ptr<const Platform::AnimatorController> SettingsController()
{
    using Platform::CurveEase;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        Platform::AnimationClip intro(0.3f);
        // The fade is over at 0.18 while the scale runs on to 0.3, so the card is already opaque
        // when BackOut carries it past full size and back.
        intro.SetAlpha({{0.0f, 0.0f, CurveEase::EaseOut}, {0.18f, 1.0f}});
        intro.SetScale({{0.0f, {0.8f, 0.8f, 1.0f}, CurveEase::BackOut}, {0.3f, {1.0f, 1.0f, 1.0f}}}, "Panel");
        made->AddState(MicroMenuWidget::ANIM_SETTINGSINTRO, std::move(intro));
        Platform::AnimationClip outro(0.2f);
        outro.SetAlpha({{0.0f, 1.0f, CurveEase::EaseIn}, {0.2f, 0.0f}});
        outro.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseIn}, {0.2f, {0.85f, 0.85f, 1.0f}}}, "Panel");
        made->AddState(MicroMenuWidget::ANIM_SETTINGSOUTRO, std::move(outro));
        return made;
    }();
    return controller;
}

std::shared_ptr<const Platform::AnimatorController> SkinButtonController()
{
    using Platform::CurveEase;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // A clip of no length with a single key: playing it sets the icon upright, also when a
        // wiggle was cut off halfway.
        Platform::AnimationClip idle(0.0f);
        idle.SetRotation({{0.0f, {0.0f, 0.0f, 0.0f}}}, "Icon");
        made->AddState(MicroMenuWidget::ANIM_SKINSBUTTONIDLE, std::move(idle));
        // A wiggle of the ball every two seconds while missions wait to be seen.
        Platform::AnimationClip jiggle(2.0f, true);
        // The swings get smaller (16, -14, 9) and end at 0.6. The clip lasts 2.0 and repeats,
        // which leaves 1.4 seconds of rest in each round.
        jiggle.SetRotation({{0.0f, {0.0f, 0.0f, 0.0f}, CurveEase::EaseInOut},
                            {0.12f, {0.0f, 0.0f, 16.0f}, CurveEase::EaseInOut},
                            {0.28f, {0.0f, 0.0f, -14.0f}, CurveEase::EaseInOut},
                            {0.44f, {0.0f, 0.0f, 9.0f}, CurveEase::EaseInOut},
                            {0.6f, {0.0f, 0.0f, 0.0f}}},
                           "Icon");
        jiggle.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseOut}, {0.12f, {1.12f, 1.12f, 1.0f}, CurveEase::EaseIn},
                         {0.6f, {1.0f, 1.0f, 1.0f}}},
                        "Icon");
        made->AddState(MicroMenuWidget::ANIM_SKINBUTTONJIGGLE, std::move(jiggle));
        // The speech bubble pops up, stays a moment and shrinks away.
        Platform::AnimationClip bubble(2.4f);
        // Grows for 0.3 seconds, holds from 0.3 to 2.1 and shrinks until 2.4. ConfigureMission
        // waits for this end to hide the bubble and start the wiggle, so a longer hold also delays
        // the wiggle.
        bubble.SetScale({{0.0f, {0.0f, 0.0f, 1.0f}, CurveEase::BackOut},
                         {0.3f, {1.0f, 1.0f, 1.0f}},
                         {2.1f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseIn},
                         {2.4f, {0.0f, 0.0f, 1.0f}}},
                        "Bubble");
        made->AddState(MicroMenuWidget::ANIM_SKINBUTTONBUBBLE, std::move(bubble));
        return made;
    }();
    return controller;
}

// A round button at the bottom of the screen; without onClick a component of its own takes the clicks.
Platform::Button* RoundButton(const std::string& name, SceneObject& parent, float x, std::function<void()> onClick)
{
    // A corner radius of half the side turns the square panel into a circle.
    Platform::Image* face = UIShapes::Panel(name, &parent, {x, 0.0f}, {BUTTON, BUTTON}, BUTTON_FACE, BUTTON * 0.5f);
    face->SetRaycastTarget(true);
    auto* button = face->Object()->AddComponent<Platform::Button>();
    button->SetTargetGraphic(face);
    // An empty std::function throws when it is called, so it must not be added as a listener. The
    // customise button passes none.
    if (onClick)
    {
        button->OnClick().AddListener(std::move(onClick));
    }
    return button;
}

// A switch: a button with an "On" face (green, knob right) and an "Off" face (grey, knob left).
Platform::Button* Switch(SceneObject& row, std::function<void()> onClick, SceneObject*& on, SceneObject*& off)
{
    constexpr glm::vec2 size{124.0f, 64.0f};
    // The invisible panel carries the button and is the parent of both faces. It stays active
    // while the faces are swapped, so the switch can be pressed in either state.
    Platform::Image* hit = UIShapes::Panel("Switch", &row, {170.0f, 0.0f}, size, glm::vec4(0.0f), size.y * 0.5f);
    hit->SetRaycastTarget(true);
    auto* button = hit->Object()->AddComponent<Platform::Button>();
    button->OnClick().AddListener(std::move(onClick));
    // Both faces are created here and neither is hidden yet; ShowFaces picks one once the setting
    // is known.
    for (const bool isOn : {true, false})
    {
        Platform::Image* face = UIShapes::Panel(isOn ? "On" : "Off", hit->Object(), {0.0f, 0.0f}, size,
                                                isOn ? UIShapes::POSITIVE : OFF_COLOUR, size.y * 0.5f);
        // The knob reaches 30 + 26 = 56 of the face's half width of 62, which leaves a margin of
        // 6, the same as above and below it (64 - 52 = 12, halved).
        UIShapes::Panel("Knob", face->Object(), {isOn ? 30.0f : -30.0f, 0.0f}, {52.0f, 52.0f}, UIShapes::INK, 26.0f);
        (isOn ? on : off) = face->Object();
    }
    return button;
}

// Places a label in the left part of a row and returns the row for its switch. Measured from the
// row's centre, the label spans -250 to 90 and the switch, 124 wide at 170, spans 108 to 232, so a
// wider label would run under the switch.
SceneObject* Row(SceneObject& card, float y, const std::string& labelKey)
{
    RectTransform* row = UIShapes::Box("Row", &card, {0.0f, y}, {CARD_SIZE.x - 80.0f, 90.0f});
    Platform::Text* label = UIShapes::Label("Label", row->Object(), {-80.0f, 0.0f}, {340.0f, 80.0f},
                                            TextManager::Get(labelKey), 40, UIShapes::DARK_INK);
    label->SetAlignment(Platform::TextAnchor::MiddleLeft);
    return row->Object();
}

} // namespace

// Builds everything under a root that fills the parent. The pointers gathered in parts reach the
// widget only at the end, and must do so before OnStart uses them.
MicroMenuWidget* MicroMenuWidget::Create(SceneObject& parent)
{
    RectTransform* root = RectTransform::Create("MicroMenu", &parent);
    root->Stretch();
    auto* widget = root->Object()->AddComponent<MicroMenuWidget>();
    Platform::Ref<MicroMenuWidget> self(widget);
    // Turns a member function into a click handler that looks the widget up at each press, and
    // does nothing when the widget no longer exists.
    auto on = [self](void (MicroMenuWidget::*handler)()) {
        return [self, handler] {
            if (MicroMenuWidget* pressed = self.Get())
            {
                (pressed->*handler)();
            }
        };
    };
    Parts parts;

    // The closed menu: the settings button at the left, the skins button at the right.
    RectTransform* menu = RectTransform::Create("Menu", root->Object());
    menu->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    // Just wide enough for the outer buttons: 2 * 262 + 124 = 648, so they end at -324 and 324.
    menu->SetSizeDelta({2.0f * BUTTON_X + BUTTON, BUTTON});
    menu->SetAnchoredPosition({0.0f, BUTTON_FROM_BOTTOM});
    menu->Object()->AddComponent<Platform::CanvasGroup>();
    parts.menuAnimator = UIAnimator::AddTo(*menu->Object(), MenuController());
    // The menu slides from where it stands.
    for (const char* state : {ANIM_MENUINTRO, ANIM_MENUOUTRO})
    {
        // With this the clips' offsets are added to the menu's resting place, 130 above the bottom
        // edge; otherwise the intro would end at position 0. Both names must be states of
        // MenuController, as the result is used directly.
        parts.menuAnimator->GetAnimStateFromAnimationName(state)->isPositionRelative = true;
    }

    Platform::Button* settings = RoundButton("SettingsButton", *menu->Object(), -BUTTON_X, on(&MicroMenuWidget::OnSettingsPressed));
    // Three sliders for the settings.
    for (int i = 0; i < 3; ++i)
    {
        // Gives 24, 0 and -24 from top to bottom. The middle line has its knob at the right, the
        // other two at the left.
        const float y = 24.0f - 24.0f * static_cast<float>(i);
        UIShapes::Panel("Line", settings->Object(), {0.0f, y}, {60.0f, 8.0f}, UIShapes::DARK_INK, 4.0f);
        UIShapes::Panel("Knob", settings->Object(), {i == 1 ? 14.0f : -14.0f, y}, {20.0f, 20.0f}, UIShapes::DARK_INK, 10.0f);
    }

    Platform::Button* skins = RoundButton("SkinsButton", *menu->Object(), BUTTON_X, on(&MicroMenuWidget::OnBallsPressed));
    // A ball with a band around it.
    Platform::Image* icon = UIShapes::Panel("Icon", skins->Object(), {0.0f, 0.0f}, {72.0f, 72.0f}, UIShapes::NEGATIVE, 36.0f);
    // Band and shine are children of the icon, so they turn and grow with it when the wiggle moves
    // "Icon".
    UIShapes::Panel("Band", icon->Object(), {0.0f, -4.0f}, {72.0f, 16.0f}, UIShapes::INK, 8.0f);
    UIShapes::Panel("Shine", icon->Object(), {-14.0f, 16.0f}, {16.0f, 16.0f}, UIShapes::INK, 8.0f);
    parts.skinButtonAnimator = UIAnimator::AddTo(*skins->Object(), SkinButtonController());

    // The XP system's customise screen, beside the skins: a palette of three colours.
    Platform::Button* customise = RoundButton("CustomiseButton", *menu->Object(), BUTTON_X - BUTTON - BUTTON_GAP, {});
    Platform::Image* palette = UIShapes::Panel("Icon", customise->Object(), {0.0f, 0.0f}, {72.0f, 72.0f}, UIShapes::ACCENT, 36.0f);
    const glm::vec4 dots[] = {UIShapes::NEGATIVE, UIShapes::POSITIVE, UIShapes::DARK_INK};
    for (int i = 0; i < 3; ++i)
    {
        // Angles of 90, 210 and 330 degrees put one dot at the top, at (0, 18), and two below, at
        // about (-15.6, -9) and (15.6, -9).
        const float angle = glm::radians(90.0f + 120.0f * static_cast<float>(i));
        UIShapes::Panel("Dot", palette->Object(), {18.0f * std::cos(angle), 18.0f * std::sin(angle)}, {22.0f, 22.0f}, dots[i], 11.0f);
    }
    customise->Object()->AddComponent<CustomiseButton>()->SetParts({CustomiseScreen::FTUE_PREFAB, CustomiseScreen::PREFAB_NAME});

    // An outer box around the badge. OnSettingsPressed hides only this box, while ConfigureMission
    // switches both the box and the badge.
    RectTransform* popUp = UIShapes::Box("BadgePopUp", skins->Object(), {44.0f, 44.0f}, {52.0f, 52.0f});
    parts.notifcationPopUp = popUp->Object();
    Platform::Image* badge = UIShapes::Panel("Badge", popUp->Object(), {0.0f, 0.0f}, {52.0f, 52.0f}, UIShapes::NEGATIVE, 26.0f);
    parts.notificationBadge = badge->Object();
    parts.notificationNumber = UIShapes::Label("Count", badge->Object(), {0.0f, 1.0f}, {52.0f, 52.0f}, "0", 30);
    // The object's name has to stay "Bubble", because the clip in SkinButtonController finds it by
    // that name.
    RectTransform* bubble = UIShapes::Box("Bubble", skins->Object(), {-150.0f, 118.0f}, {330.0f, 76.0f});
    // Scaling happens around the pivot, so a point near the lower right corner makes the bubble
    // grow out of the button's side instead of from its own middle.
    bubble->SetPivot({0.9f, 0.0f});
    UIShapes::Panel("Backing", bubble->Object(), {0.0f, 0.0f}, {330.0f, 76.0f}, UIShapes::DARK_INK, 24.0f);
    UIShapes::Label("Text", bubble->Object(), {0.0f, 1.0f}, {310.0f, 76.0f}, TextManager::Get("Missions.Complete"), 32);
    parts.notificationBubble = bubble->Object();

    // The settings panel: a shade that keeps touches from the game, and the card.
    RectTransform* options = RectTransform::Create("Settings", root->Object());
    options->Stretch();
    SceneObject* card = UIShapes::PopupCard(*options->Object(), CARD_SIZE, TextManager::Get("StartScreen.Settings"));
    options->Object()->AddComponent<Platform::CanvasGroup>();
    parts.optionsAnimator = UIAnimator::AddTo(*options->Object(), SettingsController());
    // Switch writes its two faces straight into parts through the reference parameters; its
    // returned button is not needed here.
    Switch(*Row(*card, 170.0f, "Menu.Sound"), on(&MicroMenuWidget::OnSoundTogglePressed), parts.audioToggleOn,
           parts.audioToggleOff);
    Switch(*Row(*card, 60.0f, "Menu.Music"), on(&MicroMenuWidget::OnMusicTogglePressed), parts.musicToggleOn,
           parts.musicToggleOff);
    SceneObject* haptics = Row(*card, -50.0f, "Menu.Haptics");
    Switch(*haptics, on(&MicroMenuWidget::OnHapticPressed), parts.hapticToggleOn, parts.hapticToggleOff);
    // The whole row is kept, label included, so that Configure can remove it on devices without
    // haptics.
    parts.hapticToggle = haptics;
    UIShapes::TextButton("EmailButton", card, {0.0f, -170.0f}, {420.0f, 90.0f}, UIShapes::ACCENT, TextManager::Get("Menu.Feedback"),
                         36, UIShapes::DARK_INK)
        ->OnClick()
        .AddListener(on(&MicroMenuWidget::OnEmailPressed));
    UIShapes::TextButton("CloseButton", card, {0.0f, -280.0f}, {300.0f, 90.0f}, UIShapes::POSITIVE, TextManager::Get("Generic.Close"),
                         38)
        ->OnClick()
        .AddListener(on(&MicroMenuWidget::OnClosedPressed));
    // Under the card, the privacy settings for the players of the one-tap consent question
    // (the button stays hidden in the other mode).
    Core::GDPR::GDPRPrivacyButton::Build(card, CARD_SIZE.y + 32.0f, 420.0f);

    widget->SetParts(parts);
    return widget;
}

// Copies pointers only; the objects themselves remain part of the scene tree.
void MicroMenuWidget::SetParts(const Parts& parts)
{
    m_parts = parts;
}

// Accepts null, so callers can pass a part that was never set. It compares the object's own flag,
// not its parents', so a child of a hidden panel can still be prepared before the panel is shown.
void MicroMenuWidget::SetActive(SceneObject* object, bool active)
{
    if (object != nullptr && !object->IsDestroyed() && object->ActiveSelf() != active)
    {
        object->SetActive(active);
    }
}

// Keeps the two faces of a switch opposite, so one call is enough to show a setting.
void MicroMenuWidget::ShowFaces(SceneObject* on, SceneObject* off, bool enabled)
{
    SetActive(on, enabled);
    SetActive(off, !enabled);
}

void MicroMenuWidget::PlayButtonSound(bool positive)
{
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(positive ? Core::Audio::AudioClips::BUTTON_POSITIVE() : Core::Audio::AudioClips::BUTTON_NEGATIVE(),
                           Core::Audio::AudioChannels::CHANNEL_SFX, 1.0f);
    }
}

// Create leaves both panels active, so this is where the settings get hidden. The switches are set
// first, so they are right when the card first opens.
void MicroMenuWidget::OnStart()
{
    BaseBehaviour::OnStart();
    Configure();
    if (m_parts.menuAnimator != nullptr)
    {
        SetActive(m_parts.menuAnimator->Object(), true);
    }
    if (m_parts.optionsAnimator != nullptr)
    {
        SetActive(m_parts.optionsAnimator->Object(), false);
    }
}

void MicroMenuWidget::Configure()
{
    // Without an audio manager there is no setting to read, and the sound and music faces keep the
    // state they have.
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        ShowFaces(m_parts.audioToggleOn, m_parts.audioToggleOff, audio->SFXEnabled());
        ShowFaces(m_parts.musicToggleOn, m_parts.musicToggleOff, audio->MusicEnabled());
    }
    // The switch is filled in only where the device can vibrate; elsewhere the row is hidden and
    // OnHapticPressed can't be reached from it.
    if (Core::HapticFeedbackManager::DeviceSupportsHaptic())
    {
        ShowFaces(m_parts.hapticToggleOn, m_parts.hapticToggleOff, Core::HapticFeedbackManager::Instance()->HapticEnabled());
        SetActive(m_parts.hapticToggle, true);
    }
    else
    {
        SetActive(m_parts.hapticToggle, false);
    }
    ConfigureMission();
}

// Chooses between three looks. With no new missions the button is still and unmarked; with 3 and
// the flag set it shows "3", plays the bubble once and then wiggles; with 3 and the flag clear it
// wiggles at once.
void MicroMenuWidget::ConfigureMission()
{
    // A key that was never saved reads as 0 or false, which leads to the still button.
    const int count = SaveDataManager::GetInt(ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT, 0);
    const bool bubble = SaveDataManager::GetBool(ZorblitBootstrap::NEW_COMPLETED_MISSIONS, false);
    UIAnimator* skins = m_parts.skinButtonAnimator;
    if (count <= 0)
    {
        if (skins != nullptr)
        {
            skins->PlayAnimation(ANIM_SKINSBUTTONIDLE, nullptr);
        }
        SetActive(m_parts.notifcationPopUp, false);
        SetActive(m_parts.notificationBadge, false);
        SetActive(m_parts.notificationBubble, false);
        return;
    }
    SetActive(m_parts.notificationBadge, true);
    SetActive(m_parts.notifcationPopUp, true);
    if (m_parts.notificationNumber != nullptr)
    {
        m_parts.notificationNumber->SetText(std::to_string(count));
    }
    // Returning here leaves the saved flag set, so the bubble is not used up when there is no
    // animator to show it.
    if (skins == nullptr)
    {
        return;
    }
    if (bubble)
    {
        SetActive(m_parts.notificationBubble, true);
        // Cleared as the bubble starts rather than when it ends, so a menu rebuilt in the meantime
        // goes straight to the wiggle.
        SaveDataManager::SetBool(ZorblitBootstrap::NEW_COMPLETED_MISSIONS, false);
        Platform::Ref<MicroMenuWidget> self(this);
        // Runs when the bubble clip is over, possibly after the widget is gone, hence the lookup
        // before any part is touched.
        skins->PlayAnimation(ANIM_SKINBUTTONBUBBLE, [self] {
            MicroMenuWidget* widget = self.Get();
            if (widget == nullptr)
            {
                return;
            }
            SetActive(widget->m_parts.notificationBubble, false);
            if (widget->m_parts.skinButtonAnimator != nullptr)
            {
                widget->m_parts.skinButtonAnimator->PlayAnimation(ANIM_SKINBUTTONJIGGLE, nullptr);
            }
        });
    }
    else
    {
        skins->PlayAnimation(ANIM_SKINBUTTONJIGGLE, nullptr);
    }
}

void MicroMenuWidget::OnSettingsPressed()
{
    // Hidden before the outro starts, so the count does not slide away with the menu.
    SetActive(m_parts.notifcationPopUp, false);
    PlayButtonSound(true);
    UIAnimator* menu = m_parts.menuAnimator;
    Platform::Ref<MicroMenuWidget> self(this);
    // The swap is kept in one function because it runs either after the menu's outro or, without a
    // menu animator, at once. Doing it earlier would cut the outro off.
    auto openSettings = [self] {
        MicroMenuWidget* widget = self.Get();
        if (widget == nullptr)
        {
            return;
        }
        if (widget->m_parts.menuAnimator != nullptr)
        {
            SetActive(widget->m_parts.menuAnimator->Object(), false);
        }
        if (UIAnimator* options = widget->m_parts.optionsAnimator)
        {
            // The panel is activated before its intro is started on it, the same order that
            // OnClosedPressed uses for the menu.
            SetActive(options->Object(), true);
            options->PlayAnimation(ANIM_SETTINGSINTRO, nullptr);
        }
    };
    if (menu != nullptr)
    {
        menu->PlayAnimation(ANIM_MENUOUTRO, openSettings);
    }
    else
    {
        openSettings();
    }
}

// The way back from OnSettingsPressed: the settings' outro runs first, and its end brings the menu
// in.
void MicroMenuWidget::OnClosedPressed()
{
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->Play(Core::Audio::AudioClips::BUTTON_NEGATIVE(), Core::Audio::AudioChannels::CHANNEL_SFX, 0, true, false, nullptr,
                    nullptr);
    }
    UIAnimator* options = m_parts.optionsAnimator;
    Platform::Ref<MicroMenuWidget> self(this);
    auto openMenu = [self] {
        MicroMenuWidget* widget = self.Get();
        if (widget == nullptr)
        {
            return;
        }
        if (UIAnimator* menu = widget->m_parts.menuAnimator)
        {
            // The menu is switched on before the settings go off, and its intro starts last, when
            // the shade no longer covers it.
            SetActive(menu->Object(), true);
        }
        if (widget->m_parts.optionsAnimator != nullptr)
        {
            SetActive(widget->m_parts.optionsAnimator->Object(), false);
        }
        if (UIAnimator* menu = widget->m_parts.menuAnimator)
        {
            menu->PlayAnimation(ANIM_MENUINTRO, nullptr);
        }
    };
    if (options != nullptr)
    {
        options->PlayAnimation(ANIM_SETTINGSOUTRO, openMenu);
    }
    else
    {
        openMenu();
    }
}

void MicroMenuWidget::OnBallsPressed()
{
    // The count must be zeroed before ConfigureMission, which reads it back from the save data; in
    // the other order the badge and the wiggle would remain.
    SaveDataManager::SetInt(ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT, 0);
    ConfigureMission();
    PlayButtonSound(true);
    ZorblitScreenManager::PushScreen(ZorblitScreenManager::CUSTOMISATION_SCREEN, false);
    GameEvents::SendCustomiseScreenOpened();
}

void MicroMenuWidget::OnSoundTogglePressed()
{
    Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance();
    if (audio == nullptr)
    {
        return;
    }
    // Only the request is made here. The face and the sound below use the value read back from the
    // manager, so they follow what it actually holds.
    audio->SetSFXEnable(!audio->SFXEnabled(), true, true);
    ShowFaces(m_parts.audioToggleOn, m_parts.audioToggleOff, audio->SFXEnabled());
    PlayButtonSound(audio->SFXEnabled());
}

void MicroMenuWidget::OnMusicTogglePressed()
{
    Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance();
    if (audio == nullptr)
    {
        return;
    }
    audio->SetMusicEnable(!audio->MusicEnabled(), true, true);
    ShowFaces(m_parts.musicToggleOn, m_parts.musicToggleOff, audio->MusicEnabled());
    // The press is heard on the effects channel, not the music one, with the positive clip for on
    // and the negative for off.
    PlayButtonSound(audio->MusicEnabled());
}

// Works like the two audio switches, with the state kept by the haptic manager; without one the
// press is ignored.
void MicroMenuWidget::OnHapticPressed()
{
    Core::HapticFeedbackManager* haptics = Core::HapticFeedbackManager::Instance();
    if (haptics == nullptr)
    {
        return;
    }
    haptics->SetHapticEnable(!haptics->HapticEnabled(), true);
    ShowFaces(m_parts.hapticToggleOn, m_parts.hapticToggleOff, haptics->HapticEnabled());
    PlayButtonSound(haptics->HapticEnabled());
}

void MicroMenuWidget::OnEmailPressed()
{
    PlayButtonSound(true);
    // Tests only whether a network is reachable, not whether the device has a mail program.
    if (Platform::App::Reachability() != Platform::NetworkReachability::NotReachable)
    {
        CreateFeedbackEmail();
    }
    else
    {
        PopupNoConnection::Show();
    }
}

// Form escaping writes a space as "+", but in a mailto link a plus is taken literally. For example
// "a b" becomes "a+b" and then "a%20b".
std::string MicroMenuWidget::MyEscapeURL(const std::string& url)
{
    const std::string escaped = Core::Utils::StringExtensions::EscapeFormValue(url);
    // A "+" left after escaping stands for a space.
    std::string result;
    // A starting size only: each replaced plus adds two characters, and the string grows by itself
    // when that is too little.
    result.reserve(escaped.size());
    for (const char c : escaped)
    {
        if (c == '+')
        {
            result += "%20";
        }
        else
        {
            result.push_back(c);
        }
    }
    return result;
}

void MicroMenuWidget::CreateFeedbackEmail()
{
    using Core::Utils::StringExtensions;
    const std::string id = Grovik::PlayerHandler::GetPlayerID();
    const std::string name = TextManager::Get("Generic.GameName");
    // The recipient is not escaped, so the localised text, once filled, must already be in a form
    // that a mailto link accepts.
    const std::string recipient = StringExtensions::FillPlaceholder(TextManager::Get("Feedback.EmailRecipient"), name);
    // The placeholder is filled before escaping, so that characters in the name are escaped too; a
    // bare "&" in it would otherwise end the subject and start another field.
    const std::string subject = MyEscapeURL(StringExtensions::FillPlaceholder(TextManager::Get("Feedback.EmailSubject"), name));
    const std::string body = MyEscapeURL(StringExtensions::FillPlaceholder(TextManager::Get("Feedback.EmailBody"), id));
    Platform::App::OpenMailURL("mailto:" + recipient + "?subject=" + subject + "&body=" + body);
    // Sent right after the link is opened, whatever happens next, so it counts attempts to write
    // and not mails that were sent.
    Core::Analytics::Dispatcher::SendEvent(EMAIL_FEEDBACK_EVENT);
}
