#pragma once

#include "meta/objects/Inventory.h"

#include <cstdint>
#include <string>

// Read-only helpers on the inventory document.
namespace InventoryExtensions
{

// The document's quantity of the item; 0 for no document or no entry.
int32_t GetInventoryItemBalance(const GrovikObjects::Inventory* inventory, const std::string& code);

} // namespace InventoryExtensions
