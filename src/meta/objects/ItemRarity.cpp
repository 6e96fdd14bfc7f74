/*
 * Binds five rarity keys to the fields of the same names, after the base class has added its
 * document mappings.
 */
#include "meta/objects/ItemRarity.h"

namespace GrovikObjects
{

void ItemRarity::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("name", &ItemRarity::name);
    AddMapping("description", &ItemRarity::description);
    AddMapping("code", &ItemRarity::code);
    AddMapping("weight", &ItemRarity::weight);
    AddMapping("payback", &ItemRarity::payback);
}

} // namespace GrovikObjects
