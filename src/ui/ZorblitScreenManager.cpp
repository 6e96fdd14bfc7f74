/*
 * Translates the game's own screen values into template names and passes navigation on to the
 * shared ScreenManager, returning null when there is no manager or the value is outside the table.
 * It also prepares the templates behind those names: RegisterScreenTemplates registers the ones
 * still absent, and BuildScreenParts equips a root with its layout, optional background and
 * animator. The animator combines one controller shared by all screens with a list of transition
 * states, tied together by the same animation name constants.
 */
#include "ui/ZorblitScreenManager.h"

#include "game/palette/UIColourController.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "platform/AnimatorController.h"
#include "platform/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"

#include <vector>

namespace
{

// An intro from, and an outro to, every screen id but NONE (a first screen has no transition).
std::vector<UIAnimator::UIAnimState> TransitionStates()
{
    std::vector<UIAnimator::UIAnimState> states;
    // The idle entry keeps the default transition type and screen id; only its name is set.
    UIAnimator::UIAnimState idle;
    idle.animationName = ZorblitScreenManager::ANIM_IDLE;
    states.push_back(idle);
    // Id 0 is skipped and NUM is excluded. If NUM were 5, ids 1 to 4 would give eight entries,
    // nine with idle.
    for (int32_t id = 1; id < static_cast<int32_t>(ScreenID::NUM); ++id)
    {
        for (const auto type : {UIAnimator::ScreenTransitionType::INTRO, UIAnimator::ScreenTransitionType::OUTRO})
        {
            UIAnimator::UIAnimState state;
            state.animationName =
                type == UIAnimator::ScreenTransitionType::INTRO ? ZorblitScreenManager::ANIM_INTRO : ZorblitScreenManager::ANIM_OUTRO;
            state.screenTransitionType = type;
            state.toScreenID = static_cast<ScreenID>(id);
            states.push_back(state);
        }
    }
    return states;
}

} // namespace

std::shared_ptr<const Platform::AnimatorController> ZorblitScreenManager::TransitionController()
{
    using Platform::AnimatedProperty;
    using Platform::AnimationCurve;
    using Platform::CurveEase;
    // Built on the first call and shared from then on; it is const because a change would reach
    // every screen using it.
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // The default state, entered whenever the screen is shown again: in place, opaque.
        Platform::AnimationClip idle(0.0f);
        // An outro ends at alpha 0 and PositionY SLIDE_DISTANCE. These constant curves put both
        // back, so a screen shown again does not stay invisible and displaced.
        idle.SetAlpha(AnimationCurve::Constant(1.0f)).SetCurve(AnimatedProperty::PositionY, AnimationCurve::Constant(0.0f));
        made->AddState(ANIM_IDLE, std::move(idle));
        // The intro ends at alpha 1 and PositionY 0, exactly where the outro begins, so there is
        // no jump between them. Y runs from -SLIDE_DISTANCE through 0 to SLIDE_DISTANCE, so a
        // screen leaves in the direction it was already moving.
        Platform::AnimationClip intro(INTRO_TIME);
        intro.SetAlpha(AnimationCurve::Between(0.0f, 1.0f, INTRO_TIME, CurveEase::EaseOut))
            .SetCurve(AnimatedProperty::PositionY, AnimationCurve::Between(-SLIDE_DISTANCE, 0.0f, INTRO_TIME, CurveEase::EaseOut));
        made->AddState(ANIM_INTRO, std::move(intro));
        Platform::AnimationClip outro(OUTRO_TIME);
        outro.SetAlpha(AnimationCurve::Between(1.0f, 0.0f, OUTRO_TIME, CurveEase::EaseIn))
            .SetCurve(AnimatedProperty::PositionY, AnimationCurve::Between(0.0f, SLIDE_DISTANCE, OUTRO_TIME, CurveEase::EaseIn));
        made->AddState(ANIM_OUTRO, std::move(outro));
        return made;
    }();
    return controller;
}

