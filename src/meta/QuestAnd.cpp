/*
 * Evaluates an and-group by asking its unmet objectives in turn and storing each answer.
 */
#include "meta/QuestAnd.h"

namespace Quests
{

QuestAnd::QuestAnd(std::string id, SubQuest& parent) : QuestObjectiveGroup(std::move(id), parent) {}

bool QuestAnd::CheckEvent(const std::string& questEvent, const std::any& metaData)
{
    m_completed.resize(m_objectives.size(), false);
    bool all = true;
    // The loop goes on past an unmet objective, as one event may meet several.
    for (size_t i = 0; i < m_objectives.size(); ++i)
    {
        if (!m_completed[i])
        {
            m_completed[i] = m_objectives[i]->CheckEvent(questEvent, metaData);
        }
        all = all && m_completed[i];
    }
    return all;
}

} // namespace Quests
