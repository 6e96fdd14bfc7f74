/*
 * Binds the group's texts to their document keys; consumable has no mapping and keeps its false
 * default through loading.
 */
#include "meta/objects/InventoryGroup.h"

namespace GrovikObjects
{

void InventoryGroup::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("name", &InventoryGroup::name);
    AddMapping("description", &InventoryGroup::description);
    AddMapping("code", &InventoryGroup::code);
    AddMapping("image_url", &InventoryGroup::imageURL);
}

} // namespace GrovikObjects
