#pragma once

namespace Quests
{

// Names of the quest trigger events.
class TriggerEvents
{
public:
    TriggerEvents() = delete;
    // Reported by the quest system at each completion, with the quest's id.
    static constexpr const char* QUEST_COMPLETE = "QuestComplete";
};

} // namespace Quests
