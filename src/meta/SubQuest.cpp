/*
 * Steps an event through an ordered list of elements and keeps the position in the save store.
 * Construction loads the stored step and flag, CheckEvent moves the step on and saves it, and
 * Reset moves it back and deletes the stored keys. Calls can nest while an element is being
 * evaluated; the elements' running flags and m_reset carry that between them.
 */
#include "meta/SubQuest.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/Quest.h"
#include "meta/QuestCondition.h"
#include "platform/Log.h"

#include <algorithm>

namespace Quests
{

using Core::Utils::BucketQuests;
using Core::Utils::SaveDataManager;

// m_saveId is built from m_id, as id has been moved from; this relies on m_id being declared
// before m_saveId.
SubQuest::SubQuest(std::string id, Quest& parentQuest, std::string description)
    : m_id(std::move(id)), m_description(std::move(description)), m_parentQuest(&parentQuest),
      m_saveId(parentQuest.Id() + m_id)
{
    Load();
}

SubQuest::~SubQuest() = default;

void SubQuest::AddElement(std::unique_ptr<QuestElement> element)
{
    if (element)
    {
        m_elements.push_back(std::move(element));
    }
}

bool SubQuest::CheckEvent(const std::string& questObjEvent, const std::any& metadata)
{
    const auto count = static_cast<int32_t>(m_elements.size());
    bool progressed = false;
    for (;;)
    {
        if (m_step < 0)
        {
            m_step = 0;
        }
        if (m_step > count)
        {
            // A stored step past the list (the server took elements out): every element left
            // has been passed, so the sub-quest is complete.
            if (!m_stepPastListLogged)
            {
                m_stepPastListLogged = true;
                Platform::Log::Warning("Quests: sub-quest '" + m_saveId + "' stood at step " + std::to_string(m_step) +
                                       " of " + std::to_string(count) + "; it is complete");
            }
            m_step = count;
            progressed = true;
        }
        // A reset during Evaluate ends the pass here, before the next element sees the event.
        if (m_step >= count || m_reset)
        {
            break;
        }
        QuestElement& element = *m_elements[static_cast<size_t>(m_step)];
        if (element.IsRunning())
        {
            // Being evaluated further up the call chain.
            break;
        }
        element.SetIsRunning(true);
        const bool passed = element.Evaluate(questObjEvent, metadata);
        if (passed)
        {
            // Pairs with the step - 1 in Reset: a Reset to 2 made while this element is evaluated
            // leaves 1, and the increment lands on 2.
            ++m_step;
            progressed = true;
        }
        element.SetIsRunning(false);
        if (!passed)
        {
            break;
        }
    }
    // Copied before it is cleared, so one reset request stops one pass and still makes this call
    // return true.
    const bool wasReset = m_reset;
    m_reset = false;
    m_isCompleted = m_step == count;
    if (progressed)
    {
        Save();
    }
    return m_isCompleted || wasReset;
}

void SubQuest::Reset(int32_t step, bool setReset)
{
    m_step = step - 1;
    m_isCompleted = false;
    m_reset = setReset;
    for (size_t index = static_cast<size_t>(std::max(step, 0)); index < m_elements.size(); ++index)
    {
        m_elements[index]->Reset();
    }
    DeleteSave();
}

void SubQuest::Load()
{
    m_isCompleted = SaveDataManager::GetBool(BucketQuests::SUB_QUEST_COMPLETE, m_saveId, false);
    m_step = SaveDataManager::GetInt(BucketQuests::SUB_QUEST_STEP, m_saveId, 0);
}

void SubQuest::Save()
{
    SaveDataManager::SetBool(BucketQuests::SUB_QUEST_COMPLETE, m_saveId, m_isCompleted);
    SaveDataManager::SetInt(BucketQuests::SUB_QUEST_STEP, m_saveId, m_step);
    Quest::WriteSaveStore();
}

void SubQuest::DeleteSave()
{
    SaveDataManager::DeleteKey(BucketQuests::SUB_QUEST_COMPLETE, m_saveId);
    SaveDataManager::DeleteKey(BucketQuests::SUB_QUEST_STEP, m_saveId);
}

const SubQuest* SubQuest::BlockOf(const QuestElement& element)
{
    const auto* condition = dynamic_cast<const QuestCondition*>(&element);
    return condition != nullptr ? &condition->GetSubQuest() : nullptr;
}

int32_t SubQuest::LastPassedIndex() const
{
    // Step 5 of 3 elements, as a stored step may be before the first pass, gives 2; step 0 gives
    // -1 and the backward walks find nothing.
    return std::min(m_step, static_cast<int32_t>(m_elements.size())) - 1;
}

} // namespace Quests
