/*
 * Builds the game-over screen, the level-complete screen and the wipe in code and registers them
 * as templates. Small helpers make the rectangles, shapes, texts, buttons and cards; the Fill and
 * Build functions assemble them, attach animators and hand the parts that change to the screen
 * classes. Clips find their targets by path below the animated object, so an object's name and the
 * path in its clip must agree. Each controller is built on first use and then shared.
 */
#include "ui/ResultScreenTemplates.h"

#include "game/palette/ColourLocation.h"
#include "game/palette/UIColourController.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "services/UITextLookup.h"
#include "ui/GameOverUI.h"
#include "ui/GameOverWipe.h"
#include "ui/GameOverWipeController.h"
#include "ui/LevelCompleteUI.h"
#include "ui/NonDrawingGraphic.h"
#include "ui/UIAnimator.h"
#include "ui/UIShapes.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/AnimatorController.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ResultScreenTemplates
{
namespace
{

using Platform::AnimatedProperty;
using Platform::AnimationClip;
using Platform::AnimationCurve;
using Platform::CurveEase;
using Platform::Keyframe;
using Platform::RectTransform;
using Platform::SceneObject;

const glm::vec4 INK{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 SOFT_INK{1.0f, 1.0f, 1.0f, 0.75f};
const glm::vec4 CARD{0.07f, 0.08f, 0.15f, 0.88f};
const glm::vec4 CARD_EDGE{1.0f, 1.0f, 1.0f, 0.14f};
const glm::vec4 GO{0.2f, 0.76f, 0.36f, 1.0f};
const glm::vec4 GO_SHADOW{0.11f, 0.47f, 0.21f, 1.0f};
const glm::vec4 REVIVE{1.0f, 0.69f, 0.1f, 1.0f};
const glm::vec4 REVIVE_SHADOW{0.74f, 0.43f, 0.02f, 1.0f};
const glm::vec4 TRIAL{0.35f, 0.45f, 1.0f, 1.0f};
const glm::vec4 TRIAL_SHADOW{0.2f, 0.25f, 0.66f, 1.0f};
const glm::vec4 SHADE{0.03f, 0.04f, 0.09f, 1.0f};

// How far a button's face stands above its shadow, in canvas units.
constexpr float BUTTON_DEPTH = 10.0f;
// The wipe's shade is drawn for the placement under the perspective game camera.
constexpr float SHADE_SCALE = 1.0f / GameOverWipe::WIPE_SCALE;

RectTransform* Fill(const std::string& name, SceneObject* parent)
{
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->Stretch();
    return rect;
}

Platform::Image* Shape(RectTransform* rect, const glm::vec4& colour)
{
    auto* image = rect->Object()->AddComponent<Platform::Image>(colour);
    // Shapes let touches through, so a press on a button's face or shadow reaches the hit area on
    // the button's root.
    image->SetRaycastTarget(false);
    return image;
}

// A text in the UI font; a key fills it with its localised text.
Platform::Text* Words(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, int fontSize,
                      const std::string& key, const glm::vec4& colour = INK)
{
    SceneObject* object = UIShapes::Box(name, parent, position, size)->Object();
    auto* text = object->AddComponent<Platform::Text>();
    text->SetFontSize(fontSize);
    text->SetAlignment(Platform::TextAnchor::MiddleCenter);
    text->SetColor(colour);
    text->SetRaycastTarget(false);
    // With an empty key no lookup is added: the caller sets the text itself, as for the countdown
    // digits, or hands the label to the screen class.
    if (!key.empty())
    {
        object->AddComponent<Core::Localisation::UITextLookup>(key);
    }
    return text;
}

// A raised button: a shadow, the face, and its label (answered); a press calls the method of
// the target while the target lives.
template <class T>
Platform::Text* PressButton(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size,
                            const glm::vec4& face, const glm::vec4& shadow, const std::string& key, int fontSize,
                            T* target, void (T::*method)())
{
    // The root is taller than the face by the depth, and the two layers are shifted half of it
    // each way. For a size of 440 by 120 the root is 440 by 130, the shadow covers heights -65 to
    // 55 and the face -55 to 65, which leaves 10 units of shadow in view below.
    RectTransform* root = UIShapes::Box(name, parent, position, size + glm::vec2(0.0f, BUTTON_DEPTH));
    Shape(UIShapes::Box("Shadow", root->Object(), {0.0f, -BUTTON_DEPTH / 2.0f}, size), shadow);
    RectTransform* top = UIShapes::Box("Face", root->Object(), {0.0f, BUTTON_DEPTH / 2.0f}, size);
    Shape(top, face);
    // The hit area is the whole button, shadow included.
    root->Object()->AddComponent<NonDrawingGraphic>();
    UIShapes::Bind(*root->Object()->AddComponent<Platform::Button>(), target, method);
    // The label belongs to the face, so it is centred on the raised part, with a margin of 12
    // units at the sides and 4 above and below.
    return Words("Label", top->Object(), {0.0f, 0.0f}, size - glm::vec2(24.0f, 8.0f), fontSize, key);
}

// A card: a faint edge around a dark panel.
RectTransform* Card(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size)
{
    RectTransform* card = UIShapes::Box(name, parent, position, size);
    Shape(card, CARD_EDGE);
    // The inner panel is 8 units smaller in both directions, so 4 units of the edge colour show on
    // every side: a card of 600 by 560 has an inside of 592 by 552. Content goes on the outer
    // rectangle, which is the one answered.
    Shape(UIShapes::Box("Inside", card->Object(), {0.0f, 0.0f}, size - glm::vec2(8.0f)), CARD);
    return card;
}

// Grows from `from` to 1 over the time, with the overshoot of a pop.
AnimationCurve Pop(float from, float start, float end)
{
    // The first key holds the starting size until the growth begins. Pop(0.0f, 0.25f, 0.6f) stays
    // at 0 for a quarter of a second and reaches full size at 0.6; the BackOut ease carries it
    // past 1 before it settles.
    return AnimationCurve({{0.0f, from, CurveEase::Constant}, {start, from, CurveEase::BackOut}, {end, 1.0f}});
}

// One curve drives both axes, so the target keeps its proportions. An empty path means the object
// that carries the animator.
void SetScale(AnimationClip& clip, const AnimationCurve& curve, const std::string& path = {})
{
    clip.SetCurve(AnimatedProperty::ScaleX, curve, path).SetCurve(AnimatedProperty::ScaleY, curve, path);
}

// ----- the game-over screen -----

// The body's states; its default state is its shown pose.
std::shared_ptr<const Platform::AnimatorController> BodyController()
{
    // The lambda runs on the first call only. Later screens get the same controller, which is
    // const because they share it.
    static const auto controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        AnimationClip shown(0.0f);
        // The resting pose sets the body's alpha, height and scale, the properties the two intros
        // move on the body itself.
        shown.SetAlpha(AnimationCurve::Constant(1.0f)).SetCurve(AnimatedProperty::PositionY, AnimationCurve::Constant(0.0f));
        SetScale(shown, AnimationCurve::Constant(1.0f));
        made->AddState(GameOverUI::ANIM_DEFAULT, std::move(shown));

        // With an offer the body comes down from above while the offer grows in the middle.
        AnimationClip withOffer(0.45f);
        // The body is fully opaque at 0.3 seconds but keeps moving until 0.45, the moment the
        // percentage reaches full size too.
        withOffer.SetAlpha(AnimationCurve::Between(0.0f, 1.0f, 0.3f, CurveEase::EaseOut))
            .SetCurve(AnimatedProperty::PositionY, AnimationCurve::Between(90.0f, 0.0f, 0.45f, CurveEase::EaseOut));
        SetScale(withOffer, Pop(0.7f, 0.1f, 0.45f), "Percent");
        made->AddState(GameOverUI::ANIM_INTROWITHONEMORECHANCE, std::move(withOffer));

        // The plain game over: the body pops in, the button last.
        AnimationClip plain(0.6f);
        plain.SetAlpha(AnimationCurve::Between(0.0f, 1.0f, 0.25f, CurveEase::EaseOut));
        SetScale(plain, Pop(0.85f, 0.0f, 0.35f));
        // The button stays at 0 until 0.25 and is full size at 0.6, the clip's end. It is a child
        // of the body, so until the body comes to rest at 0.35 the two scales multiply.
        SetScale(plain, Pop(0.0f, 0.25f, 0.6f), PLAY_AGAIN_BUTTON);
        made->AddState(GameOverUI::ANIM_INTROGAMEOVER, std::move(plain));
        return made;
    }();
    return controller;
}

std::shared_ptr<const Platform::AnimatorController> OfferController()
{
    static const auto controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        AnimationClip shown(0.0f);
        shown.SetAlpha(AnimationCurve::Constant(1.0f));
        SetScale(shown, AnimationCurve::Constant(1.0f));
        made->AddState(GameOverUI::ANIM_DEFAULT, std::move(shown));
        // The two entrances share one motion, but each needs a state under its own name. The clip
        // is made anew in each round because it is moved into the controller.
        for (const char* in : {GameOverUI::ANIM_LASTCHANCEIN, GameOverUI::ANIM_NOLASTCHANCEIN})
        {
            AnimationClip clip(0.4f);
            clip.SetAlpha(AnimationCurve::Between(0.0f, 1.0f, 0.2f, CurveEase::EaseOut));
            SetScale(clip, Pop(0.5f, 0.05f, 0.4f));
            made->AddState(in, std::move(clip));
        }
        // The three exits all fade and differ in scale: a declined offer shrinks to 0.8, a taken
        // one grows to 1.35, and the last one keeps its size.
        AnimationClip declined(0.25f);
        declined.SetAlpha(AnimationCurve::Between(1.0f, 0.0f, 0.25f, CurveEase::EaseIn));
        SetScale(declined, AnimationCurve::Between(1.0f, 0.8f, 0.25f, CurveEase::EaseIn));
        made->AddState(GameOverUI::ANIM_LASTCHANCENOOUT, std::move(declined));
        AnimationClip taken(0.3f);
        taken.SetAlpha(AnimationCurve::Between(1.0f, 0.0f, 0.3f, CurveEase::EaseIn));
        SetScale(taken, AnimationCurve::Between(1.0f, 1.35f, 0.3f, CurveEase::EaseOut));
        made->AddState(GameOverUI::ANIM_LASTCHANCEYESOUT, std::move(taken));
        AnimationClip gone(0.25f);
        gone.SetAlpha(AnimationCurve::Between(1.0f, 0.0f, 0.25f, CurveEase::EaseIn));
        made->AddState(GameOverUI::ANIM_NOLASTCHANCEOUT, std::move(gone));
        return made;
    }();
    return controller;
}

std::string PipPath(int index)
{
    // Serves both as the object's name in BuildReviveCard and as its path in the clips, which
    // works because the pips are direct children of the animated object.
    return "Pip" + std::to_string(index);
}

std::string DigitPath(int seconds)
{
    // The digits lie one level deeper, so the path joins two names: 3 gives Digits/Seconds3.
    // BuildReviveCard spells out these names itself, so a change here must be made there too.
    return "Digits/Seconds" + std::to_string(seconds);
}

// The countdown: a pip goes out every second, from the right, while the big number counts down
// with a beat on every second.
std::shared_ptr<const Platform::AnimatorController> PipsController()
{
    static const auto controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        AnimationClip full(0.0f);
        for (int pip = 0; pip < COUNTDOWN_PIPS; ++pip)
        {
            full.SetActive({{0.0f, true}}, PipPath(pip));
        }
        for (int seconds = 1; seconds <= COUNTDOWN_PIPS; ++seconds)
        {
            // The digits share one spot, so the resting state shows the highest number and
            // switches the others off.
            full.SetActive({{0.0f, seconds == COUNTDOWN_PIPS}}, DigitPath(seconds));
        }
        SetScale(full, AnimationCurve::Constant(1.0f), "Digits");
        made->AddState(GameOverUI::ANIM_DEFAULT, std::move(full));

        // The time is shared evenly among the pips: 5 pips over 10 seconds, for example, would
        // give steps of 2 seconds.
        const float step = COUNTDOWN_SECONDS / static_cast<float>(COUNTDOWN_PIPS);
        AnimationClip timer(COUNTDOWN_SECONDS);
        AnimationCurve beat;
        for (int pip = 0; pip < COUNTDOWN_PIPS; ++pip)
        {
            // Pip 0 is the leftmost and the last to go.
            timer.SetActive({{0.0f, true}, {step * static_cast<float>(COUNTDOWN_PIPS - pip), false}}, PipPath(pip));
            const float second = step * static_cast<float>(pip);
            // Each step opens at 1.3 times the size and settles to 1 after 0.3 of the step; the
            // constant ease then holds it until the next beat. The keys are added in rising order
            // of time.
            beat.AddKey({second, 1.3f, CurveEase::EaseOut});
            beat.AddKey({second + 0.3f * step, 1.0f, CurveEase::Constant});
        }
        for (int seconds = 1; seconds <= COUNTDOWN_PIPS; ++seconds)
        {
            // With 5 pips and a step of 1 second, the 5 shows from 0 to 1, the 4 from 1 to 2 and
            // the 1 from 4 to 5. Pip 4 goes out at 1, just as the 4 appears, so the lit pips and
            // the number agree.
            const float shownFrom = step * static_cast<float>(COUNTDOWN_PIPS - seconds);
            std::vector<std::pair<float, bool>> keys{{0.0f, false}, {shownFrom, true}, {shownFrom + step, false}};
            // The highest number starts at time 0, where the general keys would say off and on at
            // the same moment, so it gets a single opening key.
            if (shownFrom <= 0.0f)
            {
                keys = {{0.0f, true}, {step, false}};
            }
            timer.SetActive(keys, DigitPath(seconds));
        }
        SetScale(timer, beat, "Digits");
        made->AddState(GameOverUI::ANIM_TIMER, std::move(timer));
        return made;
    }();
    return controller;
}

