#pragma once

#include "meta/QuestObjectiveGroup.h"

#include <vector>

namespace Quests
{

// A step of several objectives met in any order: each event goes to every objective not met
// yet, and the step passes once all are met (at once when there is none). Which ones are met
// is kept in memory only, so a restart begins the group afresh.
class QuestAnd : public QuestObjectiveGroup
{
public:
    QuestAnd(std::string id, SubQuest& parent);

    bool CheckEvent(const std::string& questEvent, const std::any& metaData);
    bool Evaluate(const std::string& questEvent, const std::any& metaData) final
    {
        return CheckEvent(questEvent, metaData);
    }

    // Whether the objective at that index has been met (false before any event).
    bool IsObjectiveMet(size_t index) const { return index < m_completed.size() && m_completed[index]; }

private:
    // One flag per objective, same order; an objective added later starts unmet.
    std::vector<bool> m_completed;
};

} // namespace Quests
