#pragma once

#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"

#include <string>

class UIAnimator;

// The shade laid over the game when the ball is lost, behind the game-over screen. It plays
// "GameOverWipe" when an offer is coming (a revive the player may take now, or the free trial
// with the internet up) and "GameOverWipeGameOver" otherwise; a new attempt (Restart or
// GameStarted) removes it at once, a revive plays "GameOverWipeOut" and then removes it. Under a
// perspective main camera its local scale is WIPE_SCALE, the placement the template is drawn
// for.
class GameOverWipe : public Core::BaseBehaviour
{
public:
    static constexpr const char* ANIM_DEFAULT = "Default";
    static constexpr const char* ANIM_GAMEOVERWIPE = "GameOverWipe";
    static constexpr const char* ANIM_GAMEOVERWIPEGAMEOVER = "GameOverWipeGameOver";
    static constexpr const char* ANIM_GAMEOVERWIPEOUT = "GameOverWipeOut";
    static constexpr float WIPE_SCALE = 0.45f;

    void SetUIAnimator(UIAnimator* animator) { m_uiAnimator = animator; }
    UIAnimator* GetUIAnimator() const { return m_uiAnimator.Get(); }
    // The state played when the wipe came in.
    const std::string& GetWipeState() const { return m_wipeState; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    void Remove();
    void WipeOut();

    Platform::Ref<UIAnimator> m_uiAnimator;
    std::string m_wipeState;
    bool m_leaving = false;
    Core::Events::SubscriptionId m_restart = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_started = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_continue = Core::Events::NO_SUBSCRIPTION;
};
