/*
 * Builds the object trees of the gift screen, the XP bar, the video buttons and the notification
 * badge, and registers each builder under its template name. A builder receives a root object,
 * adds the component that runs it, lays out the children and hands the component pointers to the
 * parts it drives. The animator controllers are built on first use and shared by later instances.
 * Their clips reach children by path, such as Gift/Lid, so renaming or moving an object cuts it
 * off from its animation.
 */
#include "meta/XPTemplates.h"

#include "meta/DoubleXPButton.h"
#include "meta/XPBar.h"
#include "meta/XPRewardScreen.h"
#include "services/AudioManager.h"
#include "services/NotificationWidget.h"
#include "services/TextManager.h"
#include "ui/TemplateShapes.h"
#include "ui/UIAnimator.h"

#include "platform/AnimationClip.h"
#include "platform/AnimationCurve.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/AudioSource.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <functional>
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

const glm::vec4 SHADE{0.07f, 0.05f, 0.16f, 1.0f};
const glm::vec4 PANEL{0.09f, 0.08f, 0.2f, 0.85f};
const glm::vec4 TRACK{0.03f, 0.03f, 0.08f, 1.0f};
const glm::vec4 FILL{0.33f, 0.86f, 0.42f, 1.0f};
const glm::vec4 GOLD{1.0f, 0.77f, 0.18f, 1.0f};
const glm::vec4 INK{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 SOFT_INK{0.82f, 0.8f, 0.95f, 1.0f};
const glm::vec4 EQUIP{0.22f, 0.78f, 0.35f, 1.0f};
const glm::vec4 LATER{0.2f, 0.52f, 0.92f, 1.0f};
const glm::vec4 REROLL{0.95f, 0.5f, 0.16f, 1.0f};
const glm::vec4 NO_THANKS{0.42f, 0.4f, 0.5f, 1.0f};
const glm::vec4 BADGE{0.93f, 0.2f, 0.24f, 1.0f};
// The box's body and lid, by box colour.
const glm::vec4 YELLOW_BODY{1.0f, 0.78f, 0.16f, 1.0f};
const glm::vec4 YELLOW_LID{1.0f, 0.88f, 0.35f, 1.0f};
const glm::vec4 PINK_BODY{0.96f, 0.38f, 0.66f, 1.0f};
const glm::vec4 PINK_LID{1.0f, 0.55f, 0.78f, 1.0f};
const glm::vec4 RIBBON{0.86f, 0.14f, 0.24f, 1.0f};

// Resting height of the box. The template, the landing of the reveal, the attract loop and the
// prize share it, so the prize grows from where the box stood.
constexpr float BOX_Y = 90.0f;
constexpr const char* TOOL_TIP_HIDDEN = "XPToolTipHidden";
// Clip lengths in seconds. Many keys inside the clips are written as plain times, so a changed
// length needs its keys changed too: with a REVEAL_TIME of 0.4 the landing at 0.42 would fall
// outside the clip.
constexpr float REVEAL_TIME = 0.6f;
constexpr float OPEN_TIME = 0.5f;
constexpr float EXIT_TIME = 0.35f;
constexpr float ATTRACT_TIME = 1.2f;

using TemplateShapes::Box;

Platform::Image* Shape(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, const glm::vec4& colour)
{
    return TemplateShapes::Picture(name, parent, position, size, colour);
}

Platform::Text* Label(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, const std::string& text,
                      int fontSize, const glm::vec4& colour = INK)
{
    return TemplateShapes::Label(name, parent, position, size, text, fontSize, colour);
}

// A pressable coloured block with a centred label; the press runs `pressed` on the component
// while it lives.
template <class T>
RectTransform* PressButton(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size,
                           const glm::vec4& colour, const std::string& textKey, T* owner, void (T::*pressed)())
{
    // The owner is held through a Ref because the click listener may outlive it. The image gives
    // the button a surface to press, and the label text is looked up once, while the button is
    // built.
    RectTransform* rect = Box(name, parent, position, size);
    rect->Object()->AddComponent<Platform::Image>(colour);
    Platform::Ref<T> target(owner);
    rect->Object()->AddComponent<Platform::Button>()->OnClick().AddListener([target, pressed] {
        if (T* component = target.Get())
        {
            (component->*pressed)();
        }
    });
    Label("Label", rect->Object(), {0.0f, 0.0f}, size, Core::Localisation::TextManager::Get(textKey), 38);
    return rect;
}

// A small "play" mark: the sign of a rewarded video on a button.
RectTransform* VideoIcon(SceneObject* button, float x)
{
    // Takes no raycasts, so a tap on the mark reaches the button below. At x = -145 its 44 units
    // run from -167 to -123, inside the left edge of a 360-wide button at -180.
    RectTransform* icon = Box("VideoIcon", button, {x, 0.0f}, {44.0f, 32.0f});
    icon->Object()->AddComponent<Platform::Image>(INK)->SetRaycastTarget(false);
    Shape("Play", icon->Object(), {2.0f, 0.0f}, {14.0f, 14.0f}, REROLL)->Object()->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
    return icon;
}

AnimationCurve Keys(std::initializer_list<Platform::Keyframe> keys)
{
    return AnimationCurve(keys);
}

// The gift box's states, one set per colour.
std::shared_ptr<const Platform::AnimatorController> BoxController()
{
    // Made on the first call and then shared: the controller is const, so several screens can use
    // it and none can alter the clips of another.
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // Each state sets both colours at its first moment, so the box has the right colour
        // whichever state ran before. The template itself is built in yellow, and these keys are
        // what turns it pink.
        const auto tint = [](AnimationClip& clip, const glm::vec4& body, const glm::vec4& lid) {
            clip.SetColor({{0.0f, body, CurveEase::Constant}}, "Gift/Body");
            clip.SetColor({{0.0f, lid, CurveEase::Constant}}, "Gift/Lid");
        };
        // The index has to match BoxColours and the order of the name pairs, because PlayBoxState
        // picks a state by the same 0 for yellow and 1 for pink.
        for (int colour = 0; colour < 2; ++colour)
        {
            const glm::vec4 body = colour == 0 ? YELLOW_BODY : PINK_BODY;
            const glm::vec4 lid = colour == 0 ? YELLOW_LID : PINK_LID;

            // Falls in from above and lands with a squash.
            AnimationClip reveal(REVEAL_TIME);
            // The box drops from 900 to 90 in 0.42 s, flattens to 0.82 high and 1.12 wide at 0.5 s
            // and has its normal shape again at 0.6 s. The reveal is also played after a reroll,
            // when the opening has left the lid high, the box faded out and the prize visible; the
            // constant lid height, the alphas and the hidden prize undo that. The hint appears at
            // 0.55 s, after the landing.
            reveal.SetCurve(AnimatedProperty::PositionY, Keys({{0.0f, 900.0f, CurveEase::EaseIn}, {0.42f, BOX_Y}}), "Gift")
                .SetCurve(AnimatedProperty::ScaleY, Keys({{0.0f, 1.0f}, {0.42f, 1.0f}, {0.5f, 0.82f}, {0.6f, 1.0f}}), "Gift")
                .SetCurve(AnimatedProperty::ScaleX, Keys({{0.0f, 1.0f}, {0.42f, 1.0f}, {0.5f, 1.12f}, {0.6f, 1.0f}}), "Gift")
                .SetCurve(AnimatedProperty::PositionY, AnimationCurve::Constant(70.0f), "Gift/Lid")
                .SetAlpha(AnimationCurve::Constant(1.0f), "Gift")
                .SetAlpha(AnimationCurve::Constant(1.0f))
                .SetActive({{0.0f, false}}, "Prize")
                .SetActive({{0.0f, false}, {REVEAL_TIME - 0.05f, true}}, "TapHint");
            tint(reveal, body, lid);
            made->AddState(XPRewardScreen::ANIM_XPREWARDSEQUENCEREVEAL[colour], std::move(reveal));

            // Waits, wobbling, for the tap.
            AnimationClip attract(ATTRACT_TIME, true);
            // Both movements start and end on the same values, so the loop has no jump: the tilt
            // swings to 5 and -5 degrees, is level by 0.45 s and then rests until 1.2 s, while the
            // swelling peaks at 4 percent at 0.6 s.
            attract.SetCurve(AnimatedProperty::RotationZ, Keys({{0.0f, 0.0f}, {0.15f, 5.0f}, {0.3f, -5.0f}, {0.45f, 0.0f}}), "Gift")
                .SetCurve(AnimatedProperty::ScaleX, Keys({{0.0f, 1.0f}, {0.6f, 1.04f}, {1.2f, 1.0f}}), "Gift")
                .SetCurve(AnimatedProperty::ScaleY, Keys({{0.0f, 1.0f}, {0.6f, 1.04f}, {1.2f, 1.0f}}), "Gift")
                .SetCurve(AnimatedProperty::PositionY, AnimationCurve::Constant(BOX_Y), "Gift")
                .SetActive({{0.0f, false}}, "Prize")
                .SetActive({{0.0f, true}}, "TapHint");
            tint(attract, body, lid);
            made->AddState(XPRewardScreen::ANIM_XPBOXATTRACTLOOP[colour], std::move(attract));

            // The lid flies off, the box fades and the prize grows out of it.
            AnimationClip open(OPEN_TIME);
            // The prize turns on at 0.12 s at a fifth of its size, while the box is opaque until
            // 0.15 s and gone at 0.4 s. The rotation is held at 0 because a tap can come in the
            // middle of a wobble. The box is only faded, not deactivated, so its button remains
            // and OnUnlockItemPressed has to refuse later taps.
            open.SetCurve(AnimatedProperty::PositionY, Keys({{0.0f, 70.0f, CurveEase::EaseOut}, {0.3f, 330.0f}}), "Gift/Lid")
                .SetCurve(AnimatedProperty::RotationZ, Keys({{0.0f, 0.0f}, {0.3f, -28.0f}}), "Gift/Lid")
                .SetAlpha(Keys({{0.0f, 1.0f}, {0.15f, 1.0f}, {0.4f, 0.0f}}), "Gift")
                .SetCurve(AnimatedProperty::RotationZ, AnimationCurve::Constant(0.0f), "Gift")
                .SetActive({{0.0f, false}}, "TapHint")
                .SetActive({{0.0f, false}, {0.12f, true}}, "Prize")
                .SetCurve(AnimatedProperty::ScaleX, Keys({{0.12f, 0.2f, CurveEase::BackOut}, {0.5f, 1.0f}}), "Prize")
                .SetCurve(AnimatedProperty::ScaleY, Keys({{0.12f, 0.2f, CurveEase::BackOut}, {0.5f, 1.0f}}), "Prize");
            tint(open, body, lid);
            made->AddState(XPRewardScreen::ANIM_REWARDOPEN[colour], std::move(open));

            // Everything fades and shrinks away.
            AnimationClip exit(EXIT_TIME);
            // A clip without a path acts on the animated object itself, here Content, so title,
            // box, prize and buttons fade together. The dark background belongs to the root and
            // does not fade with them.
            exit.SetAlpha(Keys({{0.0f, 1.0f}, {EXIT_TIME, 0.0f}}))
                .SetCurve(AnimatedProperty::ScaleX, Keys({{0.0f, 1.0f}, {EXIT_TIME, 0.6f}}), "Prize")
                .SetCurve(AnimatedProperty::ScaleY, Keys({{0.0f, 1.0f}, {EXIT_TIME, 0.6f}}), "Prize");
            tint(exit, body, lid);
            made->AddState(XPRewardScreen::ANIM_XPREWARDSEQUENCEEXIT[colour], std::move(exit));
        }
        return made;
    }();
    return controller;
}

