/*
 * Moves quests between a waiting, an active and a completed list as reported events start and
 * complete them. Trigger events go to the waiting quests and objective events to the active ones;
 * a completion sends a trigger event of its own, which can start further quests. Both walks run
 * from the newest entry to the oldest over a copy of the list and check membership again before
 * each quest. Before activation events are only remembered by name, and Activate replays the
 * objective events, so quests have to be added first to receive them.
 */
#include "meta/QuestSystem.h"

#include "core/events/QuestEvents.h"
#include "meta/Quest.h"
#include "meta/QuestFinishedMetadata.h"
#include "meta/TriggerEvents.h"
#include "platform/Log.h"
#include "platform/Random.h"

#include <algorithm>

namespace Quests
{

namespace
{

// Being local to the function, the slot is built on first use, whatever the order in which other
// static objects are initialised.
std::unique_ptr<QuestSystem>& Slot()
{
    static std::unique_ptr<QuestSystem> instance;
    return instance;
}

using QuestList = std::vector<std::shared_ptr<Quest>>;

// Compares addresses and not ids, so two quest objects with the same id count as different.
bool Holds(const QuestList& list, const Quest* quest)
{
    return std::any_of(list.begin(), list.end(), [quest](const auto& held) { return held.get() == quest; });
}

// Keeps the order of the remaining quests. The erased entry may be the last owner, so a caller
// that goes on using the quest must hold a shared pointer of its own.
bool Remove(QuestList& list, const Quest* quest)
{
    const auto found = std::find_if(list.begin(), list.end(), [quest](const auto& held) { return held.get() == quest; });
    if (found == list.end())
    {
        return false;
    }
    list.erase(found);
    return true;
}

// The returned pointer does not own the quest; it is good only while a list or someone else still
// holds the shared pointer.
Quest* At(const QuestList& list, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
    {
        return nullptr;
    }
    return list[static_cast<size_t>(index)].get();
}

Quest* SearchById(const QuestList& list, const std::string& id)
{
    for (const auto& quest : list)
    {
        if (quest->Id() == id)
        {
            return quest.get();
        }
    }
    return nullptr;
}

bool PaysResource(const Quest& quest, const std::string& code)
{
    for (const Reward& reward : quest.Rewards())
    {
        if (reward.ResourceCode() == code)
        {
            return true;
        }
    }
    return false;
}

} // namespace

QuestSystem* QuestSystem::Instance()
{
    std::unique_ptr<QuestSystem>& slot = Slot();
    if (!slot)
    {
        slot = std::make_unique<QuestSystem>();
    }
    return slot.get();
}

// Pointers obtained from Instance earlier dangle after this; the next Instance call builds a new,
// inactive system with empty lists.
void QuestSystem::ResetForTesting()
{
    Slot().reset();
}

// Files the quest by the flags it carries, which its constructor read from the save store.
// Completed is tested first, so a quest with both flags set counts as completed. Null and an
// object already in one of the lists are ignored.
void QuestSystem::AddQuest(std::shared_ptr<Quest> quest)
{
    if (!quest || Holds(m_queuedQuests, quest.get()) || Holds(m_activeQuests, quest.get()) ||
        Holds(m_completedQuests, quest.get()))
    {
        return;
    }
    if (quest->IsComplete())
    {
        m_completedQuests.push_back(std::move(quest));
    }
    else if (quest->IsActive())
    {
        m_activeQuests.push_back(std::move(quest));
    }
    else
    {
        m_queuedQuests.push_back(std::move(quest));
    }
}

void QuestSystem::Initialize()
{
    Activate();
}

void QuestSystem::Activate()
{
    if (m_activated)
    {
        return;
    }
    // Set before the replay, because SendQuestObjectiveEvent would otherwise put every replayed
    // event back into the buffer.
    m_activated = true;
    const std::vector<std::string> replay = std::move(m_queuedEvents);
    m_queuedEvents.clear();
    for (const std::string& name : replay)
    {
        // Only names were remembered, so a replayed event carries empty metadata whatever it was
        // reported with.
        SendQuestObjectiveEvent(name, std::any());
    }
    Core::Events::QuestEvents::SendQuestSystemActivatedEvent();
}

void QuestSystem::Remember(std::vector<std::string>& buffer, const std::string& name, bool& warned, const char* what)
{
    // Bounded: with no quests built the system stays inactive all run, and the game reports at
    // every smash.
    if (buffer.size() >= MAX_QUEUED_EVENTS)
    {
        // Dropping one before adding one holds the buffer at the limit and keeps it oldest first,
        // the order of the replay. The warned flag belongs to the caller's buffer, so each buffer
        // warns once.
        buffer.erase(buffer.begin());
        if (!warned)
        {
            warned = true;
            Platform::Log::Warning(std::string("Quests: more than ") + std::to_string(MAX_QUEUED_EVENTS) + " " + what +
                                   " reported before the quest system was active; the oldest are dropped");
        }
    }
    buffer.push_back(name);
}

void QuestSystem::SendQuestObjectiveEvent(const std::string& questEvent, const std::any& metadata)
{
    if (!m_activated)
    {
        Remember(m_queuedEvents, questEvent, m_queuedEventsFullWarned, "objective events");
        return;
    }
    // A copy: completing a quest raises its completion event, whose handlers may report again
    // and complete, reset or start other quests while this walk is still going.
    const QuestList walk = m_activeQuests;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it)
    {
        const std::shared_ptr<Quest>& quest = *it;
        // A quest completed or reset by a handler earlier in this walk is still in the copy, and
        // this test skips it.
        if (!quest->IsActive() || !Holds(m_activeQuests, quest.get()))
        {
            continue;
        }
        if (quest->CheckEvent(questEvent, metadata))
        {
            CompleteQuest(quest);
        }
    }
}

