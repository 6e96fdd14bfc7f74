/*
 * Builds the screen shown before a game, runs its checks on start and begins the game on the first
 * input. RegisterTemplate ties BuildStartScreen to the screen's name; the builder makes the object
 * tree and hands the pieces needed later to the screen through SetParts. OnCreate fills in the
 * prompt and subscribes to input, OnStart handles promotions and the new-best tag, and HandleInput
 * swaps the whole stack for the game screen. The camera path runs apart from these, as a routine
 * that waits for permission, shows an ad and pushes a further screen when the ad finishes.
 */
#include "ui/StartScreen.h"

#include "ads/CrossPromotionAmbient.h"
#include "meta/MissionHandler.h"

#include "ads/CrossPromotionInterstitialPopup.h"
#include "ads/CrossPromotionManager.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/ScoreManager.h"
#include "meta/ZorblitThemeUtils.h"
#include "services/TextManager.h"
#include "ads/AdsManager.h"
#include "game/ZorblitGameSettingsManager.h"
#include "ui/CameraButtonFTUE.h"
#include "ui/FTUE.h"
#include "ui/MicroMenuWidget.h"
#include "ui/PopupCameraAccess.h"
#include "ui/PopupNoConnection.h"
#include "ui/UIAnimator.h"
#include "ui/UIShapes.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/AnimatorController.h"
#include "platform/Log.h"
#include "platform/Permissions.h"
#include "platform/ui/Button.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <memory>

namespace
{

using Core::Localisation::TextManager;

// The controller is built on the first call and kept in a local static, so later calls share the
// same one; the two functions below work the same way.
std::shared_ptr<const Platform::AnimatorController> PromptController()
{
    using Platform::CurveEase;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // A slow breath that tells the player the screen waits for them.
        Platform::AnimationClip pulse(1.4f, true);
        // The first and last keys are equal, so the loop restarts without a jump in size.
        pulse.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseInOut},
                        {0.7f, {1.07f, 1.07f, 1.0f}, CurveEase::EaseInOut},
                        {1.4f, {1.0f, 1.0f, 1.0f}}});
        made->AddState("Pulse", std::move(pulse));
        return made;
    }();
    return controller;
}

std::shared_ptr<const Platform::AnimatorController> RippleController()
{
    using Platform::CurveEase;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        Platform::AnimationClip ripple(1.4f, true);
        // The ring grows from 0.5 to 1.5 in the first second while its alpha falls from 0.8 to 0.
        // Both curves then hold until 1.4 s, which leaves a pause between ripples and hides the
        // return to the small size.
        ripple.SetScale({{0.0f, {0.5f, 0.5f, 1.0f}, CurveEase::EaseOut}, {1.0f, {1.5f, 1.5f, 1.0f}}, {1.4f, {1.5f, 1.5f, 1.0f}}});
        ripple.SetAlpha({{0.0f, 0.8f, CurveEase::EaseOut}, {1.0f, 0.0f}, {1.4f, 0.0f}});
        made->AddState("Ripple", std::move(ripple));
        return made;
    }();
    return controller;
}

std::shared_ptr<const Platform::AnimatorController> HighScoreController()
{
    using Platform::CurveEase;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        made->AddState("Idle", Platform::AnimationClip(0.0f));
        Platform::AnimationClip floatUp(2.2f);
        floatUp.SetScale({{0.0f, {0.3f, 0.3f, 1.0f}, CurveEase::BackOut}, {0.35f, {1.0f, 1.0f, 1.0f}}});
        // These keys are offsets from the tag's own place, which holds only because
        // BuildStartScreen marks the state as position-relative. The tag drifts 40 units by 1.6 s,
        // then climbs to 110 by 2.2 s.
        floatUp.SetPosition({{0.0f, glm::vec3(0.0f), CurveEase::Linear}, {1.6f, glm::vec3(0.0f, 40.0f, 0.0f), CurveEase::EaseIn},
                             {2.2f, glm::vec3(0.0f, 110.0f, 0.0f)}});
        // Visible in full from 0.2 s to 1.6 s, then faded out during the faster last part of the
        // climb.
        floatUp.SetAlpha({{0.0f, 0.0f, CurveEase::EaseOut}, {0.2f, 1.0f}, {1.6f, 1.0f, CurveEase::EaseIn}, {2.2f, 0.0f}});
        made->AddState(StartScreen::ANIM_FLOATUP, std::move(floatUp));
        return made;
    }();
    return controller;
}

