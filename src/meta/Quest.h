#pragma once

#include "meta/QuestTriggerCondition.h"
#include "meta/Reward.h"
#include "meta/SubQuest.h"

#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quests
{

// A client quest: a named goal of sub-quests that progress side by side, the triggers that can
// start it while it waits, and the rewards the game pays when it completes. Its flags are
// stored under "questComplete" and "questActive" + id.
//
// Waiting (neither flag) -> active (started by the quest system) -> completed (active cleared)
// -> back to waiting only through Reset.
class Quest
{
public:
    // Reads the stored flags.
    Quest(std::string id, std::string name);
    ~Quest();
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    const std::string& Id() const { return m_id; }
    // The display name. The completion handler and the skin unlock panel fill its "{0}" with
    // the first objective's target value; the mission widget shows it as it is.
    const std::string& Name() const { return m_name; }
    bool IsComplete() const { return m_isCompleted; }
    void SetIsComplete(bool completed) { m_isCompleted = completed; }
    bool IsActive() const { return m_isActive; }
    void SetIsActive(bool active) { m_isActive = active; }
    // Memory only: started as a new mission and not shown with its intro yet.
    bool IsNew() const { return m_isNew; }
    void SetIsNew(bool isNew) { m_isNew = isNew; }

    // A copy of the rewards in construction order.
    std::vector<Reward> Rewards() const { return m_rewards; }
    // The sub-quest at that index, or null.
    SubQuest* GetSubQuest(int index) const;
    int GetSubQuestCount() const { return static_cast<int>(m_subquests.size()); }
    // The first sub-quest with that id, or null.
    SubQuest* SearchSubQuestByName(const std::string& id) const;
    size_t GetTriggerCount() const { return m_triggers.size(); }
    QuestTriggerCondition& GetTrigger(size_t index) const { return *m_triggers.at(index); }

    // Makes a sub-quest of this quest (it reads its stored state) and appends it.
    SubQuest& AddSubquest(std::string id, std::string description = {});
    // Makes a trigger and appends it.
    template <class T, class... Args>
    T& AddTrigger(Args&&... args)
    {
        static_assert(std::is_base_of_v<QuestTriggerCondition, T>, "a quest's triggers are trigger conditions");
        auto trigger = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *trigger;
        m_triggers.push_back(std::move(trigger));
        return added;
    }
    void AddReward(Reward reward) { m_rewards.push_back(std::move(reward)); }

    // Active; completed and not active; each followed by Save.
    void Start();
    void Complete();
    // Writes both flags, then the save store's changed buckets at once.
    void Save();

    // True exactly when the quest has triggers and all of them have now fired.
    bool CheckTriggers(const std::string& questTriggerEvent, const std::any& metadata);
    // Gives the event to every sub-quest not complete yet, in order; true when each of those
    // calls answered true (and when none was left to call).
    bool CheckEvent(const std::string& questObjectiveEvent, const std::any& metadata);
    // Back to waiting from the first element: flags cleared (not written), triggers and every
    // sub-quest reset, stored flags deleted (they read back as false).
    void Reset();
    void DeleteSave();

    // Writes the save store's changed buckets now, without a cloud copy: every quest and
    // sub-quest change is on disk at once.
    static void WriteSaveStore();

private:
    std::string m_id;
    std::string m_name;
    std::vector<std::unique_ptr<QuestTriggerCondition>> m_triggers;
    std::vector<std::unique_ptr<SubQuest>> m_subquests;
    std::vector<Reward> m_rewards;
    bool m_isCompleted = false;
    bool m_isActive = false;
    bool m_isNew = false;
};

} // namespace Quests
