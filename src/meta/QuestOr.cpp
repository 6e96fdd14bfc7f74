/*
 * Asks the alternatives in order and returns at the first that passes; no progress is kept here,
 * so each event starts from the first objective.
 */
#include "meta/QuestOr.h"

namespace Quests
{

QuestOr::QuestOr(std::string id, SubQuest& parent) : QuestObjectiveGroup(std::move(id), parent) {}

bool QuestOr::CheckEvent(const std::string& questEvent, const std::any& metaData)
{
    for (const auto& objective : m_objectives)
    {
        if (objective->CheckEvent(questEvent, metaData))
        {
            return true;
        }
    }
    return false;
}

} // namespace Quests
