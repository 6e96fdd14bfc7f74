#pragma once

#include <any>
#include <string>

namespace Quests
{

// A condition that starts a waiting quest once it has fired (the quest starts when all of its
// triggers have). Triggers are never stored: every start-up begins untriggered.
class QuestTriggerCondition
{
public:
    QuestTriggerCondition() = default;
    virtual ~QuestTriggerCondition() = default;
    QuestTriggerCondition(const QuestTriggerCondition&) = delete;
    QuestTriggerCondition& operator=(const QuestTriggerCondition&) = delete;

    bool IsTriggered() const { return m_isTriggered; }
    void SetTriggered(bool triggered) { m_isTriggered = triggered; }
    // True when this trigger event fires the trigger.
    virtual bool CheckEvent(const std::string& triggerEvent, const std::any& metaData) = 0;
    void Reset() { m_isTriggered = false; }

protected:
    bool m_isTriggered = false;
};

// Fires when the quest of the given id completes: on "QuestComplete" carrying that id.
class TriggerQuestFinished : public QuestTriggerCondition
{
public:
    explicit TriggerQuestFinished(std::string questId) : m_questName(std::move(questId)) {}

    const std::string& QuestName() const { return m_questName; }
    bool CheckEvent(const std::string& triggerEvent, const std::any& metaData) override;

private:
    std::string m_questName;
};

} // namespace Quests
