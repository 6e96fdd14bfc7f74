#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace GrovikObjects
{

// One quest as the backend defines it ("quest"): its sub-quests of value objectives and its
// rewards. The client builds a Quests::Quest from it; it never uploads any of these fields.
class Quest : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "quest";

    // An objective met by an event's value, or by the sum of the values.
    class ValueObjective : public Grovik::ServerObjectBase
    {
    public:
        Grovik::ServerString description;
        // The element id.
        Grovik::ServerString generatedId;
        // The objective event name.
        Grovik::ServerString objective;
        // ">=", "<=", ">", "<"; anything else is equality.
        Grovik::ServerString comparator;
        int32_t objectValue = 0;
        bool accumulates = false;

    protected:
        void AddMappings() override;
    };

    class SubQuest : public Grovik::ServerObjectBase
    {
    public:
        Grovik::ServerString description;
        // The sub-quest id.
        Grovik::ServerString generatedId;
        std::optional<std::vector<std::shared_ptr<ValueObjective>>> valueObjectives;

    protected:
        void AddMappings() override;
    };

    class Reward : public Grovik::ServerObjectBase
    {
    public:
        int32_t bonus = 0;
        int32_t rewardAmount = 0;
        // The resource code (an item code for items).
        Grovik::ServerString rewardType;
        // "inventory_item" makes the game grant the item.
        Grovik::ServerString resourceObjectType;

    protected:
        void AddMappings() override;
    };

    // Becomes the quest name.
    Grovik::ServerString description;
    Grovik::ServerString categoryId;
    Grovik::ServerString questType;
    Grovik::ServerString clientId;
    Grovik::ServerString status;
    std::optional<std::vector<std::shared_ptr<SubQuest>>> subQuests;
    std::optional<std::vector<std::shared_ptr<Reward>>> rewards;
    // Becomes the quest id, the sub-key of all its stored state.
    Grovik::ServerString uniqueID;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
