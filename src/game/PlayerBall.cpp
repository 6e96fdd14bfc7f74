/*
 * Drives the ball: it bounces on what it touches, and while a press is held it smashes down
 * through rings. Input events only set latches, which the fixed step turns into the start or end
 * of a smash. Starting one scans the rings below and stores how many can be broken and whether a
 * solid segment comes first; the contact callbacks then act on that stored result. A contact can
 * break a ring, use up the shield, start the grace delay that ends in death, finish the level or
 * just bounce. Game events reset the state between attempts.
 */
#include "game/PlayerBall.h"

#include "core/HapticFeedbackManager.h"
#include "core/PopupBase.h"
#include "core/utils/CoroutineHelper.h"
#include "game/GameEvents.h"
#include "game/KillMe.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/settings/ZorblitGameSettings.h"
#include "game/LevelManager.h"
#include "game/PlayerShield.h"
#include "game/Ring.h"
#include "game/RingSmash.h"
#include "game/RingTimer.h"
#include "game/Tags.h"
#include "meta/ObjectiveEvents.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "services/AudioChannels.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include <glm/glm.hpp>

#include <cmath>

namespace
{

using Haptics = Core::HapticFeedbackManager;

// Haptic cues are played only while no popup is open, and never keep the generator prepared.
void TriggerHaptic(Haptics::HapticFeedback& feedback)
{
    if (!PopupBase::IsTherePopupActive())
    {
        feedback.Trigger(false);
    }
}

void ReportQuest(const char* objective, int value)
{
    Quests::QuestSystem::Instance()->SendQuestObjectiveEvent(objective, Quests::TargetValueMetadata(value));
}

// Raised on CoroutineHelper so it outlives the ball.
Platform::Routine GameOverAfterDelay(float seconds)
{
    // The game-over event goes out before the screens are replaced, so its listeners run while the
    // old screens are still up.
    co_await Platform::WaitForSeconds{seconds};
    GameEvents::SendGameOverEvent();
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_OVER);
}

// Both parameters are taken by value, so the coroutine keeps its own copies across the wait. A
// reference to the caller's temporary function would dangle by then.
Platform::Routine WaitThen(float seconds, std::function<void()> then)
{
    co_await Platform::WaitForSeconds{seconds};
    then();
}

} // namespace

PlayerShield* PlayerBall::GetShield() const
{
    return m_shield.Get();
}

void PlayerBall::OnCreate()
{
    BaseBehaviour::OnCreate();
    m_body = GetComponent<Platform::RigidBody>();
    m_uiAnimator = Object()->GetComponentInChildren<UIAnimator>(true);
    m_bounce = GetComponent<Platform::AudioSource>();
    if (!m_bounce)
    {
        m_bounce = Object()->AddComponent<Platform::AudioSource>();
    }
    m_holdReleased = true;

    InputEvents::Input.Subscribe(this, &PlayerBall::OnInput);
    GameEvents::GameStarted.Subscribe(this, &PlayerBall::OnGameStarted);
    GameEvents::Restart.Subscribe(this, &PlayerBall::OnRestart);
    GameEvents::LevelComplete.Subscribe(this, &PlayerBall::OnLevelComplete);
    GameEvents::ShieldActivated.Subscribe(this, &PlayerBall::OnShieldActivated);

    // A shield that LevelManager still holds from before is put on the new ball as an automatic
    // one, so it is not counted as another use. A display copy neither reads nor changes
    // LevelManager's state.
    if (!m_displayCopy)
    {
        LevelManager* levels = LevelManager::Instance();
        if (levels != nullptr && levels->DoesPlayerHaveShield())
        {
            EquipShield(true);
        }
    }

    // A delay that is negative or not finite counts as none.
    double delay = static_cast<double>(ZorblitGameSettingsManager::GetCurrentGameplaySettings().godHandDelay) / 1000.0;
    // The setting is in milliseconds and the wait in seconds: 250 becomes 0.25.
    m_godHandDelay = std::isfinite(delay) && delay > 0.0 ? static_cast<float>(delay) : 0.0f;
}

void PlayerBall::OnDestroy()
{
    InputEvents::Input.UnsubscribeAll(this);
    GameEvents::GameStarted.UnsubscribeAll(this);
    GameEvents::Restart.UnsubscribeAll(this);
    GameEvents::LevelComplete.UnsubscribeAll(this);
    GameEvents::ShieldActivated.UnsubscribeAll(this);
    BaseBehaviour::OnDestroy();
}

// ---- touch and physics steps ----