// The screen component comes before the children, because their press handlers need it; SetParts
// comes after them, because it takes pointers to the finished objects.
void BuildRewardScreen(SceneObject& root)
{
    using Core::Localisation::TextManager;
    RectTransform::Ensure(root).Stretch();
    root.AddComponent<Platform::CanvasGroup>();
    root.AddComponent<Platform::Image>(SHADE);
    auto* screen = root.AddComponent<XPRewardScreen>();
    screen->SetScreenID(ScreenID::XP_REWARD_SCREEN);

    // Everything the box animator moves stands under one content object.
    RectTransform* content = RectTransform::Create("Content", &root);
    content->Stretch();
    content->Object()->AddComponent<Platform::CanvasGroup>();
    Label("Title", content->Object(), {0.0f, 520.0f}, {700.0f, 110.0f}, TextManager::Get("XPRewardScreen.Title"), 76, GOLD);

    // The box: a tap on it opens it.
    RectTransform* gift = Box("Gift", content->Object(), {0.0f, BOX_Y}, {340.0f, 340.0f});
    gift->Object()->AddComponent<Platform::CanvasGroup>();
    gift->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    Platform::Ref<XPRewardScreen> self(screen);
    gift->Object()->AddComponent<Platform::Button>()->OnClick().AddListener([self] {
        if (XPRewardScreen* pressed = self.Get())
        {
            pressed->OnUnlockItemPressed();
        }
    });
    Shape("Body", gift->Object(), {0.0f, -50.0f}, {280.0f, 210.0f}, YELLOW_BODY);
    Shape("RibbonBody", gift->Object(), {0.0f, -50.0f}, {48.0f, 210.0f}, RIBBON);
    // The lid is its own object so the opening can throw it off; its ribbon and bow are its
    // children and fly with it. Height 70 is where the clips start it and put it back. There the
    // lid covers 33 to 107 and the body ends at 55, so they overlap and no gap shows.
    RectTransform* lid = Box("Lid", gift->Object(), {0.0f, 70.0f}, {320.0f, 74.0f});
    lid->Object()->AddComponent<Platform::Image>(YELLOW_LID)->SetRaycastTarget(false);
    Shape("RibbonLid", lid->Object(), {0.0f, 0.0f}, {48.0f, 74.0f}, RIBBON);
    for (float side : {-1.0f, 1.0f})
    {
        Shape(side < 0.0f ? "BowLeft" : "BowRight", lid->Object(), {side * 34.0f, 58.0f}, {54.0f, 54.0f}, RIBBON)
            ->Object()->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
    }
    Label("TapHint", content->Object(), {0.0f, -170.0f}, {600.0f, 60.0f}, TextManager::Get("XPRewardScreen.TapToOpen"), 36, SOFT_INK);

    // The prize, revealed by the opening.
    RectTransform* prize = Box("Prize", content->Object(), {0.0f, BOX_Y}, {600.0f, 600.0f});
    Shape("Shine", prize->Object(), {0.0f, 40.0f}, {260.0f, 260.0f}, {1.0f, 0.93f, 0.55f, 0.28f})
        ->Object()->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
    Platform::Image* picture = Shape("Picture", prize->Object(), {0.0f, 40.0f}, {250.0f, 250.0f}, INK);
    Platform::Text* name = Label("Name", prize->Object(), {0.0f, -185.0f}, {600.0f, 70.0f}, "", 54);
    Platform::Text* rarity = Label("Rarity", prize->Object(), {0.0f, -240.0f}, {600.0f, 50.0f}, "", 34, GOLD);
    prize->Object()->SetActive(false);

    // The choices.
    RectTransform* group = Box("Buttons", content->Object(), {0.0f, -420.0f}, {700.0f, 420.0f});
    RectTransform* reroll = PressButton("Reroll", group->Object(), {0.0f, 140.0f}, {360.0f, 92.0f}, REROLL, "XPRewardScreen.Reroll",
                                        screen, &XPRewardScreen::OnRerollPressed);
    VideoIcon(reroll->Object(), -145.0f);
    RectTransform* equip = PressButton("Equip", group->Object(), {0.0f, 20.0f}, {360.0f, 104.0f}, EQUIP, "XPRewardScreen.Equip",
                                       screen, &XPRewardScreen::OnEquipPressed);
    RectTransform* equipIcon = VideoIcon(equip->Object(), -145.0f);
    RectTransform* later = PressButton("Later", group->Object(), {0.0f, -105.0f}, {360.0f, 88.0f}, LATER, "XPRewardScreen.Collect",
                                       screen, &XPRewardScreen::OnClosePressed);
    RectTransform* noThanks = PressButton("NoThanks", group->Object(), {0.0f, -105.0f}, {360.0f, 88.0f}, NO_THANKS,
                                          "XPRewardScreen.NoThanks", screen, &XPRewardScreen::OnNoThanksPressed);

    UIAnimator* animator = UIAnimator::AddTo(*content->Object(), BoxController());
    XPRewardScreen::Parts parts;
    parts.boxAnimator = animator;
    parts.cupName = name;
    parts.cupImage = picture;
    parts.chanceText = rarity;
    parts.rerollButton = reroll;
    parts.laterButton = later;
    parts.noThanksButton = noThanks;
    parts.equipButton = equip;
    parts.equipButtonVideoIcon = equipIcon;
    parts.buttonsGroup = group;
    screen->SetParts(parts);
    // The group and its buttons are switched off separately, so showing a choice takes both: the
    // button itself and the group around it.
    for (RectTransform* hidden : {reroll, later, noThanks, equip, group})
    {
        hidden->Object()->SetActive(false);
    }
}

