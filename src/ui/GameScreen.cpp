/*
 * Builds the shield bar from plain shapes and drives it frame by frame from ring events.
 * OnRingSmashed just sets two timers; OnFrame passes the frame time to UpdateShieldBar, which
 * turns the timers into a fill amount, a pose and, at 1, a call to UseShield. From then on
 * m_shieldUsedInThisGame stops the updates until OnShieldUsed clears it. ReadShieldTimes has to
 * run before the first update, because it supplies the rates and the minimum that the updates work
 * with.
 */
#include "ui/GameScreen.h"

#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/ZorblitGameSettingsManager.h"
#include "ui/UIAnimator.h"
#include "ui/UIShapes.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/AnimatorController.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

using Core::Utils::SaveDataManager;

constexpr glm::vec2 BAR_SIZE{460.0f, 34.0f};
constexpr float BAR_FROM_BOTTOM = 150.0f;
constexpr glm::vec4 BAR_TRACK{1.0f, 1.0f, 1.0f, 0.35f};
constexpr glm::vec4 SHIELD_COLOUR{0.25f, 0.72f, 1.0f, 1.0f};

// Seconds from milliseconds; a negative time counts as 0.
float Seconds(int64_t milliseconds)
{
    // The division is done in double because a direct conversion to float rounds counts above
    // 16,777,216. 1500 gives 1.5 and -200 gives 0.
    return milliseconds > 0 ? static_cast<float>(static_cast<double>(milliseconds) / 1000.0) : 0.0f;
}

std::shared_ptr<const Platform::AnimatorController> ShieldBarController()
{
    using Platform::AnimationCurve;
    using Platform::CurveEase;
    // Built at the first call and shared afterwards, so another screen reuses the same clips.
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // Still poses, played again every frame.
        Platform::AnimationClip hidden(0.0f);
        hidden.SetAlpha(AnimationCurve::Constant(0.0f)).SetScale({{0.0f, {0.9f, 0.9f, 1.0f}}});
        made->AddState(GameScreen::ANIM_SHIELD_HIDDEN, std::move(hidden));
        Platform::AnimationClip shown(0.0f);
        shown.SetAlpha(AnimationCurve::Constant(1.0f)).SetScale({{0.0f, {1.0f, 1.0f, 1.0f}}});
        made->AddState(GameScreen::ANIM_SHIELD_DEFAULT, std::move(shown));
        // The full bar pulses once and stays.
        Platform::AnimationClip full(0.45f);
        full.SetAlpha(AnimationCurve::Constant(1.0f))
            .SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseOut},
                       {0.15f, {1.12f, 1.35f, 1.0f}, CurveEase::BackOut},
                       {0.45f, {1.0f, 1.0f, 1.0f}}});
        made->AddState(GameScreen::ANIM_SHIELD_PROGRESS_BAR, std::move(full));
        return made;
    }();
    return controller;
}

std::shared_ptr<const Platform::AnimatorController> BurstController()
{
    using Platform::CurveEase;
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        Platform::AnimationClip burst(0.6f);
        burst.SetScale({{0.0f, {0.3f, 0.3f, 1.0f}, CurveEase::EaseOut}, {0.6f, {2.2f, 2.2f, 1.0f}}});
        burst.SetAlpha({{0.0f, 0.9f, CurveEase::EaseIn}, {0.6f, 0.0f}});
        made->AddState("Burst", std::move(burst));
        return made;
    }();
    return controller;
}