// The revive card: title, pips with the seconds left, the revive button.
void BuildReviveCard(SceneObject& offer, GameOverUI& screen, GameOverUI::Parts& parts)
{
    RectTransform* card = Card("OneLastChance", &offer, {0.0f, 0.0f}, {600.0f, 560.0f});
    parts.oneLastChance = card->Object();
    Words("Title", card->Object(), {0.0f, 200.0f}, {560.0f, 80.0f}, 60, "GameOver.Continue");

    RectTransform* pips = UIShapes::Box("Pips", card->Object(), {0.0f, 40.0f}, {560.0f, 220.0f});
    RectTransform* digits = UIShapes::Box("Digits", pips->Object(), {0.0f, 30.0f}, {200.0f, 150.0f});
    for (int seconds = 1; seconds <= COUNTDOWN_PIPS; ++seconds)
    {
        // The digits are stacked on one spot, and the animator decides which one shows. The empty
        // key keeps a text lookup off them, so the plain number set here is their text.
        Words("Seconds" + std::to_string(seconds), digits->Object(), {0.0f, 0.0f}, {200.0f, 150.0f}, 130,
              {}, REVIVE)
            ->SetText(std::to_string(seconds));
    }
    constexpr float PIP_SPACING = 76.0f;
    for (int pip = 0; pip < COUNTDOWN_PIPS; ++pip)
    {
        // Centres the row on 0: 5 pips would stand at -152, -76, 0, 76 and 152, and with a width
        // of 44 they leave gaps of 32.
        const float x = (static_cast<float>(pip) - static_cast<float>(COUNTDOWN_PIPS - 1) / 2.0f) * PIP_SPACING;
        Shape(UIShapes::Box(PipPath(pip), pips->Object(), {x, -80.0f}, {44.0f, 20.0f}), INK);
    }
    // The animator sits on the Pips object because the countdown's paths start there; on the card
    // they would need one more level.
    parts.oneMoreChancePips = UIAnimator::AddTo(*pips->Object(), PipsController());

    PressButton(REVIVE_BUTTON, card->Object(), {0.0f, -175.0f}, {440.0f, 120.0f}, REVIVE, REVIVE_SHADOW,
                "GameOver.Revive", 54, &screen, &GameOverUI::OnOneLastChancePressed);
}

