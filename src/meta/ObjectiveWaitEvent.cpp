/*
 * Meets an objective by exact, case-sensitive event name alone, so it reads no metadata and keeps
 * no progress of its own.
 */
#include "meta/ObjectiveWaitEvent.h"

namespace Quests
{

ObjectiveWaitEvent::ObjectiveWaitEvent(std::string id, SubQuest& parent, std::string eventType)
    : QuestObjective(std::move(id), parent), m_eventType(std::move(eventType))
{
}

bool ObjectiveWaitEvent::CheckEvent(const std::string& questEvent, const std::any& metaData)
{
    (void)metaData;
    return questEvent == m_eventType;
}

} // namespace Quests
