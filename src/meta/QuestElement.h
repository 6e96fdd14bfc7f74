#pragma once

#include <any>
#include <string>

namespace Quests
{

class SubQuest;

// One step of a sub-quest. Its save id is its quest's id followed directly by its own id, so
// ids of elements and sub-quests must be distinct within a quest: a sub-quest's completion flag
// and an element's running flag share the base key "subQuestComplete".
//
// Elements are made by their owner (SubQuest::Add, QuestAnd::Add, QuestOr::Add,
// QuestCondition::Add), which keeps them; each concrete kind loads its stored state in its
// constructor.
class QuestElement
{
public:
    QuestElement(std::string id, SubQuest& parent);
    virtual ~QuestElement() = default;
    QuestElement(const QuestElement&) = delete;
    QuestElement& operator=(const QuestElement&) = delete;

    const std::string& Id() const { return m_id; }
    const std::string& SaveId() const { return m_saveId; }
    SubQuest& ParentSubquest() const { return *m_parentSubquest; }

    // Set while the sub-quest loop evaluates the element: its guard against re-entry. Every
    // change of the flag is written to the save store at once.
    bool IsRunning() const { return m_isRunning; }
    void SetIsRunning(bool running);

    // Deletes the element's stored state (the base: DeleteSave).
    virtual void Reset();
    // Writes the running flag ("subQuestComplete" + save id).
    virtual void Save();
    // Restores the element's state at construction. The running flag always starts false: it
    // only guards an evaluation in progress, and a stored true left by a run killed mid-way
    // would keep the sub-quest from ever taking an event again.
    virtual void Load();
    // Deletes stored keys; the base deletes nothing.
    virtual void DeleteSave();

    // How the sub-quest loop takes the element as its current step: true when the step passes
    // with this event. Each kind answers for itself (an action runs and passes, an objective,
    // condition or group passes when its CheckEvent does).
    virtual bool Evaluate(const std::string& questEvent, const std::any& metaData) = 0;

protected:
    std::string m_id;
    SubQuest* m_parentSubquest;
    bool m_isRunning = false;
    std::string m_saveId;
};

// A step that does something and passes as soon as it has done it.
class QuestAction : public QuestElement
{
public:
    using QuestElement::QuestElement;
    virtual void Execute() = 0;
    bool Evaluate(const std::string& questEvent, const std::any& metaData) final;
};

// A step that passes when an event meets it. The metadata is the event's value record: a
// TargetValueMetadata, a QuestFinishedMetadata, or empty for an event reported without one.
class QuestObjective : public QuestElement
{
public:
    using QuestElement::QuestElement;
    // True when this event completes the objective.
    virtual bool CheckEvent(const std::string& questEvent, const std::any& metaData) = 0;
    // Deletes "subQuestComplete" + save id and "subQuestStep" + save id.
    void DeleteSave() override;
    bool Evaluate(const std::string& questEvent, const std::any& metaData) final;
};

} // namespace Quests