void PlayerBall::OnInput(InputEvents::PressType press)
{
    if (press == InputEvents::PressType::UP)
    {
        // A release always wins over a press of the same step.
        m_inputDown = false;
        // Clearing the press latch here means that a press and release falling between two fixed
        // steps start no smash.
        m_inputUp = true;
        m_holdReleased = true;
        return;
    }
    // A press without a release since the last accepted one (a second finger) is ignored and
    // leaves the latches as they are.
    if (m_holdReleased)
    {
        m_inputDown = true;
        m_inputUp = false;
        m_holdReleased = false;
    }
}

void PlayerBall::OnFixedStep()
{
    if (m_gameOver)
    {
        return;
    }
    // A new smash starts with a clean record: no pending cancel and no broken rings. Scan sets
    // m_smashing, so listeners of the started event find the smash already running.
    if (m_inputDown && !m_smashing)
    {
        m_cancelOnHit = false;
        m_ringsSmashed.clear();
        Scan(CHECK_DISTANCE_HOLD);
        GameEvents::SendSmashStartedEvent();
    }
    if (m_inputUp)
    {
        if (!m_smashing)
        {
            m_inputDown = false;
            m_inputUp = false;
            return;
        }
        // With no ring left to break, the release ends the smash at once. This is also what saves
        // the ball during the grace delay, because a scan that finds a solid segment first leaves
        // the count at 0. Otherwise the smash goes on until the next counted ring is broken:
        // released at 2, the ball breaks one more and stops.
        if (m_ringsToSmash <= 0)
        {
            CancelSmash();
        }
        else
        {
            m_cancelOnHit = true;
        }
    }
    // The velocity is set again on each step, so gravity and collisions cannot slow the smash.
    // During the grace delay the ball is no longer driven down.
    if (m_smashing && !m_godHandWaiting)
    {
        if (Platform::RigidBody* body = m_body.Get())
        {
            float speed = ZorblitGameSettingsManager::GetCurrentGameplaySettings().ballSmashSpeed;
            if (!std::isfinite(speed))
            {
                speed = 0.0f;
            }
            body->SetVelocity(glm::vec3(0.0f, -speed, 0.0f));
        }
    }
    m_inputDown = false;
    m_inputUp = false;
}

void PlayerBall::OnAppPause(bool paused)
{
    // Pausing also stops a running grace delay, through CancelSmash, so the ball does not die from
    // it after the app returns.
    if (paused)
    {
        CancelSmash();
    }
}

// Sets the outcome of the coming contacts from one ray cast straight down. Hits of smash, smash,
// solid give a count of 2 and no death flag; once both rings are broken, the short rescan meets
// the solid segment first and sets the flag with a count of 0. So the flag and a count above 0
// never come out of the same scan.
void PlayerBall::Scan(float length)
{
    m_smashing = true;
    m_gameOverOnTrigger = false;
    m_ringsToSmash = 0;

    glm::vec3 origin = Object()->GetTransform().Position();
    // Every hit counts, trigger segments included: the ball touches those as it does the others.
    std::vector<Platform::RayCastHit> hits =
        Platform::Physics::RayCastAll(origin, glm::vec3(0.0f, -1.0f, 0.0f), length, m_smashableLayer, true);
    for (const Platform::RayCastHit& hit : hits)
    {
        Platform::SceneObject* object = hit.object;
        if (object == nullptr)
        {
            continue;
        }
        if (object->CompareTag(Tags::TAG_RING_SMASH))
        {
            Platform::SceneObject* ring = object->Parent();
            // The rescan runs within the contact that broke a ring, when the ray may still hit
            // that ring's segments. Rings already broken in this smash are therefore left out.
            if (ring != nullptr && m_ringsSmashed.count(ring->Id()) == 0)
            {
                ++m_ringsToSmash;
            }
        }
        else if (object->CompareTag(Tags::TAG_RING_SOLID))
        {
            // Only a solid segment reached before any breakable ring is deadly. The loop ends here
            // in either case, so rings beneath it are not counted.
            if (m_ringsToSmash == 0)
            {
                m_gameOverOnTrigger = true;
            }
            TriggerHaptic(Haptics::MEDIUM_IMPACT_HAPTIC());
            break;
        }
    }
}

// ---- contacts ----

void PlayerBall::OnCollisionStart(const Platform::Collision& collision)
{
    HandleContact(collision.object);
}

void PlayerBall::OnCollisionContinue(const Platform::Collision& collision)
{
    HandleContact(collision.object);
}

void PlayerBall::OnTriggerEnter(Platform::Collider& other)
{
    HandleContact(other.Object());
}

void PlayerBall::OnTriggerStay(Platform::Collider& other)
{
    HandleContact(other.Object());
}

