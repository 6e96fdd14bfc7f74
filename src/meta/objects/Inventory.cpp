/*
 * Binds the item quantities and the owning player's id to their document keys.
 */
#include "meta/objects/Inventory.h"

namespace GrovikObjects
{

void Inventory::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("balances", &Inventory::balances);
    AddMapping("player_id", &Inventory::playerID);
}

} // namespace GrovikObjects
