#pragma once

#include <any>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Quests
{

class Quest;

// The registry of the client quests, in three lists (waiting, active, completed; a quest is
// in at most one), and the one call through which the game reports progress. It is switched
// on once the server quests have been built; until then reports are only remembered by name.
// Main thread only. Reports are re-entrant: the completion event is raised inside a report,
// and its handlers may report again.
class QuestSystem
{
public:
    // Names of reports made before activation that are kept for the replay; older ones go.
    static constexpr size_t MAX_QUEUED_EVENTS = 256;

    // The instance, created on first use with empty lists, not activated.
    static QuestSystem* Instance();
    // A fresh instance at the next use (tests).
    static void ResetForTesting();

    // Appends the quest to the list its stored flags select: completed, else active, else
    // waiting. A quest already held is not added again.
    void AddQuest(std::shared_ptr<Quest> quest);
    // Activates the system once: every name reported before is reported again, in order and
    // without a value, then QuestSystemActivated is raised.
    void Initialize();
    bool Active() const { return m_activated; }

    // The progress report, with a TargetValueMetadata (or nothing). Before activation only the
    // name is kept. Afterwards every active quest, last to first, checks the event, and those
    // it completes are completed in that order. A quest that a nested report completed or
    // reset before its turn is passed over.
    void SendQuestObjectiveEvent(const std::string& questEvent, const std::any& metadata);
    // The trigger report: every waiting quest, last to first, whose triggers all fire is
    // started. Before activation it has no effect. The system reports "QuestComplete".
    void SendQuestTriggerEvent(const std::string& questTrigger, const std::any& metadata);

    // The operations below take the quest by value, so an entry of the system's own lists
    // (GetActiveQuests and the like) may be passed as it is: it stays alive while it moves.
    //
    // Active flag set and saved; the quest moves from the waiting list to the end of the active
    // list. No event is raised. A completed quest is not started.
    void StartQuest(std::shared_ptr<Quest> quest);
    // The waiting quest of that id, started; null when none waits.
    Quest* StartQuest(const std::string& questId);
    // A uniformly drawn waiting quest, started; null when none waits.
    Quest* StartRandomQuest();
    // The waiting quest at that position, started; null (and nothing changes) when the index
    // is outside the waiting list.
    Quest* StartQuestByIndex(int index);

    // Completed flag set, active cleared and saved; the quest moves to the completed list, then
    // "QuestComplete" is reported to the triggers and QuestCompleted is raised. A quest already
    // completed is left alone, so nothing is paid twice.
    void CompleteQuest(std::shared_ptr<Quest> quest);

    // The quest goes back to waiting from its first element, with every stored key deleted:
    // appended to the waiting list, or inserted at resetIndex (held within 0 to the waiting
    // count). A quest already waiting stays where it is.
    void ResetQuest(std::shared_ptr<Quest> quest);
    void ResetQuest(std::shared_ptr<Quest> quest, int resetIndex);

    // The waiting quests of these ids that are not complete become completed, silently: no
    // trigger report, no completion event.
    void ForceCompleteQuests(const std::vector<std::string>& questNames);
    // Looks the ids up among the waiting and the active quests; changes nothing.
    void ApplyBlackList(const std::vector<std::string>& blackList);

    int GetActiveQuestCount() const { return static_cast<int>(m_activeQuests.size()); }
    int GetCompletedQuestCount() const { return static_cast<int>(m_completedQuests.size()); }
    int GetQueuedQuestListCount() const { return static_cast<int>(m_queuedQuests.size()); }
    // The quest at that position, or null outside the list.
    Quest* GetActiveQuest(int index) const;
    Quest* GetCompletedQuest(int index) const;
    Quest* GetQueuedQuest(int index) const;
    const std::vector<std::shared_ptr<Quest>>& GetActiveQuests() const { return m_activeQuests; }
    const std::vector<std::shared_ptr<Quest>>& GetCompletedQuests() const { return m_completedQuests; }
    const std::vector<std::shared_ptr<Quest>>& GetQueuedQuests() const { return m_queuedQuests; }

    // By id (exact), the first in list order, or null.
    Quest* SearchWaitingQuestById(const std::string& id) const;
    Quest* SearchActiveQuestByName(const std::string& id) const;
    Quest* SearchCompletedQuestByName(const std::string& id) const;
    bool IsQuestActive(const std::string& id) const;
    bool IsQuestCompleted(const std::string& id) const;
    // The first quest, among the waiting, then the active, then (when asked) the completed
    // ones, with a reward of that resource code; null when none.
    Quest* GetQuestByRewardResourceCode(const std::string& code, bool includeCompletedQuests) const;

    // Empties the three lists; the activation and the buffers stay.
    void Clear();

    // Names of the objective reports made before activation, oldest first.
    const std::vector<std::string>& GetQueuedEvents() const { return m_queuedEvents; }
    const std::vector<std::string>& GetQueuedTriggers() const { return m_queuedTriggers; }

    // valueA (the event value or the sum) against valueB (the target): ">=", "<=", ">", "<",
    // anything else (exactly, case-sensitive) is equality.
    static bool IntValueComparisson(int valueA, int valueB, const std::string& comparisonType);
    // A debugging hook; does nothing.
    static void QuestDebugger(const std::string& message, const std::string& questName);

private:
    void Activate();
    static void Remember(std::vector<std::string>& buffer, const std::string& name, bool& warned, const char* what);

    std::vector<std::shared_ptr<Quest>> m_queuedQuests;
    std::vector<std::shared_ptr<Quest>> m_activeQuests;
    std::vector<std::shared_ptr<Quest>> m_completedQuests;
    bool m_activated = false;
    std::vector<std::string> m_queuedEvents;
    std::vector<std::string> m_queuedTriggers;
    std::vector<std::string> m_debugFilterQuest;
    bool m_queuedEventsFullWarned = false;
    bool m_queuedTriggersFullWarned = false;
};

} // namespace Quests