void QuestSystem::SendQuestTriggerEvent(const std::string& questTrigger, const std::any& metadata)
{
    if (!m_activated)
    {
        Remember(m_queuedTriggers, questTrigger, m_queuedTriggersFullWarned, "trigger events");
        return;
    }
    // StartQuest erases from the waiting list, which would invalidate iterators into it, so the
    // walk uses a copy.
    const QuestList walk = m_queuedQuests;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it)
    {
        // Membership is tested first so that a quest that has left the waiting list does not have
        // its triggers fired by this event.
        if (Holds(m_queuedQuests, it->get()) && (*it)->CheckTriggers(questTrigger, metadata))
        {
            StartQuest(*it);
        }
    }
}

// Taking the pointer by value keeps the quest alive while it changes lists. Starting a quest that
// is already active saves it again but adds no second entry.
void QuestSystem::StartQuest(std::shared_ptr<Quest> quest)
{
    if (!quest)
    {
        return;
    }
    if (Holds(m_completedQuests, quest.get()))
    {
        Platform::Log::Warning("Quests: '" + quest->Id() + "' is completed and is not started again");
        return;
    }
    quest->SetIsActive(true);
    quest->Save();
    if (!Holds(m_activeQuests, quest.get()))
    {
        m_activeQuests.push_back(quest);
    }
    Remove(m_queuedQuests, quest.get());
}

Quest* QuestSystem::StartQuest(const std::string& questId)
{
    for (const auto& quest : m_queuedQuests)
    {
        if (quest->Id() == questId)
        {
            // The loop's reference points into the list that StartQuest erases from, so a copy is
            // taken, and returning at once avoids stepping a stale iterator.
            std::shared_ptr<Quest> started = quest;
            StartQuest(started);
            return started.get();
        }
    }
    return nullptr;
}

Quest* QuestSystem::StartRandomQuest()
{
    // Tested before the draw so that no number is asked for from an empty range.
    if (m_queuedQuests.empty())
    {
        return nullptr;
    }
    return StartQuestByIndex(Platform::Random::Shared().Range(0, GetQueuedQuestListCount()));
}

// The index is a position in the waiting list and shifts with each start: with three waiting,
// starting 0 turns the former 1 into the new 0.
Quest* QuestSystem::StartQuestByIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_queuedQuests.size())
    {
        return nullptr;
    }
    std::shared_ptr<Quest> quest = m_queuedQuests[static_cast<size_t>(index)];
    StartQuest(quest);
    return quest.get();
}

void QuestSystem::CompleteQuest(std::shared_ptr<Quest> quest)
{
    // Both tests are needed: a quest flagged complete but not yet in the completed list still has
    // to be moved there and announced.
    if (!quest || (quest->IsComplete() && Holds(m_completedQuests, quest.get())))
    {
        return;
    }
    quest->SetIsComplete(true);
    quest->SetIsActive(false);
    quest->Save();
    Remove(m_activeQuests, quest.get());
    Remove(m_queuedQuests, quest.get());
    m_completedQuests.push_back(quest);
    // Sent once flags and lists are settled, so whoever reacts finds the quest completed. In an
    // active system, quests started by this trigger are already active when the completed event
    // follows.
    SendQuestTriggerEvent(TriggerEvents::QUEST_COMPLETE, QuestFinishedMetadata(quest->Id()));
    Core::Events::QuestEvents::SendQuestCompletedEvent(*quest);
}

// Requeues at the end of the waiting list; a quest that is already waiting keeps its place.
void QuestSystem::ResetQuest(std::shared_ptr<Quest> quest)
{
    ResetQuest(quest, GetQueuedQuestListCount());
}