// The free-trial card: the offered skin and its button.
void BuildFreeTrialCard(SceneObject& offer, GameOverUI& screen, GameOverUI::Parts& parts)
{
    RectTransform* card = Card("FreeTrial", &offer, {0.0f, 0.0f}, {600.0f, 560.0f});
    parts.freeTrialObject = card->Object();
    Words("Title", card->Object(), {0.0f, 210.0f}, {560.0f, 70.0f}, 38, "GameOver.TryThisBall");
    // A soft disc of light behind the ball.
    Shape(UIShapes::Box("Glow", card->Object(), {0.0f, 30.0f}, {250.0f, 250.0f}), CARD_EDGE);
    auto* picture = Shape(UIShapes::Box("Skin", card->Object(), {0.0f, 30.0f}, {240.0f, 240.0f}), INK);
    parts.freeTrialDisplayImage = picture;
    PressButton(FREE_TRIAL_BUTTON, card->Object(), {0.0f, -180.0f}, {440.0f, 110.0f}, TRIAL, TRIAL_SHADOW,
                "Customise.FreeTrial", 40, &screen, &GameOverUI::FreeTrialPressed);
    // Both cards take up the same space in the offer. This one starts switched off, so a new
    // screen has the revive card active until the screen class changes that through its parts.
    card->Object()->SetActive(false);
}

