#pragma once

#include <string>

namespace Quests
{

// The value of the trigger event "QuestComplete": the id of the quest that completed.
class QuestFinishedMetadata
{
public:
    explicit QuestFinishedMetadata(std::string questId) : m_questName(std::move(questId)) {}
    const std::string& QuestName() const { return m_questName; }

private:
    std::string m_questName;
};

} // namespace Quests