void PlayerBall::HandleContact(Platform::SceneObject* other)
{
    // One ring can report several contacts, and an earlier one may already have destroyed the
    // segment or the ball.
    if (other == nullptr || other->IsDestroyed() || IsDestroyed())
    {
        return;
    }
    if (m_ringsToSmash == 1)
    {
        TriggerHaptic(Haptics::MEDIUM_IMPACT_HAPTIC());
    }
    else if (m_ringsToSmash >= 2)
    {
        TriggerHaptic(Haptics::LIGHT_IMPACT_HAPTIC());
    }

    // m_hitEnd lets the finish count once, although the ball may go on touching the ring. The
    // level index advances before the event is raised, so listeners already see the next level.
    if (other->CompareTag(Tags::TAG_RING_FINISH) && !m_hitEnd)
    {
        m_hitEnd = true;
        // The running smash ends (and is credited) before the level counts as complete.
        CancelSmash();
        if (!m_displayCopy)
        {
            if (LevelManager* levels = LevelManager::Instance())
            {
                levels->SetLevelComplete();
            }
        }
        GameEvents::SendLevelCompleteEvent();
        ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::LEVEL_COMPLETE);
        // The event's listeners and the screen change may destroy the ball or the ring, so both
        // are checked again before further use.
        if (IsDestroyed() || other->IsDestroyed())
        {
            return;
        }
    }

    // The order of these branches matters: a ring already broken is ignored first, then the shield
    // is tried before the grace delay, and only then does the count apply. Branches that cancel
    // the smash fall through to the bounce below.
    if (m_smashing)
    {
        Platform::SceneObject* ringObject = other->Parent();
        Ring* ring = ringObject != nullptr ? ringObject->GetComponent<Ring>() : nullptr;
        if (ring == nullptr)
        {
            // Not part of a ring: nothing of the count applies.
            CancelSmash();
        }
        else if (m_ringsSmashed.count(ringObject->Id()) != 0)
        {
            return;
        }
        else if (m_gameOverOnTrigger && m_shieldActive)
        {
            // The smash ends before the shield is reported as used. The solid ring is shattered
            // too, and the flag is cleared because the danger it stood for is gone.
            CancelSmash();
            BreakShield();
            ShatterRing(ringObject);
            m_gameOverOnTrigger = false;
        }
        else if (m_gameOverOnTrigger)
        {
            // Staying in contact leads here repeatedly; only the first call starts the delay.
            StartGodHandDelay();
        }
        else if (m_ringsToSmash >= 1)
        {
            // The ring is recorded before it shatters, so contacts from its other segments return
            // early and cannot lower the count twice.
            m_ringsSmashed.insert(ringObject->Id());
            ShatterRing(ringObject);
            --m_ringsToSmash;
            // When the last counted ring breaks, a shorter scan looks for what comes next, so a
            // held press carries on through further rings.
            if (m_ringsToSmash == 0 && !m_gameOver && !IsDestroyed())
            {
                Scan(CHECK_DISTANCE_HOLD_SHORT);
            }
            // This has to follow the rescan, because Scan sets m_smashing and would start a
            // cancelled smash again.
            if (m_cancelOnHit)
            {
                CancelSmash();
            }
        }
        else
        {
            // The scan found neither a ring to break nor a solid segment in range, so the first
            // contact simply ends the smash and the ball bounces.
            CancelSmash();
        }
    }

    // A segment destroyed by the shattering above gives no bounce; the ball falls on to its next
    // contact.
    if (!m_smashing && !other->IsDestroyed() && !IsDestroyed())
    {
        Bounce(other);
    }
}