void BuildGameScreen(Platform::SceneObject& root, GameScreen& screen)
{
    GameScreen::Parts parts;
    // The bar near the bottom edge, where the thumb holding the ball does not cover it.
    Platform::RectTransform* bar = Platform::RectTransform::Create("ShieldBar", &root);
    bar->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    bar->SetSizeDelta({BAR_SIZE.x + 80.0f, 90.0f});
    bar->SetAnchoredPosition({0.0f, BAR_FROM_BOTTOM});
    parts.shieldBar = bar->Object();
    // The poses fade the whole bar.
    bar->Object()->AddComponent<Platform::CanvasGroup>();
    UIShapes::Panel("Track", bar->Object(), {30.0f, 0.0f}, BAR_SIZE, BAR_TRACK, BAR_SIZE.y * 0.5f);
    // The fill sits 4 units inside the track on each side: 460 x 34 becomes 452 x 26, and a radius
    // of half that height, 13, keeps its ends round.
    Platform::Image* fill = UIShapes::Panel("Fill", bar->Object(), {30.0f, 0.0f}, BAR_SIZE - glm::vec2(8.0f), SHIELD_COLOUR,
                                            (BAR_SIZE.y - 8.0f) * 0.5f);
    fill->SetType(Platform::Image::Type::Filled);
    fill->SetFillMethod(Platform::Image::FillMethod::Horizontal);
    fill->SetFillOrigin(0);
    fill->SetFillAmount(0.0f);
    parts.shieldFill = fill;
    // The shield badge at the bar's left end: a disc with a white ring and a smaller disc.
    const glm::vec2 badge{-BAR_SIZE.x * 0.5f - 10.0f, 0.0f};
    // Creation order is drawing order here: the 78 ring first, the 64 disc over it and the 26 core
    // on top. Created the other way round, the ring would cover both.
    UIShapes::Panel("BadgeRing", bar->Object(), badge, {78.0f, 78.0f}, UIShapes::INK, 39.0f);
    UIShapes::Panel("Badge", bar->Object(), badge, {64.0f, 64.0f}, SHIELD_COLOUR, 32.0f);
    UIShapes::Panel("BadgeCore", bar->Object(), badge, {26.0f, 26.0f}, UIShapes::INK, 13.0f);
    parts.shieldBarAnimator = UIAnimator::AddTo(*bar->Object(), ShieldBarController());

    // The completion effect: a ring of light that grows from the badge and fades.
    Platform::Image* burst = UIShapes::Panel("ShieldParticle", bar->Object(), badge, {120.0f, 120.0f}, SHIELD_COLOUR, 60.0f);
    UIAnimator* burstAnimator = UIAnimator::AddTo(*burst->Object(), BurstController());
    burstAnimator->SetContinueAnimationOnEnable(false);
    // Stays off until UpdateShieldBar completes the bar; the end of the burst animation switches
    // it off again for the next time.
    burst->Object()->SetActive(false);
    parts.shieldParticle = burst->Object();

    // A shield button kept for templates that offer one; nothing shows it.
    Platform::Button* button = UIShapes::TextButton("ShieldButton", &root, {0.0f, -300.0f}, {120.0f, 120.0f}, SHIELD_COLOUR, {}, 0);
    button->Object()->SetActive(false);
    parts.shieldButton = button->Object();
    screen.SetParts(parts);
}

} // namespace

void GameScreen::RegisterTemplate()
{
    ZorblitScreenManager::RegisterScreenTemplate<GameScreen>(ZorblitScreenManager::GAME_SCREEN, BuildGameScreen);
}

void GameScreen::SetParts(const Parts& parts)
{
    m_shieldBarAnimator = parts.shieldBarAnimator;
    m_shieldBar = parts.shieldBar;
    m_shieldFill = parts.shieldFill;
    m_shieldParticle = parts.shieldParticle;
    m_shieldButton = parts.shieldButton;
}

Platform::Image* GameScreen::GetShieldFill() const
{
    return m_shieldFill.Get();
}

// Ignores a null or destroyed object and one already in the wanted state, so callers need no
// checks and may repeat a request freely.
void GameScreen::SetObjectActive(Platform::SceneObject* object, bool active)
{
    if (object != nullptr && !object->IsDestroyed() && object->ActiveSelf() != active)
    {
        object->SetActive(active);
    }
}