// Gathers the pieces in a local Parts and passes them on in one call at the end, so a piece added
// here also needs its field in Parts and its copy in SetParts to reach the screen.
void BuildStartScreen(Platform::SceneObject& root, StartScreen& screen)
{
    StartScreen::Parts parts;

    // The hold prompt under the ball: a finger's ripple and the text on a soft backing.
    Platform::RectTransform* prompt = UIShapes::Box(StartScreen::TAP_TO_START_NAME, &root, {0.0f, -200.0f}, {560.0f, 200.0f});
    Platform::Image* ripple = UIShapes::Panel("Ripple", prompt->Object(), {0.0f, 40.0f}, {120.0f, 120.0f}, UIShapes::INK, 60.0f);
    UIAnimator::AddTo(*ripple->Object(), RippleController());
    UIShapes::Panel("Finger", prompt->Object(), {0.0f, 40.0f}, {44.0f, 44.0f}, UIShapes::INK, 22.0f);
    Platform::RectTransform* pill = UIShapes::Box("Pill", prompt->Object(), {0.0f, -60.0f}, {520.0f, 84.0f});
    UIShapes::Panel("Backing", pill->Object(), {0.0f, 0.0f}, {520.0f, 84.0f}, UIShapes::BUBBLE, 42.0f);
    // Made without its wording, which OnCreate looks up and sets.
    parts.tapToStartText = UIShapes::Label("Text", pill->Object(), {0.0f, 2.0f}, {500.0f, 84.0f}, {}, 40);
    // The pulse sits on the pill and not on the whole prompt, so the ripple and the finger keep
    // their own scale.
    UIAnimator::AddTo(*pill->Object(), PromptController());

    // The new-best tag, under the score; hidden until a record game.
    Platform::RectTransform* tag = UIShapes::Box("NewHighScore", &root, {0.0f, 330.0f}, {320.0f, 76.0f});
    // Anchored to the middle of the top edge, so the tag keeps its distance from the top on
    // screens of any height. The position has to be set again afterwards, because it now counts
    // from that edge: 330 units down.
    tag->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    tag->SetAnchoredPosition({0.0f, -330.0f});
    UIShapes::Panel("Backing", tag->Object(), {0.0f, 0.0f}, {320.0f, 76.0f}, UIShapes::ACCENT, 38.0f);
    UIShapes::Label("Text", tag->Object(), {0.0f, 2.0f}, {300.0f, 76.0f}, TextManager::Get(StartScreen::NEW_BEST_KEY), 38,
                    UIShapes::DARK_INK);
    parts.newHighScore = UIAnimator::AddTo(*tag->Object(), HighScoreController());
    // Without this the float-up keys, which start at zero, would be taken as absolute positions
    // and pull the tag away from its place.
    parts.newHighScore->GetAnimStateFromAnimationName(StartScreen::ANIM_FLOATUP)->isPositionRelative = true;
    tag->Object()->SetActive(false);

    // The place of the ambient cross-promotion tile, at the left edge.
    Platform::RectTransform* ambient = Platform::RectTransform::Create("CrossPromoAmbient", &root);
    // Anchor and pivot both lie at the middle of the left side, so the tile's left edge stays 24
    // units from the screen's edge at any width; it covers 24 to 194.
    ambient->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    ambient->SetPivot({0.0f, 0.5f});
    ambient->SetSizeDelta({170.0f, 170.0f});
    ambient->SetAnchoredPosition({24.0f, 120.0f});
    parts.crossPromoAmbientContainer = ambient->Object();
    // Only the template's name is stored here; GenerateCrossPromotion makes the tile from it if
    // one may be shown.
    parts.crossPromoAmbientModel = CrossPromotionAmbient::PREFAB_NAME;

    // The camera button and its hint, hidden: this build captures no camera.
    Platform::Button* camera = UIShapes::TextButton("CameraButton", &root, {0.0f, -520.0f}, {110.0f, 110.0f}, UIShapes::INK, {}, 0);
    Platform::SceneObject* cameraHint = UIShapes::Box("CameraHint", camera->Object(), {0.0f, 90.0f}, {200.0f, 60.0f})->Object();
    camera->Object()->SetActive(false);
    auto* cameraFtue = camera->Object()->AddComponent<CameraButtonFTUE>();
    cameraFtue->SetParts(cameraHint, &screen);
    // The press goes to the hint component, which was given the screen above, and not straight to
    // OnCameraPressed.
    UIShapes::Bind(*camera, cameraFtue, &CameraButtonFTUE::OnButtonPressed);
    parts.cameraButton = camera->Object();

    // The current mission, near the bottom edge. On a first play the game's first-play hint
    // stands there: the card waits for the first visit after the first level is completed, so
    // a new player reads the hint alone.
    Quests::MissionHandler* missions = Quests::MissionHandler::AddToScreen(root);
    if (!FTUE::GetDone())
    {
        missions->Object()->SetActive(false);
    }

    // The menu last, over everything else of the screen.
    MicroMenuWidget::Create(root);
    screen.SetParts(parts);
}

} // namespace

