#pragma once

#include "core/events/HubEvent.h"

namespace Core::Events
{

// Experience points, level-ups and the XP bar.
class XPSystemEvents
{
public:
    XPSystemEvents() = delete;

    using XPUpdatedEvent = HubEvent<int>::Handler;
    using LevelUpEventDelegate = HubEvent<>::Handler;
    using FlagEvent = HubEvent<bool>::Handler;

    // The new XP total (not the amount earned).
    static inline HubEvent<int> XPUpdated;
    static inline HubEvent<> LevelUp;
    // Whether the bar flashes.
    static inline HubEvent<bool> DoubleXPLevelUp;
    // True when a level-up leads on to the reward screen.
    static inline HubEvent<bool> XPBarFinishedFilling;

    static void SendXPEarnedEvent(int xp) { XPUpdated.Send(xp); }
    static void SendLevelUpEvent() { LevelUp.Send(); }
    static void SendDoubleXPLevelUp(bool flash) { DoubleXPLevelUp.Send(flash); }
    static void SendXPBarFinishedFilling(bool goingToRewardScreen) { XPBarFinishedFilling.Send(goingToRewardScreen); }
};

} // namespace Core::Events