void GameScreen::OnCreate()
{
    Screen::OnCreate();
    GameEvents::RingSmashed.Subscribe(this, &GameScreen::OnRingSmashed);
    GameEvents::LevelComplete.Subscribe(this, &GameScreen::OnLevelEnded);
    GameEvents::GameOver.Subscribe(this, &GameScreen::OnLevelEnded);
    GameEvents::ShieldUsed.Subscribe(this, &GameScreen::OnShieldUsed);
    GameEvents::PlayerSmashed.Subscribe(this, &GameScreen::OnPlayerSmashed);

    SetObjectActive(m_shieldButton, false);
    m_hasUsedShieldBefore = SaveDataManager::GetBool(HAS_USED_SHIELD_BEFORE, false);
    m_shieldRechargable = true;
    SetObjectActive(m_shieldBar, true);
    if (UIAnimator* animator = m_shieldBarAnimator.Get())
    {
        animator->PlayAnimation(ANIM_SHIELD_HIDDEN, nullptr);
    }
    // Comes after the bar is switched on, since settings without shield times must be able to
    // switch it off again.
    ReadShieldTimes();
}

void GameScreen::ReadShieldTimes()
{
    // The raw gameplay pointer refers into either settings or builtIn, so both shared pointers
    // must stay in scope until the last read of the times.
    std::shared_ptr<ZorblitGameSettings> settings = ZorblitGameSettingsManager::GetCurrentGameSettings();
    const ZorblitGameSettings::GameplaySettings* gameplay =
        settings != nullptr && settings->gameplaySettings ? settings->gameplaySettings.get() : nullptr;
    std::shared_ptr<const ZorblitGameSettings::GameplaySettings> builtIn;
    if (gameplay == nullptr)
    {
        builtIn = ZorblitGameSettings::GameplaySettings::BuiltIn();
        gameplay = builtIn.get();
    }
    if (!gameplay->autoShieldTimes)
    {
        Platform::Log::Warning("The gameplay settings have no autoShieldTimes: the shield bar is off");
        m_shieldRechargable = false;
        SetObjectActive(m_shieldBar, false);
        return;
    }
    const ZorblitGameSettings::AutoShieldTimesSettings& times = *gameplay->autoShieldTimes;
    const float fill = Seconds(times.fillTime);
    const float empty = Seconds(times.emptyTime);
    // The flags replace a division by zero: where one is set, UpdateShieldBar jumps to the end
    // value and does not use the matching scale.
    m_fillAtOnce = !(fill > 0.0f);
    m_emptyAtOnce = !(empty > 0.0f);
    m_increaseShieldScale = m_fillAtOnce ? 0.0f : 1.0f / fill;
    m_reduceShieldScale = m_emptyAtOnce ? 0.0f : 1.0f / empty;
    m_reduceShieldDelay = Seconds(times.emptyDelay);
    // Without a fill time there is nothing to spend below 0.
    m_shieldMinimun = m_fillAtOnce ? 0.0f : -(Seconds(times.invisibleTime) / fill);
    m_shieldFillAmount = m_shieldMinimun;
    m_increaseShieldTimer = 0.0f;
    m_reduceShieldTimer = 0.0f;
}

void GameScreen::OnFrame()
{
    Screen::OnFrame();
    // A completed bar is left alone, otherwise the per-frame pose at the end of UpdateShieldBar
    // would cut off its pulse.
    if (m_shieldRechargable && !m_shieldUsedInThisGame)
    {
        UpdateShieldBar(Platform::Time::DeltaTime());
    }
}