// Has to run before the start screen is first asked for, since screens are created by looking up
// the template under this name.
void StartScreen::RegisterTemplate()
{
    // See-through: the column with the ball stands behind it, and a touch that misses its menu
    // reaches the game's touch area, which starts the game.
    ZorblitScreenManager::ScreenTemplateDef def = ZorblitScreenManager::DefaultScreenTemplateDef(ZorblitScreenManager::START_SCREEN);
    def.background = false;
    ZorblitScreenManager::RegisterScreenTemplate<StartScreen>(ZorblitScreenManager::START_SCREEN, def, BuildStartScreen);
}

void StartScreen::SetParts(const Parts& parts)
{
    m_newHighScore = parts.newHighScore;
    m_crossPromoAmbientContainer = parts.crossPromoAmbientContainer;
    m_crossPromoAmbientModel = parts.crossPromoAmbientModel;
    m_cameraButton = parts.cameraButton;
    m_tapToStartText = parts.tapToStartText;
}

Platform::Text* StartScreen::GetTapToStartText() const
{
    return m_tapToStartText.Get();
}

UIAnimator* StartScreen::GetNewHighScore() const
{
    return m_newHighScore.Get();
}

void StartScreen::OnCreate()
{
    Screen::OnCreate();
    if (Platform::Text* prompt = m_tapToStartText.Get())
    {
        prompt->SetText(TextManager::Get(TAP_AND_HOLD_KEY));
    }
    // The subscription is keyed by this object and has to be matched by the removal in OnDestroy,
    // or the event would go on calling a destroyed screen.
    InputEvents::Input.Subscribe(this, &StartScreen::HandleInput);
}

void StartScreen::OnStart()
{
    Screen::OnStart();
    CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial(nullptr);
    // The count lives in the save data, so it is set back to 0 each time this screen starts and
    // does not carry over into the next game.
    Core::Utils::SaveDataManager::SetInt(Core::Utils::BucketProgress::NUMBER_OF_ONE_LAST_CHANCE_USED, 0);
    HighScoreCheck();
    GenerateCrossPromotion();
}

void StartScreen::OnDestroy()
{
    // Removed before the base class tears down, so no input reaches a half-destroyed screen.
    InputEvents::Input.UnsubscribeAll(this);
    Screen::OnDestroy();
}

void StartScreen::HandleInput(InputEvents::PressType pressType)
{
    (void)pressType;
    // A tap is a press and a release: only the first event of the visit starts the game.
    if (m_gameStarted || IsDestroyed())
    {
        return;
    }
    // Set before the events go out, so input raised by one of their handlers stops at the check
    // above. The screen can also live on through its outro, when more input may still arrive.
    m_gameStarted = true;
    GameEvents::SendGameStartedEvent();
    GameEvents::SendStartPressed();
    // Empties the stack down to level 0, so there is no start screen to pop back to from the game.
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_SCREEN);
    if (ZorblitThemeUtils* themes = ZorblitThemeUtils::Instance())
    {
        themes->GameStartedThemeCheck();
    }
}

