#pragma once

#include "core/events/HubEvent.h"

namespace Quests
{

class MissionWidget;

// Between mission widgets and their handlers. Each event carries the widget that sent it, so
// only the handler that owns that widget reacts (several screens may carry a handler).
class MissionEvents
{
public:
    MissionEvents() = delete;

    // The completion animation ended or was cut short: the handler swaps the completed quest.
    static inline Core::Events::HubEvent<MissionWidget&> MissionCompleteAnimationDone;
    // The swap video was watched to the end.
    static inline Core::Events::HubEvent<MissionWidget&> RequestedSwapMission;
    // A widget shows a completed quest paying that amount.
    static inline Core::Events::HubEvent<int> MissionRewarded;

    static void SendMissionCompleteAnimationDoneEvent(MissionWidget& widget) { MissionCompleteAnimationDone.Send(widget); }
    static void SendSwapMissionRequestEvent(MissionWidget& widget) { RequestedSwapMission.Send(widget); }
    static void SendMissionRewardedEventEvent(int amount) { MissionRewarded.Send(amount); }
};

} // namespace Quests
