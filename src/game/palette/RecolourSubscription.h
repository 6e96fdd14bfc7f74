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
// Stop (or its owner's destruction). Lives inside its owner, which it must not outlive.
class RecolourSubscription
{
public:
    RecolourSubscription() = default;
    RecolourSubscription(const RecolourSubscription&) = delete;
    RecolourSubscription& operator=(const RecolourSubscription&) = delete;

    void Start(const Platform::Component* owner, std::function<void()> recolour)
    {
        Stop();
        m_recolour = std::move(recolour);
        // Handlers that hold only this pointer are stored without an allocation of their own.
        m_restart = GameEvents::Restart.Subscribe(owner, [this](bool) { m_recolour(); });
        m_gameOver = GameEvents::GameOver.Subscribe(owner, [this] { m_recolour(); });
    }

    void Stop()
    {
        GameEvents::Restart.Unsubscribe(m_restart);
        GameEvents::GameOver.Unsubscribe(m_gameOver);
        m_restart = Core::Events::NO_SUBSCRIPTION;
        m_gameOver = Core::Events::NO_SUBSCRIPTION;
    }

private:
    std::function<void()> m_recolour;
    Core::Events::SubscriptionId m_restart = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_gameOver = Core::Events::NO_SUBSCRIPTION;
};