void FillGameOver(SceneObject& root, GameOverUI& screen)
{
    // See-through, so the wipe and the column show; every touch stays on the screen.
    root.AddComponent<NonDrawingGraphic>();
    GameOverUI::Parts parts;

    RectTransform* body = Fill("Body", &root);
    // The group lets the body fade as one, children included, when the clips change its alpha.
    body->Object()->AddComponent<Platform::CanvasGroup>();
    parts.percentComplete = Words("Percent", body->Object(), {0.0f, 440.0f}, {700.0f, 90.0f}, 64, {});
    Words("ScoreTitle", body->Object(), {0.0f, 360.0f}, {500.0f, 50.0f}, 34, "GameOver.Score", SOFT_INK);
    parts.currentScore = Words("Score", body->Object(), {0.0f, 295.0f}, {600.0f, 90.0f}, 80, {});
    // The button's label is kept as noThanksText, so the screen can reword it; it starts with the
    // play-again text.
    parts.noThanksText = PressButton(PLAY_AGAIN_BUTTON, body->Object(), {0.0f, -470.0f}, {420.0f, 110.0f}, GO, GO_SHADOW,
                                     "GameOver.PlayAgain", 44, &screen, &GameOverUI::OnPlayAgainPressed);
    parts.gameOver = UIAnimator::AddTo(*body->Object(), BodyController());

    // The offer covers heights -340 to 220. That keeps it clear of the score, whose box ends at
    // 250, and of the play-again button, whose box begins at -410, so a taller card needs those
    // moved.
    RectTransform* offer = UIShapes::Box("OneMoreChance", &root, {0.0f, -60.0f}, {600.0f, 560.0f});
    offer->Object()->AddComponent<Platform::CanvasGroup>();
    BuildReviveCard(*offer->Object(), screen, parts);
    BuildFreeTrialCard(*offer->Object(), screen, parts);
    parts.oneMoreChance = UIAnimator::AddTo(*offer->Object(), OfferController());
    // Comes last, once the builders above have filled in their parts.
    screen.SetParts(parts);
}

