/*
 * Ties each economy and quest document class to its object type in the backend's type registry, so
 * that a document's type name leads to the right class. It keeps no state of its own.
 */
#include "meta/objects/EconomyServerObjects.h"

#include "backend/objects/ServerObjectFactory.h"
#include "meta/objects/Bank.h"
#include "meta/objects/Currency.h"
#include "meta/objects/Inventory.h"
#include "meta/objects/InventoryCategory.h"
#include "meta/objects/InventoryGroup.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"
#include "meta/objects/MutationHistoryData.h"
#include "meta/objects/Product.h"
#include "meta/objects/ProductCategory.h"
#include "meta/objects/PurchaseRule.h"
#include "meta/objects/Quest.h"
#include "meta/objects/QuestOrder.h"

using Grovik::ServerObjectFactory;
using namespace GrovikObjects;

void EconomyServerObjects::RegisterTypes()
{
    // The key comes from the class's own OBJECT_TYPE constant, so the two cannot drift apart. A
    // new document class needs its include and a line here.
    ServerObjectFactory::RegisterType<Bank>(Bank::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<Currency>(Currency::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<Inventory>(Inventory::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<InventoryItem>(InventoryItem::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<InventoryGroup>(InventoryGroup::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<InventoryCategory>(InventoryCategory::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<ItemRarity>(ItemRarity::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<MutationHistoryData>(MutationHistoryData::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<Product>(Product::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<ProductCategory>(ProductCategory::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<PurchaseRule>(PurchaseRule::OBJECT_TYPE);
    // Written with its namespace, unlike its neighbours, so the name means this document class
    // whatever other Quest may be visible.
    ServerObjectFactory::RegisterType<GrovikObjects::Quest>(GrovikObjects::Quest::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<QuestOrder>(QuestOrder::OBJECT_TYPE);
}
