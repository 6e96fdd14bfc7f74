#pragma once

#include "meta/QuestElement.h"

#include <string>

namespace Quests
{

// An objective met by the first event of its name, whatever value it carries.
class ObjectiveWaitEvent : public QuestObjective
{
public:
    ObjectiveWaitEvent(std::string id, SubQuest& parent, std::string eventType);

    const std::string& EventType() const { return m_eventType; }
    bool CheckEvent(const std::string& questEvent, const std::any& metaData) override;

private:
    std::string m_eventType;
};

} // namespace Quests