ZorblitScreenManager::ScreenTemplateDef ZorblitScreenManager::DefaultScreenTemplateDef(Screen screen)
{
    switch (screen)
    {
    case START_SCREEN:
        return {ScreenID::START_SCREEN, true};
    case GAME_SCREEN:
        // The game plays behind it and takes its touches.
        return {ScreenID::GAMEPLAY_SCREEN, false};
    case CUSTOMISATION_SCREEN:
        return {ScreenID::SHOP_SCREEN, true};
    // Both endings share one screen id, so transitions keyed on the id cannot tell them apart.
    case GAME_OVER:
    case LEVEL_COMPLETE:
        return {ScreenID::RESULT_SCREEN, true};
    case CAMEREA_FEED:
        return {CAMERA_FEED_SCREEN_ID, true};
    }
    // Reached only by a value that matches none of the cases, which gets a default definition.
    return {};
}

void ZorblitScreenManager::BuildScreenParts(Platform::SceneObject& root, const ScreenTemplateDef& def)
{
    Platform::RectTransform::Ensure(root).Stretch();
    // A root that already has a canvas group keeps it instead of gaining a second.
    if (root.GetComponent<Platform::CanvasGroup>() == nullptr)
    {
        root.AddComponent<Platform::CanvasGroup>();
    }
    if (def.background)
    {
        // Opaque white is the starting value and remains the panel's colour if the palette lookup
        // writes nothing; its result is not checked.
        glm::vec4 colour(1.0f);
        ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::BACKGROUND, colour);
        auto* panel = root.AddComponent<Platform::Image>(colour);
        auto* recolour = root.AddComponent<UIColourController>();
        recolour->SetColourData({{std::string(), ColourLocation::BACKGROUND}});
        recolour->SetImages({panel});
    }
    UIAnimator* animator = UIAnimator::AddTo(root, TransitionController());
    animator->SetAnimationList(TransitionStates());
}

void ZorblitScreenManager::RegisterScreenTemplates()
{
    for (int i = 0; i < NUM_SCREENS; ++i)
    {
        // A template already registered under the name is kept, so a custom one must be registered
        // before this call, and calling again adds nothing.
        if (!Platform::Templates::Exists(ScreenNames[static_cast<size_t>(i)]))
        {
            // The global ::Screen is the component class, while plain Screen here is this class's
            // enum.
            RegisterScreenTemplate<::Screen>(static_cast<Screen>(i));
        }
    }
}

// Guards the index into ScreenNames: -1 and NUM_SCREENS are both rejected and logged, NUM_SCREENS
// - 1 is the last one accepted.
bool ZorblitScreenManager::IsInTable(Screen screen)
{
    const int index = static_cast<int>(screen);
    if (index < 0 || index >= NUM_SCREENS)
    {
        Platform::Log::Error("No game screen " + std::to_string(index));
        return false;
    }
    return true;
}

// Makes the same range check as IsInTable but without logging, and answers an unknown value with
// an empty name.
std::string ZorblitScreenManager::GetScreenName(Screen screen)
{
    const int index = static_cast<int>(screen);
    if (index < 0 || index >= NUM_SCREENS)
    {
        return {};
    }
    return ScreenNames[static_cast<size_t>(index)];
}

::Screen* ZorblitScreenManager::PushScreen(Screen screen, bool pushBehind)
{
    ScreenManager* manager = ScreenManager::Instance();
    // The manager is tested first, so without one an invalid screen value goes unlogged.
    if (manager == nullptr || !IsInTable(screen))
    {
        return nullptr;
    }
    return manager->PushScreen(GetScreenName(screen), pushBehind);
}

::Screen* ZorblitScreenManager::ReplaceScreen(Screen screen, bool pushBehind)
{
    ScreenManager* manager = ScreenManager::Instance();
    if (manager == nullptr || !IsInTable(screen))
    {
        return nullptr;
    }
    return manager->ReplaceScreen(GetScreenName(screen), pushBehind);
}

::Screen* ZorblitScreenManager::ReplaceAllScreens(Screen screen)
{
    ScreenManager* manager = ScreenManager::Instance();
    if (manager == nullptr || !IsInTable(screen))
    {
        return nullptr;
    }
    return manager->ReplaceAllScreens(GetScreenName(screen));
}

::Screen* ZorblitScreenManager::PopScreen()
{
    ScreenManager* manager = ScreenManager::Instance();
    return manager != nullptr ? manager->PopScreen() : nullptr;
}