void QuestSystem::ResetQuest(std::shared_ptr<Quest> quest, int resetIndex)
{
    if (!quest)
    {
        return;
    }
    quest->Reset();
    Remove(m_activeQuests, quest.get());
    Remove(m_completedQuests, quest.get());
    if (Holds(m_queuedQuests, quest.get()))
    {
        return;
    }
    // Clamping makes every index usable: with three quests waiting, 10 becomes 3 and appends, and
    // -1 becomes 0 and puts the quest first.
    const int at = std::clamp(resetIndex, 0, GetQueuedQuestListCount());
    m_queuedQuests.insert(m_queuedQuests.begin() + at, quest);
}

// Looks only at waiting quests and completes them silently: unlike CompleteQuest, it sends neither
// the trigger event nor the completed event.
void QuestSystem::ForceCompleteQuests(const std::vector<std::string>& questNames)
{
    for (const std::string& id : questNames)
    {
        for (const auto& quest : m_queuedQuests)
        {
            if (quest->Id() != id || quest->IsComplete())
            {
                continue;
            }
            std::shared_ptr<Quest> completed = quest;
            completed->SetIsComplete(true);
            completed->SetIsActive(false);
            completed->Save();
            Remove(m_queuedQuests, completed.get());
            m_completedQuests.push_back(completed);
            // Remove has invalidated the inner loop's iterators, so the loop must end here; only
            // the first match for each id is completed.
            break;
        }
    }
}

void QuestSystem::ApplyBlackList(const std::vector<std::string>& blackList)
{
    // What a black list should do is not decided; the look-ups are kept, nothing changes.
    for (const std::string& id : blackList)
    {
        if (SearchWaitingQuestById(id) == nullptr)
        {
            (void)SearchActiveQuestByName(id);
        }
    }
}

Quest* QuestSystem::GetActiveQuest(int index) const
{
    return At(m_activeQuests, index);
}

Quest* QuestSystem::GetCompletedQuest(int index) const
{
    return At(m_completedQuests, index);
}

Quest* QuestSystem::GetQueuedQuest(int index) const
{
    return At(m_queuedQuests, index);
}

Quest* QuestSystem::SearchWaitingQuestById(const std::string& id) const
{
    return SearchById(m_queuedQuests, id);
}

Quest* QuestSystem::SearchActiveQuestByName(const std::string& id) const
{
    return SearchById(m_activeQuests, id);
}

Quest* QuestSystem::SearchCompletedQuestByName(const std::string& id) const
{
    return SearchById(m_completedQuests, id);
}

// Asks for both the list entry and the quest's own flag, since SetIsActive can change the flag
// without moving the quest.
bool QuestSystem::IsQuestActive(const std::string& id) const
{
    const Quest* quest = SearchActiveQuestByName(id);
    return quest != nullptr && quest->IsActive();
}

bool QuestSystem::IsQuestCompleted(const std::string& id) const
{
    const Quest* quest = SearchCompletedQuestByName(id);
    return quest != nullptr && quest->IsComplete();
}

Quest* QuestSystem::GetQuestByRewardResourceCode(const std::string& code, bool includeCompletedQuests) const
{
    // The list order sets the priority when several quests pay the same resource: waiting, then
    // active, then completed. With the completed list last, the break below skips nothing else.
    for (const QuestList* list : {&m_queuedQuests, &m_activeQuests, &m_completedQuests})
    {
        if (list == &m_completedQuests && !includeCompletedQuests)
        {
            break;
        }
        for (const auto& quest : *list)
        {
            if (PaysResource(*quest, code))
            {
                return quest.get();
            }
        }
    }
    return nullptr;
}

// Empties the lists only; stored flags, the activated state and remembered events stay as they
// are.
void QuestSystem::Clear()
{
    m_queuedQuests.clear();
    m_activeQuests.clear();
    m_completedQuests.clear();
}

bool QuestSystem::IntValueComparisson(int valueA, int valueB, const std::string& comparisonType)
{
    if (comparisonType == ">=")
    {
        return valueA >= valueB;
    }
    if (comparisonType == "<=")
    {
        return valueA <= valueB;
    }
    if (comparisonType == ">")
    {
        return valueA > valueB;
    }
    if (comparisonType == "<")
    {
        return valueA < valueB;
    }
    // Any other comparison text, "==" included, means equality: 5 and 3 give true for ">=" but
    // false for "==" or an unknown sign.
    return valueA == valueB;
}

void QuestSystem::QuestDebugger(const std::string& message, const std::string& questName)
{
    (void)message;
    (void)questName;
}

} // namespace Quests
