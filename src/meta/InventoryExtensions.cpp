/*
 * Looks up one item's count with find, so asking for an unknown code adds no entry to the
 * balances.
 */
#include "meta/InventoryExtensions.h"

namespace InventoryExtensions
{

int32_t GetInventoryItemBalance(const GrovikObjects::Inventory* inventory, const std::string& code)
{
    if (inventory == nullptr)
    {
        return 0;
    }
    auto entry = inventory->balances.find(code);
    return entry != inventory->balances.end() ? entry->second : 0;
}

} // namespace InventoryExtensions
