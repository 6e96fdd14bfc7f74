/*
 * Binds a category's name and code to their keys, after the base document's.
 */
#include "meta/objects/InventoryCategory.h"

namespace GrovikObjects
{

void InventoryCategory::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("name", &InventoryCategory::name);
    AddMapping("code", &InventoryCategory::code);
}

} // namespace GrovikObjects