// ----- the level-complete screen -----

// The content's own motion, played whenever the screen is shown: the title pops, the burst
// spins out and the button comes last.
std::shared_ptr<const Platform::AnimatorController> CelebrationController()
{
    static const auto controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // The starts are staggered: the burst at 0, the title at 0.05, the score at 0.35 and the
        // button at 0.5. The button's growth and the burst's turn end at 0.9, the clip's length,
        // so a later finish needs a longer clip.
        AnimationClip pop(0.9f);
        SetScale(pop, Pop(0.3f, 0.05f, 0.45f), "Title");
        SetScale(pop, Pop(0.0f, 0.0f, 0.6f), "Burst");
        pop.SetCurve(AnimatedProperty::RotationZ, AnimationCurve::Between(-90.0f, 0.0f, 0.9f, CurveEase::EaseOut), "Burst");
        SetScale(pop, Pop(0.0f, 0.35f, 0.7f), "Score");
        SetScale(pop, Pop(0.0f, 0.5f, 0.9f), NEXT_LEVEL_BUTTON);
        made->AddState("Celebrate", std::move(pop));
        return made;
    }();
    return controller;
}

// Half the size of the level-complete card.
constexpr glm::vec2 CARD_HALF_SIZE{320.0f, 280.0f};

// Squares in the palette's colours around the card, each recoloured with the level.
void BuildBurst(SceneObject& content)
{
    // Has the same centre as the card panel in FillLevelComplete, 215 up; if one moves, the other
    // must follow or the pieces no longer frame the card. The pieces are placed from this centre.
    RectTransform* burst = UIShapes::Box("Burst", &content, {0.0f, 215.0f}, {10.0f, 10.0f});
    constexpr ColourLocation COLOURS[] = {ColourLocation::SMASHABLE_TOP, ColourLocation::SOLID_TOP,
                                          ColourLocation::POLE_TOP, ColourLocation::SMASHABLE_SIDE};
    constexpr int PIECES = 12;
    for (int piece = 0; piece < PIECES; ++piece)
    {
        // Twelve pieces split the full turn into steps of 30 degrees, starting at the right.
        const float angle = glm::two_pi<float>() * static_cast<float>(piece) / static_cast<float>(PIECES);
        // Around the card, just outside its edges in the piece's direction.
        const float side = piece % 2 == 0 ? 34.0f : 22.0f;
        const float margin = piece % 2 == 0 ? 46.0f : 26.0f;
        const glm::vec2 direction(std::cos(angle), std::sin(angle));
        const glm::vec2 reach = CARD_HALF_SIZE + glm::vec2(margin);
        // Finds where a ray in this direction meets the widened card, taking the nearer of its
        // side and its top or bottom edge. Piece 1, at 30 degrees, has a reach of 346 by 306: the
        // distances are about 399.5 and 612, so it lands on the side edge. When a component is
        // close to 0 its division would blow up, so the other axis's reach stands in; piece 0 gets
        // 366 from both.
        const float along = std::min(std::abs(direction.x) > 1e-4f ? reach.x / std::abs(direction.x) : reach.y,
                                     std::abs(direction.y) > 1e-4f ? reach.y / std::abs(direction.y) : reach.x);
        RectTransform* square = UIShapes::Box("Piece" + std::to_string(piece), burst->Object(), direction * along, {side, side});
        // Piece 0 stands on its corner at 45 degrees and each later piece is turned 15 degrees
        // further, up to 210 for the last.
        square->Object()->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 45.0f + 15.0f * static_cast<float>(piece)});
        // The index wraps around the four locations, so each colour is used three times. The 4 has
        // to follow the length of COLOURS.
        const ColourLocation location = COLOURS[piece % 4];
        // White is the starting value in case the palette has no colour for this location.
        glm::vec4 colour = INK;
        ZorblitPaletteManager::TryGetCurrentColour(location, colour);
        Platform::Image* image = Shape(square, colour);
        auto* recolour = square->Object()->AddComponent<UIColourController>();
        recolour->SetColourData({{std::string(), location}});
        recolour->SetImages({image});
    }
}

