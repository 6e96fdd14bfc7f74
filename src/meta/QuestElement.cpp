#include "meta/QuestElement.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/Quest.h"
#include "meta/SubQuest.h"

namespace Quests
{

using Core::Utils::BucketQuests;
using Core::Utils::SaveDataManager;

QuestElement::QuestElement(std::string id, SubQuest& parent)
    : m_id(std::move(id)), m_parentSubquest(&parent), m_saveId(parent.ParentQuest().Id() + m_id)
{
    // A kind with stored state of its own loads it again in its constructor.
    QuestElement::Load();
}

void QuestElement::SetIsRunning(bool running)
{
    m_isRunning = running;
    // Only the flag changed: a kind's own state (an objective's sum) is written when it changes,
    // and writing it again here, twice per evaluation, would double the report's store writes.
    QuestElement::Save();
}

void QuestElement::Reset()
{
    DeleteSave();
}

void QuestElement::Save()
{
    SaveDataManager::SetBool(BucketQuests::SUB_QUEST_COMPLETE, m_saveId, m_isRunning);
}

void QuestElement::Load()
{
    m_isRunning = false;
}

void QuestElement::DeleteSave() {}

bool QuestAction::Evaluate(const std::string& questEvent, const std::any& metaData)
{
    (void)questEvent;
    (void)metaData;
    Execute();
    return true;
}

bool QuestObjective::Evaluate(const std::string& questEvent, const std::any& metaData)
{
    return CheckEvent(questEvent, metaData);
}

void QuestObjective::DeleteSave()
{
    SaveDataManager::DeleteKey(BucketQuests::SUB_QUEST_COMPLETE, m_saveId);
    SaveDataManager::DeleteKey(BucketQuests::SUB_QUEST_STEP, m_saveId);
}

} // namespace Quests
