#pragma once

#include "core/BaseBehaviour.h"
#include "game/InputEvents.h"

#include "platform/AudioSource.h"
#include "platform/RigidBody.h"

#include <cstdint>
#include <set>
#include <string>

class PlayerShield;
class UIAnimator;

namespace Platform
{
class SceneObject;
}

// The ball the player controls.
//
// While a finger is held the ball falls at the settings' smash speed and shatters the breakable
// rings a short downward ray scan counted above the first solid segment. A solid contact while
// smashing breaks an active shield (and the ring); without a shield a grace delay starts, and a
// ball still smashing at its end dies. Lifting the finger ends the smash after the next ring; a
// ball that is not smashing bounces and leaves a paint splat in the colour of its model. The
// finish ring completes the level.
//
// Presses are latched by the touch handler and taken in the next physics step; contacts are
// handled as the physics reports them (start and stay of collisions and triggers alike).
class PlayerBall : public Core::BaseBehaviour
{
public:
    // Length of the scan a press makes, and of the scan made once the counted rings are gone.
    static constexpr float CHECK_DISTANCE_HOLD = 1.0f;
    static constexpr float CHECK_DISTANCE_HOLD_SHORT = 0.55f;
    // Upward speed of a bounce.
    static constexpr float BOUNCE_SPEED = 3.0f;
    static constexpr float BOUNCE_PITCH_MIN = 0.7f;
    static constexpr float BOUNCE_PITCH_MAX = 1.3f;
    // The clip of the audio manager's group that a bounce plays, through the bounce group.
    static constexpr const char* BOUNCE_CLIP = "BALL_BOUNCE";
    // Local height and scale of a splat on a ring of unit scale.
    static constexpr float SPLAT_HEIGHT = 0.106f;
    static constexpr float SPLAT_SCALE = 0.125f;
    // Seconds from the death to GameOver.
    static constexpr float GAME_OVER_DELAY = 1.0f;
    static constexpr const char* ANIM_BALL_STRETCH = "BallStretch";
    static constexpr const char* ANIM_BALL_SQUASH = "BallSquash";

    // Puts the shield up. autoShield: a new ball raising again the shield the player still
    // holds (false: the player has just activated it, which counts as a shield used).
    void EquipShield(bool autoShield);
    // Takes the shield down without the break feedback.
    void RemoveShield();
    Platform::SceneObject* GetObjectModel() const { return m_objectModel; }
    bool IsSmashing() const { return m_smashing; }

    // A copy of the ball shown outside play (the skin screen): its shield changes only its
    // looks and is never reported to the level manager or the quests.
    void SetDisplayCopy(bool displayCopy) { m_displayCopy = displayCopy; }
    bool IsDisplayCopy() const { return m_displayCopy; }

    // Template content, set before the object comes to life.
    void SetSmashedState(const std::string& path) { m_smashedState = path; }
    void SetPaintSplat(const std::string& path) { m_paintSplat = path; }
    void SetShieldModel(const std::string& path) { m_shieldModel = path; }
    void SetObjectModel(Platform::SceneObject* model) { m_objectModel = model; }
    void SetSmashableLayer(uint32_t layerMask) { m_smashableLayer = layerMask; }

    // State, for the screens and tools.
    bool IsGameOver() const { return m_gameOver; }
    bool IsShieldActive() const { return m_shieldActive; }
    bool IsGodHandWaiting() const { return m_godHandWaiting; }
    bool HasHitEnd() const { return m_hitEnd; }
    int GetRingsToSmash() const { return m_ringsToSmash; }
    float GetGodHandDelay() const { return m_godHandDelay; }
    PlayerShield* GetShield() const;
    // The bounce sound: its last pitch and how many times it played, and the ball's audio
    // source that plays it (added when the ball has none).
    float GetBouncePitch() const { return m_bouncePitch; }
    int GetBounceCount() const { return m_bounceCount; }
    Platform::AudioSource* GetBounceSource() const { return m_bounce.Get(); }

    void OnCreate() override;
    void OnDestroy() override;
    void OnFixedStep() override;
    void OnAppPause(bool paused) override;
    void OnCollisionStart(const Platform::Collision& collision) override;
    void OnCollisionContinue(const Platform::Collision& collision) override;
    void OnTriggerEnter(Platform::Collider& other) override;
    void OnTriggerStay(Platform::Collider& other) override;

private:
    void OnInput(InputEvents::PressType press);
    void OnGameStarted();
    void OnRestart(bool playerDied);
    void OnLevelComplete();
    void OnShieldActivated();

    void Scan(float length);
    void HandleContact(Platform::SceneObject* other);
    void Bounce(Platform::SceneObject* other);
    void PaintSplat(Platform::SceneObject& splat) const;
    void ShatterRing(Platform::SceneObject* ring);
    void CancelSmash();
    void BreakShield();
    void StartGodHandDelay();
    void StopGodHandDelay();
    void Die();
    void PlayAnimation(const char* state);
    void PlayBounceSound();

    std::string m_smashedState;
    std::string m_paintSplat;
    std::string m_shieldModel;
    Platform::SceneObject* m_objectModel = nullptr;
    uint32_t m_smashableLayer = 0;

    Platform::Ref<PlayerShield> m_shield;
    Platform::Ref<Platform::RigidBody> m_body;
    Platform::Ref<UIAnimator> m_uiAnimator;
    Platform::Ref<Platform::AudioSource> m_bounce;
    // Whether the bounce source has been given its clip and group (tried once an audio
    // manager exists).
    bool m_bounceAttached = false;

    bool m_smashing = false;
    bool m_gameOver = false;
    bool m_shieldActive = false;
    bool m_inputDown = false;
    bool m_inputUp = false;
    bool m_holdReleased = true;
    std::set<int> m_ringsSmashed;
    int m_ringsToSmash = 0;
    bool m_gameOverOnTrigger = false;
    bool m_hitEnd = false;
    float m_godHandDelay = 0.0f;
    bool m_godHandWaiting = false;
    Platform::RoutineId m_godHandRoutine = 0;
    bool m_cancelOnHit = false;
    bool m_displayCopy = false;

    float m_bouncePitch = 1.0f;
    int m_bounceCount = 0;
};
