/*
 * Assigns a group by weighted draw and keeps only its name in the save data. Init has the subclass
 * fill the group list before picking, because loading and drawing both search that list. A
 * remembered name is matched against the current list, so changing weights does not move an
 * install that already has a group, while renaming a group cuts its installs loose.
 */
#include "game/ClientAB.h"

#include "core/savedata/SaveDataManager.h"
#include "platform/Random.h"

#include <algorithm>
#include <limits>

using Core::Utils::SaveDataManager;

void ClientAB::Init()
{
    m_groups.clear();
    SetGroups();
    PickABGroup(true);
}

void ClientAB::PickClientABGroups(bool allowGroupToBeGiven)
{
    PickABGroup(allowGroupToBeGiven);
}

void ClientAB::PickABGroup(bool allowGroupToBeGiven)
{
    // When drawing is not allowed and nothing is saved, LoadData returns early and no group gets
    // chosen.
    if (!allowGroupToBeGiven || HasAlreadyBeenGivenAGroup())
    {
        LoadData();
        return;
    }
    const int64_t total = TotalWeight(m_groups);
    if (total <= 0)
    {
        return;
    }
    // The shared generator draws within 32 bits; a larger total is drawn over the top of it.
    const int32_t bound = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
    const int64_t r = Platform::Random::Shared().Range(0, bound);
    if (std::optional<size_t> index = GroupForDraw(m_groups, r))
    {
        m_currentGroup = m_groups[*index];
        SaveData();
    }
}

bool ClientAB::HasAlreadyBeenGivenAGroup() const
{
    return !SaveDataManager::GetString(AB_GROUP, "").empty();
}

void ClientAB::SaveData()
{
    if (m_currentGroup)
    {
        SaveDataManager::SetString(AB_GROUP, m_currentGroup->m_name);
    }
}

void ClientAB::LoadData()
{
    const std::string saved = SaveDataManager::GetString(AB_GROUP, "");
    if (saved.empty())
    {
        return;
    }
    // Cleared first, so a saved name that is no longer listed leaves no current group. The name
    // stays saved, so no new draw follows either.
    m_currentGroup.reset();
    for (const Group& group : m_groups)
    {
        if (group.m_name == saved)
        {
            m_currentGroup = group;
        }
    }
}

std::string ClientAB::GetCurrentGroupID() const
{
    return m_currentGroup ? m_currentGroup->m_name : std::string();
}

int64_t ClientAB::TotalWeight(const std::vector<Group>& groups)
{
    int64_t total = 0;
    for (const Group& group : groups)
    {
        total += std::max<int32_t>(group.m_weight, 0);
    }
    return total;
}

std::optional<size_t> ClientAB::GroupForDraw(const std::vector<Group>& groups, int64_t r)
{
    if (r < 0)
    {
        return std::nullopt;
    }
    int64_t running = 0;
    for (size_t i = 0; i < groups.size(); ++i)
    {
        // With weights 50, 30 and 20, a draw of 49 lands on the first group, 50 on the second and
        // 99 on the third. A group of weight 0 adds nothing to the running sum and cannot be hit.
        running += std::max<int32_t>(groups[i].m_weight, 0);
        if (running >= r + 1)
        {
            return i;
        }
    }
    return std::nullopt;
}
