#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace Quests
{

class Quest;

// The registry of the client quests (waiting, active, completed) and the one call through which
// the game reports quest progress. Switched on once the server quests have been built.
class QuestSystem
{
public:
    // The instance, created on first use with empty lists, not activated.
    static QuestSystem* Instance();

    // Adds the quest to the list its flags select: completed, active, else waiting.
    void AddQuest(std::shared_ptr<Quest> quest);
    // Activates the system (once) and raises the quest-system-activated event.
    void Initialize();
    bool Active() const { return m_activated; }

    // Reports an objective event with its value (a TargetValueMetadata). Before activation
    // only the event name is remembered. Never fails toward the caller.
    void SendQuestObjectiveEvent(const std::string& questEvent, const std::any& metadata);

    int GetQueuedQuestListCount() const { return static_cast<int>(m_queuedQuests.size()); }
    int GetActiveQuestCount() const { return static_cast<int>(m_activeQuests.size()); }
    // The active quests in the order they became active.
    const std::vector<std::shared_ptr<Quest>>& GetActiveQuests() const { return m_activeQuests; }
    // Starts the waiting quest at index (it moves to the active list) and answers it; null when
    // there is no waiting quest at that index.
    Quest* StartQuestByIndex(int index);

    // Names of the objective events reported before activation.
    const std::vector<std::string>& GetQueuedEvents() const { return m_queuedEvents; }

    // A fresh instance at the next use (tests).
    static void ResetForTesting();

private:
    std::vector<std::shared_ptr<Quest>> m_queuedQuests;
    std::vector<std::shared_ptr<Quest>> m_activeQuests;
    std::vector<std::shared_ptr<Quest>> m_completedQuests;
    std::vector<std::string> m_queuedEvents;
    bool m_activated = false;
};

} // namespace Quests
