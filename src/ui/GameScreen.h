#pragma once

#include "ui/Screen.h"

#include "platform/SceneObject.h"

class Ring;
class UIAnimator;

namespace Platform
{
class Image;
}

// The view shown while a level is played. It is see-through: the game behind it takes the
// touches. Its logic is the rechargeable shield bar: every smashed ring adds FILL_PER_RING
// seconds of filling, a pause in smashing holds the bar for "emptyDelay" and then drains it,
// and a full bar raises ShieldActivated, which gives the ball a shield for the level. The bar
// then stands full until ShieldUsed, when it starts again from its hidden stretch.
//
// Timing comes from the gameplay block's "autoShieldTimes" (milliseconds): "fillTime" from
// empty to full, "emptyTime" from full to empty, "emptyDelay" the hold, "invisibleTime" the
// smashing spent below 0 while the bar stays hidden. Negative values count as 0. A fillTime of
// 0 has no hidden stretch and fills the bar on the first filling frame; an emptyTime of 0 drops
// it to its minimum on the first draining frame. A gameplay block without "autoShieldTimes" is
// logged and leaves the bar off (hidden, never filling). Without any gameplay block the game's
// built-in gameplay applies, as everywhere else.
class GameScreen : public Screen
{
public:
    static constexpr const char* ANIM_SHIELD_HIDDEN = "ShieldHidden";
    static constexpr const char* ANIM_SHIELD_DEFAULT = "ShieldDefault";
    static constexpr const char* ANIM_SHIELD_PROGRESS_BAR = "ShieldProgressBar";
    static constexpr const char* HAS_USED_SHIELD_BEFORE = "HAS_USED_SHIELD_BEFORE";
    // Seconds of filling one smashed ring adds.
    static constexpr float FILL_PER_RING = 0.1f;

    // Registers the filled template of the game screen (again: registering twice replaces it).
    static void RegisterTemplate();

    // Template content.
    struct Parts
    {
        UIAnimator* shieldBarAnimator = nullptr;
        Platform::SceneObject* shieldBar = nullptr;
        Platform::Image* shieldFill = nullptr;
        Platform::SceneObject* shieldParticle = nullptr;
        Platform::SceneObject* shieldButton = nullptr;
    };
    void SetParts(const Parts& parts);

    // Marks the bar complete and raises ShieldActivated.
    void UseShield();
    // Hides the shield button and stops its routines.
    void CancelShield();

    // What the bar is doing (tests and diagnostics).
    bool IsShieldRechargable() const { return m_shieldRechargable; }
    bool IsShieldUsedInThisGame() const { return m_shieldUsedInThisGame; }
    float GetShieldFillAmount() const { return m_shieldFillAmount; }
    float GetShieldMinimum() const { return m_shieldMinimun; }
    Platform::SceneObject* GetShieldBar() const { return m_shieldBar; }
    Platform::Image* GetShieldFill() const;
    Platform::SceneObject* GetShieldParticle() const { return m_shieldParticle; }

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    void ReadShieldTimes();
    void UpdateShieldBar(float dt);
    void OnRingSmashed(Ring* ring, bool awardPoints);
    void OnLevelEnded();
    void OnShieldUsed();
    void OnPlayerSmashed();
    static void SetObjectActive(Platform::SceneObject* object, bool active);

    Platform::Ref<UIAnimator> m_shieldBarAnimator;
    // Children of the screen's object: they live as long as it does.
    Platform::SceneObject* m_shieldBar = nullptr;
    Platform::Ref<Platform::Image> m_shieldFill;
    Platform::SceneObject* m_shieldParticle = nullptr;
    Platform::SceneObject* m_shieldButton = nullptr;

    bool m_shieldRechargable = true;
    bool m_shieldUsedInThisGame = false;
    bool m_hasUsedShieldBefore = false;
    float m_shieldFillAmount = 0.0f;
    float m_increaseShieldTimer = 0.0f;
    float m_reduceShieldTimer = 0.0f;
    // Fractions of the bar per second; 0 with the matching "at once" flag for a time of 0.
    float m_increaseShieldScale = 0.0f;
    float m_reduceShieldScale = 0.0f;
    bool m_fillAtOnce = false;
    bool m_emptyAtOnce = false;
    float m_reduceShieldDelay = 0.0f;
    float m_shieldMinimun = 0.0f;
    bool m_firstRingSmashed = false;
};
