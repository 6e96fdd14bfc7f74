/*
 * Appends objectives to a group and drops null ones, so the groups can call every entry unchecked.
 */
#include "meta/QuestObjectiveGroup.h"

namespace Quests
{

void QuestObjectiveGroup::AddObjective(std::unique_ptr<QuestObjective> objective)
{
    if (objective)
    {
        m_objectives.push_back(std::move(objective));
    }
}

} // namespace Quests
