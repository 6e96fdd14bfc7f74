/*
 * Matches a trigger event by name first and then by the quest id in its metadata; both must fit.
 */
#include "meta/QuestTriggerCondition.h"

#include "meta/QuestFinishedMetadata.h"
#include "meta/TriggerEvents.h"

namespace Quests
{

bool TriggerQuestFinished::CheckEvent(const std::string& triggerEvent, const std::any& metaData)
{
    if (triggerEvent != TriggerEvents::QUEST_COMPLETE)
    {
        return false;
    }
    // The pointer form yields null, not an exception, for empty metadata or another type.
    const auto* finished = std::any_cast<QuestFinishedMetadata>(&metaData);
    return finished != nullptr && finished->QuestName() == m_questName;
}

} // namespace Quests
