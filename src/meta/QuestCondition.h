#pragma once

#include "meta/QuestElement.h"

#include <memory>
#include <string>
#include <utility>

namespace Quests
{

// A step guarding a nested block of elements. While the condition does not hold the step
// passes at once and the block is skipped; once it has held, every event goes to the block,
// and the step passes when the block completes. Whether it has held is kept in memory only.
//
// The block is a sub-quest of the same quest that the condition owns; it is no sub-quest of
// the quest's own list. Its id is the condition's id followed by ".block", so its stored step
// and flag never share a key with the condition's running flag.
class QuestCondition : public QuestElement
{
public:
    QuestCondition(std::string id, SubQuest& parent);
    ~QuestCondition() override;

    virtual bool Condition() = 0;

    // Passes at once while the condition has not held and does not hold now; otherwise hands
    // the event to the block.
    bool CheckEvent(const std::string& questEvent, const std::any& metaData);
    bool Evaluate(const std::string& questEvent, const std::any& metaData) final
    {
        return CheckEvent(questEvent, metaData);
    }

    // Makes an element of the block and appends it.
    template <class T, class... Args>
    T& Add(std::string id, Args&&... args);
    void AddElement(std::unique_ptr<QuestElement> element);

    SubQuest& GetSubQuest() const { return *m_subquest; }
    bool IsConditionAccomplished() const { return m_conditionAccomplished; }

    // Forgets that the condition held and resets the block from its first element; a reset
    // while the condition is being evaluated also stops the block's pass in progress.
    void Reset() override;

private:
    std::unique_ptr<SubQuest> m_subquest;
    bool m_conditionAccomplished = false;
};

// Holds exactly when its value is true.
class ConditionCheckValue : public QuestCondition
{
public:
    ConditionCheckValue(std::string id, SubQuest& parent, bool value);
    bool Condition() override { return m_value; }

private:
    bool m_value = false;
};

// Holds when another quest's completion is as expected: a completed quest of that id is found
// and its completed flag equals the expectation, or none is found and the expectation is
// "not completed".
class ConditionQuestCompleted : public QuestCondition
{
public:
    ConditionQuestCompleted(std::string id, SubQuest& parent, std::string questId, bool completed);
    bool Condition() override;

private:
    std::string m_questName;
    bool m_completed = false;
};

} // namespace Quests

#include "meta/SubQuest.h"

namespace Quests
{

template <class T, class... Args>
T& QuestCondition::Add(std::string id, Args&&... args)
{
    return m_subquest->Add<T>(std::move(id), std::forward<Args>(args)...);
}

} // namespace Quests
