/*
 * Binds the catalogue item's document keys to its fields, including its purchase rules.
 */
#include "meta/objects/InventoryItem.h"

namespace GrovikObjects
{

void InventoryItem::AddMappings()
{
    // This override replaces the base version, so without this call the mappings the base document
    // adds would be missing from items.
    ServerObjectDocument::AddMappings();
    AddMapping("name", &InventoryItem::name);
    AddMapping("description", &InventoryItem::description);
    AddMapping("consumable", &InventoryItem::consumable);
    AddMapping("client_id", &InventoryItem::clientID);
    AddMapping("item_category_id", &InventoryItem::categoryID);
    AddMapping("inventory_group_id", &InventoryItem::groupId);
    AddMapping("image_url", &InventoryItem::imageURL);
    AddMapping("code", &InventoryItem::code);
    AddMapping("purchase_rules", &InventoryItem::purchaseRules);
    AddMapping("max_quantity", &InventoryItem::maxQuantity);
    AddMapping("item_rarity_id", &InventoryItem::itemRarityID);
}

} // namespace GrovikObjects
