/*
 * Keeps one quest's flags in step with the save store and fans events out to its triggers and
 * sub-quests. The constructor loads both flags, and Start and Complete change them in memory
 * before Save writes them. CheckTriggers and CheckEvent only report a result: starting or
 * completing the quest on a true answer is left to the caller.
 */
#include "meta/Quest.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"

namespace Quests
{

using Core::Utils::BucketQuests;
using Core::Utils::SaveDataManager;

Quest::Quest(std::string id, std::string name) : m_id(std::move(id)), m_name(std::move(name))
{
    // The lookup uses m_id because the parameter id has been moved from. A quest with no stored
    // flags reads false twice and so begins as waiting.
    m_isCompleted = SaveDataManager::GetBool(BucketQuests::QUEST_COMPLETE, m_id, false);
    m_isActive = SaveDataManager::GetBool(BucketQuests::QUEST_ACTIVE, m_id, false);
}

Quest::~Quest() = default;

SubQuest* Quest::GetSubQuest(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_subquests.size())
    {
        return nullptr;
    }
    return m_subquests[static_cast<size_t>(index)].get();
}

SubQuest* Quest::SearchSubQuestByName(const std::string& id) const
{
    for (const auto& subQuest : m_subquests)
    {
        if (subQuest->Id() == id)
        {
            return subQuest.get();
        }
    }
    return nullptr;
}

// The returned reference survives later additions, since the vector moves the owning pointers and
// not the sub-quests.
SubQuest& Quest::AddSubquest(std::string id, std::string description)
{
    m_subquests.push_back(std::make_unique<SubQuest>(std::move(id), *this, std::move(description)));
    return *m_subquests.back();
}

void Quest::Start()
{
    m_isActive = true;
    Save();
}

void Quest::Complete()
{
    m_isCompleted = true;
    m_isActive = false;
    Save();
}

void Quest::Save()
{
    SaveDataManager::SetBool(BucketQuests::QUEST_ACTIVE, m_id, m_isActive);
    SaveDataManager::SetBool(BucketQuests::QUEST_COMPLETE, m_id, m_isCompleted);
    WriteSaveStore();
}

bool Quest::CheckTriggers(const std::string& questTriggerEvent, const std::any& metadata)
{
    // Starting from false for an empty list keeps a quest without triggers from being started by
    // any trigger event.
    bool result = !m_triggers.empty();
    for (const auto& trigger : m_triggers)
    {
        if (trigger->IsTriggered())
        {
            // A fired trigger stays fired, so triggers may fire on different events: with two, one
            // fired earlier and one firing now give true.
            continue;
        }
        trigger->SetTriggered(trigger->CheckEvent(questTriggerEvent, metadata));
        result = result && trigger->IsTriggered();
    }
    return result;
}

bool Quest::CheckEvent(const std::string& questObjectiveEvent, const std::any& metadata)
{
    bool all = true;
    for (const auto& subQuest : m_subquests)
    {
        if (!subQuest->IsComplete())
        {
            // The call stands left of the && so that an earlier false cannot short-circuit it. If
            // the first of three open sub-quests answers false, the other two still get the event.
            all = subQuest->CheckEvent(questObjectiveEvent, metadata) && all;
        }
    }
    return all;
}

void Quest::Reset()
{
    m_isCompleted = false;
    m_isActive = false;
    for (const auto& trigger : m_triggers)
    {
        trigger->Reset();
    }
    for (const auto& subQuest : m_subquests)
    {
        subQuest->Reset(0, false);
    }
    DeleteSave();
}

void Quest::DeleteSave()
{
    SaveDataManager::DeleteKey(BucketQuests::QUEST_ACTIVE, m_id);
    SaveDataManager::DeleteKey(BucketQuests::QUEST_COMPLETE, m_id);
}

void Quest::WriteSaveStore()
{
    if (SaveDataManager* store = SaveDataManager::Instance())
    {
        store->Save(false);
    }
}

} // namespace Quests