void FillLevelComplete(SceneObject& root, LevelCompleteUI& screen)
{
    RectTransform* content = Fill("Content", &root);
    // A dark card keeps the words readable on the palette's light and dark backgrounds alike.
    Card("Panel", content->Object(), {0.0f, 215.0f}, 2.0f * CARD_HALF_SIZE);
    BuildBurst(*content->Object());
    Platform::Text* level = Words("Level", content->Object(), {0.0f, 430.0f}, {600.0f, 60.0f}, 40, {}, SOFT_INK);
    Words("Title", content->Object(), {0.0f, 320.0f}, {600.0f, 110.0f}, 64, "LevelComplete.Title");
    // The title and the points are children of this box, so the clip's Score path scales them
    // together with their background.
    RectTransform* score = UIShapes::Box("Score", content->Object(), {0.0f, 110.0f}, {520.0f, 220.0f});
    Shape(score, glm::vec4(1.0f, 1.0f, 1.0f, 0.06f));
    Words("ScoreTitle", score->Object(), {0.0f, 60.0f}, {480.0f, 50.0f}, 34, "LevelComplete.Score", SOFT_INK);
    // Without a key the points start with no localised text; SetTexts below hands them to the
    // screen along with the level label.
    Platform::Text* points = Words("Points", score->Object(), {0.0f, -25.0f}, {480.0f, 120.0f}, 100, {});
    PressButton(NEXT_LEVEL_BUTTON, content->Object(), {0.0f, -420.0f}, {460.0f, 120.0f}, GO, GO_SHADOW,
                "LevelComplete.Next", 50, &screen, &LevelCompleteUI::OnNextLevelPressed);
    // Attached to the content because the celebration's paths are the names of its direct
    // children: Title, Burst, Score and the button.
    UIAnimator::AddTo(*content->Object(), CelebrationController());
    screen.SetTexts(level, points);
}