void GameScreen::UpdateShieldBar(float dt)
{
    // One phase runs per frame: filling first, then the hold, then the drain. The hold timer
    // stands still during filling, so with a delay of 0.5 the drain starts about 0.6 seconds after
    // the last ring.
    if (m_increaseShieldTimer > 0.0f)
    {
        m_increaseShieldTimer -= dt;
        m_shieldFillAmount = m_fillAtOnce ? 1.0f : m_shieldFillAmount + dt * m_increaseShieldScale;
    }
    else if (m_reduceShieldTimer > 0.0f)
    {
        m_reduceShieldTimer -= dt;
    }
    else
    {
        m_shieldFillAmount = m_emptyAtOnce ? m_shieldMinimun : m_shieldFillAmount - dt * m_reduceShieldScale;
        // Without this floor a long pause would push the amount ever lower, and the next rings
        // would have to make up for it.
        m_shieldFillAmount = std::max(m_shieldFillAmount, m_shieldMinimun);
    }
    if (Platform::Image* fill = m_shieldFill.Get())
    {
        fill->SetFillAmount(m_shieldFillAmount);
    }
    UIAnimator* animator = m_shieldBarAnimator.Get();
    if (m_shieldFillAmount >= 1.0f)
    {
        // Sets m_shieldUsedInThisGame, which makes the last test of this method skip the ordinary
        // poses and leave the full-bar animation playing.
        UseShield();
        SetObjectActive(m_shieldParticle, true);
        if (Platform::SceneObject* particle = m_shieldParticle)
        {
            if (auto* burst = particle->GetComponent<UIAnimator>())
            {
                burst->PlayAnimation("Burst", [particle] { SetObjectActive(particle, false); });
            }
        }
        if (animator != nullptr)
        {
            animator->PlayAnimation(ANIM_SHIELD_PROGRESS_BAR, [] {});
        }
    }
    if (!m_shieldUsedInThisGame && animator != nullptr)
    {
        // Zero counts as visible. With a minimum of -0.25 the bar stays hidden through the first
        // quarter of filling and appears on the frame that reaches 0.
        animator->PlayAnimation(m_shieldFillAmount >= 0.0f ? ANIM_SHIELD_DEFAULT : ANIM_SHIELD_HIDDEN, nullptr, 0.0f);
    }
}

void GameScreen::UseShield()
{
    m_hasUsedShieldBefore = true;
    // Set before the event goes out, so that if a listener causes ShieldUsed at once, the reset in
    // OnShieldUsed is not overwritten here.
    m_shieldUsedInThisGame = true;
    SaveDataManager::SetBool(HAS_USED_SHIELD_BEFORE, true);
    GameEvents::SendActivateShieldEvent();
}

void GameScreen::CancelShield()
{
    // Checked here as well as in SetObjectActive, because the loop reaches into the button's
    // components first.
    if (m_shieldButton != nullptr && !m_shieldButton->IsDestroyed())
    {
        for (const auto& component : m_shieldButton->Components())
        {
            component->StopAllRoutines();
        }
    }
    SetObjectActive(m_shieldButton, false);
}

void GameScreen::OnRingSmashed(Ring* ring, bool awardPoints)
{
    (void)ring;
    (void)awardPoints;
    m_firstRingSmashed = true;
    // Both timers are set, not added to: two rings 0.04 seconds apart give about 0.14 seconds of
    // filling, not 0.2.
    m_reduceShieldTimer = m_reduceShieldDelay;
    m_increaseShieldTimer = FILL_PER_RING;
}

// Serves both LevelComplete and GameOver. The fill amount, its timers and the used flag are left
// as they are; OnShieldUsed resets those.
void GameScreen::OnLevelEnded()
{
    m_firstRingSmashed = false;
    CancelShield();
}

void GameScreen::OnShieldUsed()
{
    m_shieldUsedInThisGame = false;
    m_shieldFillAmount = m_shieldMinimun;
    // Rings smashed while the bar stood full still set these timers, and nothing counted them
    // down. Left over, they would start filling the new bar straight away.
    m_increaseShieldTimer = 0.0f;
    m_reduceShieldTimer = 0.0f;
}

void GameScreen::OnPlayerSmashed()
{
    SetObjectActive(m_shieldBar, false);
}

void GameScreen::OnDestroy()
{
    // OnCreate keeps no subscription ids, so each event is released by owner; an event added there
    // needs its line here too.
    GameEvents::RingSmashed.UnsubscribeAll(this);
    GameEvents::LevelComplete.UnsubscribeAll(this);
    GameEvents::GameOver.UnsubscribeAll(this);
    GameEvents::ShieldUsed.UnsubscribeAll(this);
    GameEvents::PlayerSmashed.UnsubscribeAll(this);
    Screen::OnDestroy();
}