std::shared_ptr<const Platform::AnimatorController> BarController()
{
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // Empty to full over the normalised time; drawn at speed 0.
        AnimationClip fill(1.0f);
        fill.SetCurve(AnimatedProperty::ScaleX, AnimationCurve::Between(0.0f, 1.0f, 1.0f));
        made->AddState(XPBar::BAR_ANIM, std::move(fill));
        return made;
    }();
    return controller;
}

std::shared_ptr<const Platform::AnimatorController> GlowController()
{
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // Off first: the state the glow rests in until it is asked for.
        AnimationClip off(0.0f);
        off.SetAlpha(AnimationCurve::Constant(0.0f));
        made->AddState(XPBar::ANIM_NOT_GLOW, std::move(off));
        AnimationClip glow(0.8f, true);
        // Rises to 0.45 and returns to 0 within the 0.8 s loop, so the pulse repeats without a
        // jump and never covers the bar completely.
        glow.SetAlpha(Keys({{0.0f, 0.0f}, {0.4f, 0.45f}, {0.8f, 0.0f}}));
        made->AddState(XPBar::ANIM_GLOW, std::move(glow));
        return made;
    }();
    return controller;
}

std::shared_ptr<const Platform::AnimatorController> ToolTipController()
{
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // Hidden until it is revealed.
        AnimationClip hidden(0.0f);
        hidden.SetAlpha(AnimationCurve::Constant(0.0f));
        made->AddState(TOOL_TIP_HIDDEN, std::move(hidden));
        AnimationClip reveal(0.2f);
        reveal.SetAlpha(Keys({{0.0f, 0.0f}, {0.2f, 1.0f}}));
        made->AddState(XPBar::ANIM_TOOL_TIP_REVEAL, std::move(reveal));
        AnimationClip hide(0.2f);
        // Starts from full alpha, so it fits only a tooltip that is already shown; played on a
        // hidden one it would flash it into view first.
        hide.SetAlpha(Keys({{0.0f, 1.0f}, {0.2f, 0.0f}}));
        made->AddState(XPBar::ANIM_TOOL_TIP_HIDE, std::move(hide));
        return made;
    }();
    return controller;
}

