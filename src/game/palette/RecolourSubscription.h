#pragma once

#include "core/events/HubEvent.h"
#include "game/GameEvents.h"

#include <cstddef>
#include <functional>

namespace Platform
{
class Component;
}

// What makes a colouring component repaint: every Restart and every GameOver, from Start until
// Stop (or its owner's destruction). Lives inside its owner, which it must not outlive.
//
// Every started subscription sits in one list behind a single subscription to each of the two
// events (made when the list gains its first entry, dropped when it empties), so that a level of
// a few thousand ring segments costs the hub two subscriptions instead of two per segment. A
// send reaches the subscriptions started before it began, in the order they were started,
// except those stopped (or whose owner was destroyed) before their turn, as with a hub
// subscription of their own. Main thread only.
class RecolourSubscription
{
public:
    RecolourSubscription() = default;
    ~RecolourSubscription() { Stop(); }
    RecolourSubscription(const RecolourSubscription&) = delete;
    RecolourSubscription& operator=(const RecolourSubscription&) = delete;

    // Starts (again, at the end of the order) with this owner and recolour call.
    void Start(const Platform::Component* owner, std::function<void()> recolour);
    void Stop();
    bool IsStarted() const { return m_slot != NOT_LISTED; }

    // Started subscriptions (tests and diagnostics).
    static size_t StartedCount();

private:
    static constexpr size_t NOT_LISTED = static_cast<size_t>(-1);
    friend class RecolourList;

    const Platform::Component* m_owner = nullptr;
    std::function<void()> m_recolour;
    // The place in the shared list, or NOT_LISTED.
    size_t m_slot = NOT_LISTED;
};
