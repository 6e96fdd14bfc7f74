#pragma once

#include "core/MonoSingleton.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Puts the install into one of several weighted test groups, drawn once at random and
// remembered under "AB_GROUP". A game subclasses it to name the test and list its groups.
class ClientAB : public Core::MonoSingleton<ClientAB>
{
public:
    class Group
    {
    public:
        Group(std::string name, int32_t weight) : m_name(std::move(name)), m_weight(weight) {}

        std::string m_name;
        int32_t m_weight = 0;
    };

    static constexpr const char* AB_GROUP = "AB_GROUP";

    void PickClientABGroups(bool allowGroupToBeGiven);
    // Loads the remembered group, or (when allowed and none is remembered) draws one by weight
    // and remembers it. When no group can be drawn (no groups, or no positive weight) nothing
    // is chosen and nothing is saved.
    void PickABGroup(bool allowGroupToBeGiven);
    bool HasAlreadyBeenGivenAGroup() const;
    void SaveData();
    void LoadData();
    // The name of the current group; empty when there is none.
    std::string GetCurrentGroupID() const;
    const std::optional<Group>& GetCurrentGroup() const { return m_currentGroup; }
    const std::vector<Group>& GetGroups() const { return m_groups; }

    // The sum of the weights, negative weights counting as 0.
    static int64_t TotalWeight(const std::vector<Group>& groups);
    // The group a draw r in [0, total weight) lands on: the first whose running weight reaches
    // r + 1. None when r is outside that range.
    static std::optional<size_t> GroupForDraw(const std::vector<Group>& groups, int64_t r);

protected:
    void Init() override;
    virtual void SetGroups() = 0;
    virtual std::string GetClientABTestName() const = 0;

    std::vector<Group> m_groups;
    std::optional<Group> m_currentGroup;
};