// ----- the wipe -----

std::shared_ptr<const Platform::AnimatorController> WipeController()
{
    static const auto controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        const std::string shade = "Shade";
        AnimationClip closed(0.0f);
        // A height of 0 hides the shade at rest and matches the scale BuildWipe gives it.
        closed.SetCurve(AnimatedProperty::ScaleY, AnimationCurve::Constant(0.0f), shade);
        made->AddState(GameOverWipe::ANIM_DEFAULT, std::move(closed));
        // The two openings differ only in their final opacity, 0.55 or 0.78. The opacity is
        // reached at 0.35 seconds while the height still grows until 0.5.
        const auto open = [&](float alpha) {
            AnimationClip clip(0.5f);
            clip.SetCurve(AnimatedProperty::ScaleY, AnimationCurve::Between(0.0f, SHADE_SCALE, 0.5f, CurveEase::EaseOut), shade)
                .SetAlpha(AnimationCurve::Between(0.0f, alpha, 0.35f, CurveEase::EaseOut), shade);
            return clip;
        };
        made->AddState(GameOverWipe::ANIM_GAMEOVERWIPE, open(0.55f));
        made->AddState(GameOverWipe::ANIM_GAMEOVERWIPEGAMEOVER, open(0.78f));
        AnimationClip out(0.35f);
        // Starts from the height both openings end on, so the closing follows a finished opening
        // without a jump.
        out.SetCurve(AnimatedProperty::ScaleY, AnimationCurve::Between(SHADE_SCALE, 0.0f, 0.35f, CurveEase::EaseIn), shade);
        made->AddState(GameOverWipe::ANIM_GAMEOVERWIPEOUT, std::move(out));
        return made;
    }();
    return controller;
}

