#pragma once

#include "meta/Reward.h"
#include "meta/SubQuest.h"

#include <memory>
#include <string>
#include <vector>

namespace Quests
{

// A client quest: a named goal of sub-quests, with the rewards the game pays on completion.
class Quest
{
public:
    Quest(std::string id, std::string name) : m_id(std::move(id)), m_name(std::move(name)) {}

    const std::string& Id() const { return m_id; }
    // The display name; it may hold a "{0}" placeholder for the first objective's target.
    const std::string& Name() const { return m_name; }
    bool IsComplete() const { return m_isCompleted; }
    bool IsActive() const { return m_isActive; }
    void SetActive(bool active) { m_isActive = active; }
    void SetCompleted(bool completed) { m_isCompleted = completed; }

    // The rewards in construction order.
    std::vector<Reward> Rewards() const { return m_rewards; }
    // The sub-quest at that index, or null.
    SubQuest* GetSubQuest(int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_subquests.size())
        {
            return nullptr;
        }
        return m_subquests[static_cast<size_t>(index)].get();
    }

    SubQuest& AddSubquest(std::unique_ptr<SubQuest> subQuest)
    {
        m_subquests.push_back(std::move(subQuest));
        return *m_subquests.back();
    }
    void AddReward(Reward reward) { m_rewards.push_back(std::move(reward)); }

private:
    std::string m_id;
    std::string m_name;
    std::vector<std::unique_ptr<SubQuest>> m_subquests;
    std::vector<Reward> m_rewards;
    bool m_isCompleted = false;
    bool m_isActive = false;
};

} // namespace Quests
