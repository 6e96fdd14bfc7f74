/*
 * Binds a category's name and code after the base class has added its document mappings.
 */
#include "meta/objects/ProductCategory.h"

namespace GrovikObjects
{

void ProductCategory::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("name", &ProductCategory::name);
    AddMapping("code", &ProductCategory::code);
}

} // namespace GrovikObjects