void BuildWipe(SceneObject& root)
{
    RectTransform::Ensure(root).Stretch();
    RectTransform* shade = Fill("Shade", &root);
    // The width has its full scale from the start, and the clips change just height and opacity.
    // SHADE_SCALE is the inverse of WIPE_SCALE, so the two cancel out: a WIPE_SCALE of 0.5 would
    // give 2 here.
    shade->Object()->GetTransform().SetLocalScale({SHADE_SCALE, 0.0f, 1.0f});
    Shape(shade, SHADE);
    UIAnimator* animator = UIAnimator::AddTo(root, WipeController());
    root.AddComponent<GameOverWipe>()->SetUIAnimator(animator);
}

// Transition states toward (OUTRO) or from (INTRO) each of those screens.
std::vector<UIAnimator::UIAnimState> TransitionsWith(const std::vector<ScreenID>& intros, const std::vector<ScreenID>& outros)
{
    std::vector<UIAnimator::UIAnimState> states;
    UIAnimator::UIAnimState idle;
    // The idle entry heads the list and keeps the default transition type and screen.
    idle.animationName = ZorblitScreenManager::ANIM_IDLE;
    states.push_back(idle);
    const auto add = [&](ScreenID id, UIAnimator::ScreenTransitionType type, const char* name) {
        UIAnimator::UIAnimState state;
        state.animationName = name;
        state.screenTransitionType = type;
        // This field holds the other screen in both directions, so for an intro it is the screen
        // being left. The game-over list comes to four entries: idle, one intro from gameplay and
        // outros to the start screen and to gameplay.
        state.toScreenID = id;
        states.push_back(state);
    };
    for (ScreenID id : intros)
    {
        add(id, UIAnimator::ScreenTransitionType::INTRO, ZorblitScreenManager::ANIM_INTRO);
    }
    for (ScreenID id : outros)
    {
        add(id, UIAnimator::ScreenTransitionType::OUTRO, ZorblitScreenManager::ANIM_OUTRO);
    }
    return states;
}

} // namespace

void RegisterGameOverScreen()
{
    using Game = ZorblitScreenManager;
    Platform::Templates::Register(Game::ScreenNames[Game::GAME_OVER], [](SceneObject& root) {
        Game::ScreenTemplateDef def = Game::DefaultScreenTemplateDef(Game::GAME_OVER);
        // Must be changed before BuildScreen, which takes the definition; with a background the
        // wipe and the column would be covered.
        def.background = false;
        GameOverUI* screen = Game::BuildScreen<GameOverUI>(root, def);
        screen->GetUIAnimator()->SetAnimationList(
            TransitionsWith({ScreenID::GAMEPLAY_SCREEN}, {ScreenID::START_SCREEN, ScreenID::GAMEPLAY_SCREEN}));
        FillGameOver(root, *screen);
    });
}

void RegisterLevelCompleteScreen()
{
    using Game = ZorblitScreenManager;
    Game::RegisterScreenTemplate<LevelCompleteUI>(Game::LEVEL_COMPLETE, [](SceneObject& root, LevelCompleteUI& screen) {
        // With no outros given, the list holds just idle and the intro from gameplay.
        screen.GetUIAnimator()->SetAnimationList(TransitionsWith({ScreenID::GAMEPLAY_SCREEN}, {}));
        FillLevelComplete(root, screen);
    });
}

void RegisterGameOverWipe()
{
    // BuildWipe needs only the root, so it is registered directly; the screens go through lambdas
    // that also pass on their component.
    Platform::Templates::Register(GameOverWipeController::PREFAB_GAME_OVER_WIPE, BuildWipe);
}

// Each of the three calls registers its own template and uses no result of the others.
void Register()
{
    RegisterGameOverScreen();
    RegisterLevelCompleteScreen();
    RegisterGameOverWipe();
}

} // namespace ResultScreenTemplates