void PlayerBall::Bounce(Platform::SceneObject* other)
{
    if (Platform::RigidBody* body = m_body.Get())
    {
        // The velocity is replaced, not added to, so the height of a bounce does not depend on how
        // fast the ball came down.
        body->SetVelocity(glm::vec3(0.0f, BOUNCE_SPEED, 0.0f));
    }

    m_bouncePitch = Platform::Random::Shared().Range(BOUNCE_PITCH_MIN, BOUNCE_PITCH_MAX);
    ++m_bounceCount;
    PlayBounceSound();

    // The splat becomes a child of the touched object and inherits its scale, so its size and
    // height are divided by the scale of that object times its parent's. With x scales of 2 and
    // 1.5 the divisor is 3. A zero in x or y skips the splat and avoids a division by zero.
    glm::vec3 scale = other->GetTransform().LocalScale();
    if (Platform::SceneObject* parent = other->Parent())
    {
        scale *= parent->GetTransform().LocalScale();
    }
    if (!m_paintSplat.empty() && scale.x != 0.0f && scale.y != 0.0f)
    {
        Platform::SceneObject* splat = Platform::Templates::Instantiate(m_paintSplat, other);
        if (splat != nullptr)
        {
            Platform::Transform& transform = splat->GetTransform();
            transform.SetPosition(Object()->GetTransform().Position());
            glm::vec3 local = transform.LocalPosition();
            // The splat keeps the ball's horizontal place, while its height is fixed relative to
            // the touched object.
            transform.SetLocalPosition(glm::vec3(local.x, SPLAT_HEIGHT / scale.y, local.z));
            transform.SetLocalScale(glm::vec3(SPLAT_SCALE / scale.x));
            PaintSplat(*splat);
        }
    }

    Screen* current = ScreenManager::Instance() != nullptr ? ScreenManager::Instance()->GetCurrentScreen() : nullptr;
    if (current == nullptr || current->GetScreenID() != ScreenID::SHOP_SCREEN)
    {
        TriggerHaptic(Haptics::LIGHT_IMPACT_HAPTIC());
    }
    PlayAnimation(ANIM_BALL_SQUASH);
}

void PlayerBall::PaintSplat(Platform::SceneObject& splat) const
{
    // The ball leaves its own paint: the splat takes the colour of the ball's model (which the
    // spawner may have given the level's smashable colour).
    const Platform::MeshRenderer* ball =
        m_objectModel != nullptr ? m_objectModel->GetComponentInChildren<Platform::MeshRenderer>() : nullptr;
    const KillMe* fade = splat.GetComponent<KillMe>();
    // The renderer named by KillMe is preferred; without one, the first renderer found under the
    // splat is coloured.
    Platform::MeshRenderer* mark = fade != nullptr && fade->GetSplat() != nullptr
                                       ? fade->GetSplat()
                                       : splat.GetComponentInChildren<Platform::MeshRenderer>();
    if (ball != nullptr && mark != nullptr)
    {
        mark->GetMaterial().SetColor(Platform::Material::COLOR, ball->GetMaterial().Color());
    }
}

void PlayerBall::ShatterRing(Platform::SceneObject* ring)
{
    if (ring == nullptr || ring->IsDestroyed())
    {
        return;
    }
    bool shattered = false;
    // Copied: shattering destroys the ring and its segments.
    std::vector<Platform::SceneObject*> children = ring->Children();
    // Held as Refs because smashing one segment may destroy others still waiting in the list;
    // those read as null and are skipped.
    std::vector<Platform::Ref<RingSmash>> segments;
    for (Platform::SceneObject* child : children)
    {
        for (RingSmash* segment : child->GetComponents<RingSmash>())
        {
            segments.emplace_back(segment);
        }
    }
    for (const Platform::Ref<RingSmash>& ref : segments)
    {
        RingSmash* segment = ref.Get();
        if (segment == nullptr)
        {
            continue;
        }
        // Exactly one segment at most is smashed as the first, and it must carry the smash tag.
        // For children solid, smash, smash the calls get false, true, false.
        bool first = !shattered && segment->Object()->CompareTag(Tags::TAG_RING_SMASH);
        segment->DoSmash(first);
        shattered = shattered || first;
    }
}

// Does nothing unless a smash is running, so callers need not check and the ended event is raised
// once per smash. It also calls off a pending death.
void PlayerBall::CancelSmash()
{
    if (!m_smashing)
    {
        return;
    }
    GameEvents::SendSmashEndedEvent();
    m_godHandWaiting = false;
    m_smashing = false;
    StopGodHandDelay();
}

// ---- grace delay and death ----

void PlayerBall::StartGodHandDelay()
{
    if (m_godHandWaiting)
    {
        return;
    }
    m_godHandWaiting = true;
    // The handle is cleared first, so nothing reached from Die tries to stop the routine that is
    // now running. The flag is tested again in case the smash was cancelled during the wait.
    m_godHandRoutine = StartRoutine(WaitThen(m_godHandDelay, [this] {
        m_godHandRoutine = 0;
        if (m_godHandWaiting)
        {
            Die();
        }
    }), "GodHandDelay");
}

void PlayerBall::StopGodHandDelay()
{
    if (m_godHandRoutine != 0)
    {
        StopRoutine(m_godHandRoutine);
        m_godHandRoutine = 0;
    }
}