// Shows the floating tag only when the last game was a record, and hides it again once its
// animation completes.
void StartScreen::HighScoreCheck()
{
    UIAnimator* tag = m_newHighScore.Get();
    if (tag == nullptr)
    {
        return;
    }
    // Asks whether the manager is initialised before touching the instance; without one the result
    // counts as no record.
    ScoreManager* scores = ScoreManager::IsInitialised() ? ScoreManager::Instance() : nullptr;
    const bool record = scores != nullptr && scores->WasThatGameAHighScore();
    Platform::SceneObject* object = tag->Object();
    object->SetActive(record);
    // The callback holds a Ref instead of the raw pointer because the animation lasts 2.2 s and
    // the screen, with its tag, may be destroyed before it ends.
    Platform::Ref<UIAnimator> self(tag);
    tag->PlayAnimation(ANIM_FLOATUP, [self] {
        if (UIAnimator* done = self.Get())
        {
            done->Object()->SetActive(false);
        }
    });
}

// Places the ambient tile only when the promotion manager allows this location and the builder
// supplied both a template name and a container; otherwise the container stays empty.
void StartScreen::GenerateCrossPromotion()
{
    Grovik::CrossPromotionManager* promotions = Grovik::CrossPromotionManager::Instance();
    if (promotions == nullptr || !promotions->CanShowCrossPromotionAtLocation(AMBIENT_LOCATION) ||
        m_crossPromoAmbientModel.empty() || m_crossPromoAmbientContainer == nullptr)
    {
        return;
    }
    // Checked first so that a missing template leaves a warning with its name in the log and the
    // screen carries on without a tile.
    if (!Platform::Templates::Exists(m_crossPromoAmbientModel))
    {
        Platform::Log::Warning("Start screen: no ambient tile template " + m_crossPromoAmbientModel);
        return;
    }
    Platform::SceneObject* tile = Platform::Templates::Instantiate(m_crossPromoAmbientModel, m_crossPromoAmbientContainer);
    // One test covers both a tile that could not be made and a tile without the component; either
    // way the set-up is skipped.
    if (auto* ambient = tile != nullptr ? tile->GetComponent<CrossPromotionAmbient>() : nullptr)
    {
        ambient->Init(AMBIENT_LOCATION, CrossPromotionAmbient::HOME_SCREEN_ANALYTICS_LOCATION, std::nullopt);
    }
}

// Runs as a routine because the answer to the permission request can take many frames.
void StartScreen::OnCameraPressed()
{
    StartRoutine(CheckCamera(), "CheckCamera");
}

Platform::Routine StartScreen::CheckCamera()
{
    Platform::Permissions::RequestUserPermission(Platform::Permissions::CAMERA);
    // The permission may be read only after the request is no longer pending; read at once, it
    // could still show the state from before the player answered.
    co_await Platform::WaitWhile{[] { return Platform::Permissions::IsRequestPending(Platform::Permissions::CAMERA); }};
    // A refusal ends the routine here, so no ad is shown to a player who could not use the camera
    // afterwards.
    if (!Platform::Permissions::HasUserAuthorizedPermission(Platform::Permissions::CAMERA))
    {
        PopupCameraAccess::TryToShow();
        co_return;
    }
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (ads == nullptr)
    {
        co_return;
    }
    // The callback captures nothing, so it does not depend on this screen still existing when the
    // ad ends.
    ads->ShowUserRequestedAd(
        [](Core::Ads::AdsManager::VideoResult result) {
            switch (result)
            {
            case Core::Ads::AdsManager::VideoResult::FailedNoInternet:
                PopupNoConnection::Show();
                break;
            case Core::Ads::AdsManager::VideoResult::Finished:
                // Pushed and not replaced, so the start screen keeps its state below and comes
                // back when the new screen is popped.
                ZorblitScreenManager::PushScreen(ZorblitScreenManager::CAMEREA_FEED, false);
                break;
            // After a failed or skipped ad the player simply stays on the start screen, with no
            // popup.
            case Core::Ads::AdsManager::VideoResult::Failed:
            case Core::Ads::AdsManager::VideoResult::Skipped:
                break;
            }
        },
        ZorblitGameSettingsManager::REWARD_FACECAPTURE);
}