void BuildXPBar(SceneObject& root)
{
    RectTransform& rect = RectTransform::Ensure(root);
    // Anchor and pivot both sit at the top centre, so the offset counts from the top edge: the
    // 120-high panel covers 24 to 144 units below it, whatever the height of the parent.
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.SetPivot({0.5f, 1.0f});
    rect.SetSizeDelta({700.0f, 120.0f});
    rect.SetAnchoredPosition({0.0f, -24.0f});
    root.AddComponent<Platform::Image>(PANEL)->SetRaycastTarget(false);
    auto* bar = root.AddComponent<XPBar>();

    RectTransform* badge = Box("LevelBadge", &root, {-285.0f, 0.0f}, {96.0f, 96.0f});
    badge->Object()->AddComponent<Platform::Image>(GOLD)->SetRaycastTarget(false);
    Platform::Text* level = Label("LevelText", badge->Object(), {0.0f, 0.0f}, {96.0f, 96.0f}, "1", 48, TRACK);

    RectTransform* track = Box("Track", &root, {50.0f, 0.0f}, {540.0f, 44.0f});
    track->Object()->AddComponent<Platform::Image>(TRACK)->SetRaycastTarget(false);
    RectTransform* fill = RectTransform::Create("Fill", track->Object());
    // Anchored to the left edge and stretched to the height of the track, so a size of {540, 0}
    // means 540 wide and no extra height. The pivot on the left makes the horizontal scale grow
    // rightwards: a scale of 0.25 draws the first 135 units.
    fill->SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    fill->SetPivot({0.0f, 0.5f});
    fill->SetSizeDelta({540.0f, 0.0f});
    fill->SetAnchoredPosition({0.0f, 0.0f});
    fill->Object()->AddComponent<Platform::Image>(FILL)->SetRaycastTarget(false);
    auto* barAnim = fill->Object()->AddComponent<Platform::Animator>(BarController());
    RectTransform* glow = RectTransform::Create("Glow", track->Object());
    glow->Stretch();
    auto* glowImage = glow->Object()->AddComponent<Platform::Image>(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    glowImage->SetRaycastTarget(false);
    UIAnimator* glowAnim = UIAnimator::AddTo(*glow->Object(), GlowController());
    Platform::Text* xpText = Label("XPText", track->Object(), {0.0f, 0.0f}, {540.0f, 44.0f}, "0/0", 30);

    RectTransform* tip = Box("ToolTip", &root, {50.0f, -92.0f}, {460.0f, 56.0f});
    tip->Object()->AddComponent<Platform::CanvasGroup>()->SetAlpha(0.0f);
    tip->Object()->AddComponent<Platform::Image>(PANEL)->SetRaycastTarget(false);
    Platform::Text* tipText = Label("ToolTipText", tip->Object(), {0.0f, 0.0f}, {460.0f, 56.0f}, "", 28);
    UIAnimator* tipAnim = UIAnimator::AddTo(*tip->Object(), ToolTipController());

    auto* source = root.AddComponent<Platform::AudioSource>();
    source->SetLoop(true);
    // The manager may not exist yet when the template is built. The bar then keeps its looping
    // source without attaching it, and does not go through Instance.
    if (Core::Audio::AudioManager::IsInitialised())
    {
        Core::Audio::AudioManager::Instance()->AttachSource(*source, 2, "XP_BAR_FILL");
    }

    XPBar::Parts parts;
    parts.toolTipAnim = tipAnim;
    parts.xpText = xpText;
    parts.xpBarText = tipText;
    parts.levelText = level;
    parts.barAnim = barAnim;
    parts.flashingBarAnim = glowAnim;
    parts.rewardScreen = XPRewardScreen::PREFAB_NAME;
    parts.audioSource = source;
    bar->SetParts(parts);
}

// A round-cornerless pill with the label and the video mark; the component's press handler
// runs on a click.
template <class T>
void BuildVideoButton(SceneObject& root, const glm::vec4& colour, const std::string& textKey, void (T::*pressed)())
{
    // T has to offer SetButton and a press handler without arguments. It is added to the root
    // before the button is made, because PressButton ties the click to it; SetButton then gives it
    // the pressable object.
    RectTransform& rect = RectTransform::Ensure(root);
    rect.SetSizeDelta({360.0f, 100.0f});
    auto* component = root.AddComponent<T>();
    RectTransform* button = PressButton("Button", &root, {0.0f, 0.0f}, {360.0f, 100.0f}, colour, textKey, component, pressed);
    VideoIcon(button->Object(), -145.0f);
    component->SetButton(button);
}

void BuildBadge(SceneObject& root)
{
    RectTransform& rect = RectTransform::Ensure(root);
    rect.SetSizeDelta({44.0f, 44.0f});
    auto* widget = root.AddComponent<Core::Notifications::NotificationWidget>();
    RectTransform* badge = Box("Badge", &root, {0.0f, 0.0f}, {44.0f, 44.0f});
    badge->Object()->AddComponent<Platform::Image>(BADGE)->SetRaycastTarget(false);
    Platform::Text* num = Label("Num", badge->Object(), {0.0f, 0.0f}, {44.0f, 44.0f}, "0", 26);
    // Only the child starts hidden. The widget stands on the root, which stays active, so it can
    // show the badge later.
    badge->Object()->SetActive(false);
    widget->SetParts({num, badge, nullptr});
}

} // namespace

// Hands the builders over by name, so it has to run before anything asks for one of these
// templates. The buttons go through lambdas because BuildVideoButton needs a colour, a text key
// and a press handler besides the root.
void RegisterXPTemplates()
{
    Platform::Templates::Register(XPRewardScreen::PREFAB_NAME, BuildRewardScreen);
    Platform::Templates::Register(XPBar::PREFAB_NAME, BuildXPBar);
    Platform::Templates::Register(XPTemplates::DOUBLE_XP_BUTTON, [](SceneObject& root) {
        BuildVideoButton<UI::DoubleXPButton>(root, LATER, "XPButtons.DoubleXP", &UI::DoubleXPButton::OnDoubleXPPressed);
    });
    Platform::Templates::Register(XPTemplates::FILL_XP_BUTTON, [](SceneObject& root) {
        BuildVideoButton<UI::FillXPBarButton>(root, EQUIP, "XPButtons.FillXP", &UI::FillXPBarButton::OnPressed);
    });
    Platform::Templates::Register(XPTemplates::NOTIFICATION_BADGE, BuildBadge);
}