// The ball is only deactivated, not destroyed, so OnRestart can bring it back. Its position is
// read first, to place the smashed version there.
void PlayerBall::Die()
{
    m_smashing = false;
    m_godHandWaiting = false;
    m_gameOver = true;

    glm::vec3 position = Object()->GetTransform().Position();
    Object()->SetActive(false);

    if (!m_smashedState.empty())
    {
        Platform::SceneObject* smashed = Platform::Templates::Instantiate(m_smashedState);
        if (smashed != nullptr)
        {
            smashed->GetTransform().SetPosition(position);
            if (!smashed->ActiveSelf())
            {
                smashed->SetActive(true);
            }
        }
    }

    if (RingTimer* clock = RingTimer::Instance())
    {
        // Stops the ring clock; OnGameStarted sets it back to 1.
        clock->SetSlowMo(0.0f);
    }
    GameEvents::SendPlayerSmashedEvent();
    if (Core::Utils::CoroutineHelper* helper = Core::Utils::CoroutineHelper::Instance())
    {
        helper->Run(GameOverAfterDelay(GAME_OVER_DELAY), "PlayerBall.GameOver");
    }
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->Play(Core::Audio::AudioClips::SMASH(), Core::Audio::AudioChannels::CHANNEL_SMASH, 0, true, false, {},
                    nullptr);
    }
}

void PlayerBall::PlayBounceSound()
{
    Platform::AudioSource* source = m_bounce.Get();
    if (source == nullptr)
    {
        return;
    }
    // The ball may be made before the audio start-up step; its source is wired at the first
    // bounce after it, and no manager is made here.
    if (!m_bounceAttached && Core::Audio::AudioManager::IsInitialised())
    {
        if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
        {
            m_bounceAttached = true;
            audio->AttachSource(*source, Core::Audio::AudioChannels::CHANNEL_BOUNCE, BOUNCE_CLIP);
        }
    }
    source->SetPitch(m_bouncePitch);
    source->Play();
}

// ---- shield ----

void PlayerBall::EquipShield(bool autoShield)
{
    // The model is made once and used again while it exists. m_shieldActive is set even when there
    // is no model, so protection does not depend on the visual.
    if (!m_shield && !m_shieldModel.empty())
    {
        Platform::SceneObject* object = Platform::Templates::Instantiate(m_shieldModel, Object());
        if (object != nullptr)
        {
            m_shield = object->GetComponent<PlayerShield>();
            if (!m_shield)
            {
                Platform::Log::Warning("PlayerBall: the shield template has no PlayerShield");
            }
        }
    }
    if (PlayerShield* shield = m_shield.Get())
    {
        shield->MakeActive();
    }
    m_shieldActive = true;
    // Only a shield activated during play counts as used and goes towards the quest.
    if (!autoShield && !m_displayCopy)
    {
        if (LevelManager* levels = LevelManager::Instance())
        {
            levels->ShieldUsed();
        }
        ReportQuest(Quests::ObjectiveEvents::USE_X_SHIELDS, 1);
    }
}

void PlayerBall::RemoveShield()
{
    if (PlayerShield* shield = m_shield.Get())
    {
        shield->DoDestroyWork();
    }
    m_shieldActive = false;
    if (!m_displayCopy)
    {
        // Clearing the flag in LevelManager keeps the next ball from putting the same shield on
        // again in OnCreate.
        if (LevelManager* levels = LevelManager::Instance())
        {
            levels->RemoveShield();
        }
    }
}

void PlayerBall::BreakShield()
{
    RemoveShield();
    TriggerHaptic(Haptics::LIGHT_IMPACT_HAPTIC());
    GameEvents::SendShieldUsed();
}

// ---- other events ----

void PlayerBall::OnGameStarted()
{
    ReportQuest(Quests::ObjectiveEvents::PLAY_X_GAMES, 1);
    if (RingTimer* clock = RingTimer::Instance())
    {
        clock->SetSlowMo(1.0f);
    }
    PlayAnimation(ANIM_BALL_STRETCH);
}

void PlayerBall::OnRestart(bool playerDied)
{
    (void)playerDied;
    // Subscriptions are dropped only in OnDestroy, so a ball that Die switched off is still
    // registered for this event.
    if (!Object()->ActiveSelf())
    {
        Object()->SetActive(true);
    }
    // Lets OnFixedStep handle input again, after a death or a completed level.
    m_gameOver = false;
}

void PlayerBall::OnLevelComplete()
{
    // A completed level blocks new smashes just as a death does, but contacts are still handled,
    // so the ball keeps bouncing on the finish ring.
    m_gameOver = true;
}

void PlayerBall::OnShieldActivated()
{
    EquipShield(false);
}

void PlayerBall::PlayAnimation(const char* state)
{
    if (UIAnimator* animator = m_uiAnimator.Get())
    {
        animator->PlayAnimation(state, {}, 0.0f, false);
    }
}
