#pragma once

#include "meta/QuestObjectiveGroup.h"

namespace Quests
{

// A step of alternative objectives: an event goes to them in list order until one is met,
// which passes the step; the later ones do not see that event. Never passes when empty.
class QuestOr : public QuestObjectiveGroup
{
public:
    QuestOr(std::string id, SubQuest& parent);

    bool CheckEvent(const std::string& questEvent, const std::any& metaData);
    bool Evaluate(const std::string& questEvent, const std::any& metaData) final
    {
        return CheckEvent(questEvent, metaData);
    }
};

} // namespace Quests
