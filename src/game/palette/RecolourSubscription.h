#pragma once

#include "core/events/HubEvent.h"
#include "game/GameEvents.h"

#include <functional>
#include <utility>

namespace Platform
{
class Component;
}

// What makes a colouring component repaint: every Restart and every GameOver, from Start until
// Stop (or its owner's destruction).
class RecolourSubscription
{
public:
    void Start(const Platform::Component* owner, std::function<void()> recolour)
    {
        Stop();
        m_restart = GameEvents::Restart.Subscribe(owner, [recolour](bool) { recolour(); });
        m_gameOver = GameEvents::GameOver.Subscribe(owner, std::move(recolour));
    }

    void Stop()
    {
        GameEvents::Restart.Unsubscribe(m_restart);
        GameEvents::GameOver.Unsubscribe(m_gameOver);
        m_restart = Core::Events::NO_SUBSCRIPTION;
        m_gameOver = Core::Events::NO_SUBSCRIPTION;
    }

private:
    Core::Events::SubscriptionId m_restart = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_gameOver = Core::Events::NO_SUBSCRIPTION;
};
