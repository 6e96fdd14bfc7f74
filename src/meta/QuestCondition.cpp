/*
 * Puts a nested sub-quest behind a latch. CheckEvent asks Condition until it first holds and from
 * then on passes events to the block; the subclasses here answer Condition from a fixed value or
 * from the quest system's completed list.
 */
#include "meta/QuestCondition.h"

#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/SubQuest.h"

namespace Quests
{

// The base is initialised first and takes id by move, so the block's id is built from m_id: "c1"
// gives "c1.block".
QuestCondition::QuestCondition(std::string id, SubQuest& parent)
    : QuestElement(std::move(id), parent),
      m_subquest(std::make_unique<SubQuest>(m_id + ".block", parent.ParentQuest(), std::string()))
{
}

// Defined here because deleting the owned block needs the complete SubQuest type.
QuestCondition::~QuestCondition() = default;

bool QuestCondition::CheckEvent(const std::string& questEvent, const std::any& metaData)
{
    // Once latched, Condition is not asked again, so a condition that later turns false cannot
    // close a block already entered.
    if (!m_conditionAccomplished && !Condition())
    {
        return true;
    }
    m_conditionAccomplished = true;
    return m_subquest->CheckEvent(questEvent, metaData);
}

void QuestCondition::AddElement(std::unique_ptr<QuestElement> element)
{
    m_subquest->AddElement(std::move(element));
}

void QuestCondition::Reset()
{
    DeleteSave();
    m_conditionAccomplished = false;
    m_subquest->Reset(0, m_isRunning);
}

ConditionCheckValue::ConditionCheckValue(std::string id, SubQuest& parent, bool value)
    : QuestCondition(std::move(id), parent), m_value(value)
{
}

ConditionQuestCompleted::ConditionQuestCompleted(std::string id, SubQuest& parent, std::string questId, bool completed)
    : QuestCondition(std::move(id), parent), m_questName(std::move(questId)), m_completed(completed)
{
}

bool ConditionQuestCompleted::Condition()
{
    if (const Quest* quest = QuestSystem::Instance()->SearchCompletedQuestByName(m_questName))
    {
        return quest->IsComplete() == m_completed;
    }
    return !m_completed;
}

} // namespace Quests
