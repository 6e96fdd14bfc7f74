#pragma once

#include "backend/objects/ServerObjectDocument.h"
#include "meta/objects/PurchaseRule.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace GrovikObjects
{

// One catalogue item ("inventory_item"). Its code keys inventory balances and change-log
// records; its client id matches the game's own item descriptor. Category, group and rarity
// are named by their object ids.
class InventoryItem : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "inventory_item";

    Grovik::ServerString name;
    Grovik::ServerString description;
    bool consumable = false;
    Grovik::ServerString clientID;
    Grovik::ServerString categoryID;
    Grovik::ServerString groupId;
    Grovik::ServerString imageURL;
    Grovik::ServerString code;
    std::optional<std::vector<std::shared_ptr<PurchaseRule>>> purchaseRules;
    int32_t maxQuantity = 0;
    Grovik::ServerString itemRarityID;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
