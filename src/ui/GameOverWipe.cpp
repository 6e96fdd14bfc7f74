/*
 * Picks one entry state from the offers open at creation, plays it, and then waits for one of
 * three events to end the wipe. Restart and GameStarted lead straight to Remove, while
 * ContinueOneLastChance goes through WipeOut, whose animation end calls the same Remove. The
 * subscriptions taken in OnCreate are given back in OnDestroy.
 */
#include "ui/GameOverWipe.h"

#include "game/GameEvents.h"
#include "ui/GameOverUI.h"
#include "ui/UIAnimator.h"

#include "platform/App.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"

void GameOverWipe::OnCreate()
{
    Core::BaseBehaviour::OnCreate();
    const Platform::Camera* camera = Platform::Camera::Main();
    if (camera != nullptr && !camera->Orthographic())
    {
        Object()->GetTransform().SetLocalScale(glm::vec3(WIPE_SCALE));
    }
    m_restart = GameEvents::Restart.Subscribe(this, [this](bool) { Remove(); });
    m_started = GameEvents::GameStarted.Subscribe(this, [this] { Remove(); });
    m_continue = GameEvents::ContinueOneLastChance.Subscribe(this, [this] { WipeOut(); });

    const bool net = Platform::App::Reachability() != Platform::NetworkReachability::NotReachable;
    // CanShowTrialItem reads a setting alone, so the network test stands beside it; the revive
    // check makes its own because it is passed true.
    const bool offer = (net && GameOverUI::CanShowTrialItem()) || GameOverUI::IsOneLastChanceAvailable(true);
    m_wipeState = offer ? ANIM_GAMEOVERWIPE : ANIM_GAMEOVERWIPEGAMEOVER;
    if (UIAnimator* animator = m_uiAnimator.Get())
    {
        animator->PlayAnimation(m_wipeState, {});
    }
}

void GameOverWipe::OnDestroy()
{
    GameEvents::Restart.Unsubscribe(m_restart);
    GameEvents::GameStarted.Unsubscribe(m_started);
    GameEvents::ContinueOneLastChance.Unsubscribe(m_continue);
    Core::BaseBehaviour::OnDestroy();
}

void GameOverWipe::Remove()
{
    if (!IsDestroyed())
    {
        Platform::Engine::Get().Destroy(Object());
    }
}

void GameOverWipe::WipeOut()
{
    if (m_leaving)
    {
        return;
    }
    m_leaving = true;
    UIAnimator* animator = m_uiAnimator.Get();
    if (animator == nullptr)
    {
        Remove();
        return;
    }
    // Restart may remove the wipe while this animation plays, so the callback holds a Ref and
    // checks it instead of capturing this.
    Platform::Ref<GameOverWipe> self(this);
    animator->PlayAnimation(ANIM_GAMEOVERWIPEOUT, [self] {
        if (GameOverWipe* wipe = self.Get())
        {
            wipe->Remove();
        }
    });
}
