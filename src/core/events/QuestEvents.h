/*
 * Provides the quest system's three static channels, each one inline object shared by every file
 * that includes this header, with a Send helper forwarding to it.
 */
#pragma once

#include "core/events/HubEvent.h"

namespace Quests
{
// A declaration is enough because the quest is only ever passed on by reference here.
class Quest;
}

namespace Core::Events
{

// Quests completed or started, and the quest system becoming active.
class QuestEvents
{
public:
    QuestEvents() = delete;

    using QuestEvent = HubEvent<Quests::Quest&>::Handler;
    using BasicDelgate = HubEvent<>::Handler;

    static inline HubEvent<Quests::Quest&> QuestCompleted;
    static inline HubEvent<Quests::Quest&> QuestStarted;
    static inline HubEvent<> QuestSystemActivated;

    static void SendQuestCompletedEvent(Quests::Quest& quest) { QuestCompleted.Send(quest); }
    static void SendQuestStartedEvent(Quests::Quest& quest) { QuestStarted.Send(quest); }
    static void SendQuestSystemActivatedEvent() { QuestSystemActivated.Send(); }
};

} // namespace Core::Events
