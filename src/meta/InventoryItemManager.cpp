/*
 * Holds the latest catalogue and inventory answers and settles ownership, quantity and look-up
 * questions from them. Init creates the server object with this manager as its delegate and sends
 * both requests; InventorySuccess, InventoryCacheSuccess and SetInventoryItems replace the held
 * data when an answer arrives and then raise an event. Ownership and quantities are worked out
 * afresh at each call from the held document and the change log, where
 * PurchaseInventoryItemsFromProduct records new grants.
 */
#include "meta/InventoryItemManager.h"

#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "core/events/InventoryEvents.h"
#include "core/utils/PrimitiveUtils.h"
#include "meta/InventoryExtensions.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ProductExtensions.h"
#include "meta/ProductManager.h"
#include "meta/objects/Inventory.h"
#include "meta/objects/InventoryCategory.h"
#include "meta/objects/InventoryGroup.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"
#include "meta/objects/Product.h"
#include "platform/Log.h"

namespace
{

// May be null, so callers check it: the queries then count no pending changes, while a purchase
// with something to grant reports failure.
MutationHistoryManager* ChangeLog()
{
    return MutationHistoryManager::Instance();
}

// Enters the value under its key unless the key is taken; a later duplicate is logged.
template <class T>
void EnterFirst(std::map<std::string, std::shared_ptr<T>>& map, const std::string& key, const std::shared_ptr<T>& value,
                const char* what)
{
    // emplace leaves an existing entry untouched and reports false, which is how the first value
    // wins and a duplicate is noticed.
    if (!map.emplace(key, value).second)
    {
        Platform::Log::Warning(std::string("Inventory catalogue: a second ") + what + " '" + key +
                               "'; the first one is kept");
    }
}

} // namespace

void InventoryItemManager::Init()
{
    m_inventoryServer = std::make_unique<GrovikServer::InventoryServer>(this);
    RequestCatalogueAndInventory();
    Grovik::Utils::GrovikEvents::NewPlayer.Subscribe(this, &InventoryItemManager::HandleNewPlayer);
    Grovik::Utils::GrovikEvents::PlayerSwappedAccount.Subscribe(this, &InventoryItemManager::HandleSwappedAccount);
}

// Clears nothing: the held catalogue and inventory keep answering until the new replies overwrite
// them.
void InventoryItemManager::RequestCatalogueAndInventory()
{
    m_inventoryServer->GetInventoryItems(0);
    m_inventoryServer->GetInventory(0);
}

void InventoryItemManager::HandleNewPlayer(std::shared_ptr<GrovikObjects::Player> player)
{
    (void)player;
    RequestCatalogueAndInventory();
}

void InventoryItemManager::HandleSwappedAccount(std::shared_ptr<GrovikObjects::Player> player)
{
    (void)player;
    RequestCatalogueAndInventory();
}

// Ownership and quantities

bool InventoryItemManager::OwnsCode(const std::string& code)
{
    std::shared_ptr<GrovikObjects::Inventory> inventory = GetInventoryObjectFromCache();
    const int64_t server = InventoryExtensions::GetInventoryItemBalance(inventory.get(), code);
    // A positive server quantity is enough, so the pending changes are not even looked up: server
    // 1 with pending -1 still counts as owned. Otherwise the sum decides: server 0 with pending 1
    // gives 1, owned; with pending 0 it gives 0, not owned.
    if (server > 0)
    {
        return true;
    }
    MutationHistoryManager* log = ChangeLog();
    const int64_t pending = log != nullptr ? log->GetInventoryItemBalance(code) : 0;
    return server + pending > 0;
}

bool InventoryItemManager::GetPlayerOwnsInventoryItem(const std::shared_ptr<GrovikObjects::InventoryItem>& item)
{
    return item && OwnsCode(item->code.value_or(std::string()));
}

int32_t InventoryItemManager::GetPlayerInventoryQuantityOfInventoryItem(
    const std::shared_ptr<GrovikObjects::InventoryItem>& item)
{
    if (!item)
    {
        return 0;
    }
    const std::string code = item->code.value_or(std::string());
    std::shared_ptr<GrovikObjects::Inventory> inventory = GetInventoryObjectFromCache();
    const int64_t server = InventoryExtensions::GetInventoryItemBalance(inventory.get(), code);
    MutationHistoryManager* log = ChangeLog();
    // The sum is formed in 64 bits and narrowed last, so a large total does not wrap at the 32-bit
    // limit. A negative result is passed on: server 2 with pending -3 gives -1.
    return PrimitiveUtils::ClampToInt32(server + (log != nullptr ? log->GetInventoryMutation(code) : 0));
}

bool InventoryItemManager::HasPurchasedProduct(const std::shared_ptr<GrovikObjects::Product>& product)
{
    if (!product)
    {
        return false;
    }
    const std::vector<std::string> codes = ProductExtensions::GetInventoryItemCodes(*product);
    // Without this check the loop below would run zero times and report a product that grants no
    // item as purchased.
    if (codes.empty())
    {
        return false;
    }
    for (const std::string& code : codes)
    {
        if (!OwnsCode(code))
        {
            return false;
        }
    }
    return true;
}

std::shared_ptr<GrovikObjects::Inventory> InventoryItemManager::GetInventoryObjectFromCache() const
{
    if (!m_responseObjectHandler)
    {
        return nullptr;
    }
    if (auto inventory = m_responseObjectHandler->GetHitFromIndex<GrovikObjects::Inventory>(0))
    {
        return inventory;
    }
    return m_responseObjectHandler->GetHelperObject<GrovikObjects::Inventory>();
}

bool InventoryItemManager::PurchaseInventoryItemsFromProduct(const std::shared_ptr<GrovikObjects::Product>& product)
{
    if (!product || !product->sideEffects)
    {
        return true;
    }
    MutationHistoryManager* log = ChangeLog();
    bool allRecorded = true;
    for (const auto& sideEffect : *product->sideEffects)
    {
        // Zero would change nothing; a negative quantity goes on to the log like a positive one.
        if (!sideEffect || sideEffect->quantity == 0)
        {
            continue;
        }
        if (!sideEffect->relatedCode || sideEffect->relatedCode->empty())
        {
            Platform::Log::Warning("Product '" + product->code.value_or(std::string()) +
                                   "': a side effect without a related code grants nothing");
            continue;
        }
        // A failed change does not end the loop, so the remaining ones are still tried. False can
        // therefore mean that part of the product was recorded: of three changes with the second
        // failing, the first and third are in the log.
        if (log == nullptr || !log->DoInventoryTransaction(*sideEffect->relatedCode, sideEffect->quantity))
        {
            allRecorded = false;
        }
    }
    return allRecorded;
}

// Catalogue look-ups

std::shared_ptr<GrovikObjects::InventoryItem> InventoryItemManager::GetInventoryItem(const std::string& code) const
{
    auto found = m_inventoryItemsByCode.find(code);
    return found != m_inventoryItemsByCode.end() ? found->second : nullptr;
}

std::shared_ptr<GrovikObjects::InventoryItem> InventoryItemManager::GetInventoryItemWithClientID(
    const std::string& clientID) const
{
    if (m_inventoryItems)
    {
        // The items are dereferenced unchecked because SetInventoryItems drops null ones. An item
        // without a client id does not match, since an absent optional is unequal to any text.
        for (const auto& item : *m_inventoryItems)
        {
            if (item->clientID == clientID)
            {
                return item;
            }
        }
    }
    return nullptr;
}

InventoryItemManager::ItemList InventoryItemManager::GetInventoryItemsByCategory(const std::string& categoryCode) const
{
    ItemList items;
    auto category = m_inventoryCategories.find(categoryCode);
    // The category's object id must be present: two absent optionals compare equal, so without
    // this test a category with no id would collect the items that name no category.
    if (!m_inventoryItems || category == m_inventoryCategories.end() || !category->second->objectID)
    {
        return items;
    }
    for (const auto& item : *m_inventoryItems)
    {
        if (item->categoryID == category->second->objectID)
        {
            items.push_back(item);
        }
    }
    return items;
}

InventoryItemManager::ItemList InventoryItemManager::GetInventoryItemsByRarity(const std::string& rarity) const
{
    ItemList items;
    if (!m_inventoryItems)
    {
        return items;
    }
    std::shared_ptr<GrovikObjects::ItemRarity> match;
    // Unlike the items, this list is stored as received and may hold nulls. The loop runs to its
    // end, which lets a later rarity with the same code replace an earlier match.
    for (const auto& candidate : m_itemRarities)
    {
        if (candidate && candidate->code == rarity)
        {
            match = candidate;
        }
    }
    if (!match || !match->objectID)
    {
        return items;
    }
    for (const auto& item : *m_inventoryItems)
    {
        if (item->itemRarityID == match->objectID)
        {
            items.push_back(item);
        }
    }
    return items;
}

std::string InventoryItemManager::GetCategoryCode(const std::string& categoryID) const
{
    // The map is keyed by code, so finding an id takes a walk through it in ascending order of
    // code; should two categories share an object id, the lower code is returned.
    for (const auto& [code, category] : m_inventoryCategories)
    {
        if (category->objectID == categoryID)
        {
            return code;
        }
    }
    return std::string();
}

std::shared_ptr<GrovikObjects::InventoryGroup> InventoryItemManager::GetInventoryItemGroupWithGroupID(
    const std::string& groupID) const
{
    auto found = m_inventoryGroups.find(groupID);
    return found != m_inventoryGroups.end() ? found->second : nullptr;
}

std::shared_ptr<GrovikObjects::ItemRarity> InventoryItemManager::GetInventoryItemRarietyWithID(const std::string& id) const
{
    for (const auto& rarity : m_itemRarities)
    {
        if (rarity && rarity->objectID == id)
        {
            return rarity;
        }
    }
    return nullptr;
}

std::shared_ptr<GrovikObjects::ItemRarity> InventoryItemManager::GetInventoryItemRarietyWithClientID(
    const std::string& clientID) const
{
    if (!m_inventoryItems)
    {
        return nullptr;
    }
    for (const auto& item : *m_inventoryItems)
    {
        if (item->clientID != clientID || !item->itemRarityID)
        {
            continue;
        }
        // A rarity id unknown to the catalogue does not end the search; another item with the same
        // client id may still supply one.
        if (auto rarity = GetInventoryItemRarietyWithID(*item->itemRarityID))
        {
            return rarity;
        }
    }
    return nullptr;
}

std::shared_ptr<GrovikObjects::Product> InventoryItemManager::GetProductFromInventoryItem(
    const std::shared_ptr<GrovikObjects::InventoryItem>& item, bool showInShop) const
{
    if (!item || !item->purchaseRules)
    {
        return nullptr;
    }
    ProductManager* products = ProductManager::Instance();
    if (products == nullptr)
    {
        return nullptr;
    }
    // The order of the purchase rules decides between several matching products. A rule whose
    // product is not found, or has the other shop flag, is passed over.
    for (const auto& rule : *item->purchaseRules)
    {
        if (!rule || !rule->productCode)
        {
            continue;
        }
        std::shared_ptr<GrovikObjects::Product> product = products->GetGrovikProduct(*rule->productCode);
        if (product && product->showInShop == showInShop)
        {
            return product;
        }
    }
    return nullptr;
}

void InventoryItemManager::SetInventoryItemControlOverride(std::shared_ptr<InventoryItems> control)
{
    // Null is ignored, so a control once set can be replaced but not removed.
    if (control)
    {
        m_inventoryItemControl = std::move(control);
    }
}

// Answers

void InventoryItemManager::InventorySuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
{
    // Stored before the event goes out, so a listener that asks for the inventory gets this
    // document. The flag tells whether the answer came from the cache: false here, true in
    // InventoryCacheSuccess.
    m_responseObjectHandler = handler;
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(false);
}

void InventoryItemManager::InventoryCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
{
    m_responseObjectHandler = handler;
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(true);
}

// The last document stays in use and no event is raised.
void InventoryItemManager::FailedInventory()
{
}

void InventoryItemManager::SetInventoryItems(const ItemList& items,
                                             const std::vector<std::shared_ptr<GrovikObjects::InventoryGroup>>& groups,
                                             const std::vector<std::shared_ptr<GrovikObjects::InventoryCategory>>& categories,
                                             const std::vector<std::shared_ptr<GrovikObjects::ItemRarity>>& rarities)
{
    // An item without a code stays in this list but cannot be found by code. An answer with no
    // items still leaves an engaged, empty list, distinct from the absent one before the first
    // answer.
    ItemList list;
    m_inventoryItemsByCode.clear();
    for (const auto& item : items)
    {
        if (!item)
        {
            continue;
        }
        list.push_back(item);
        if (item->code)
        {
            EnterFirst(m_inventoryItemsByCode, *item->code, item, "item code");
        }
    }
    m_inventoryItems = std::move(list);
    m_inventoryGroups.clear();
    for (const auto& group : groups)
    {
        if (group && group->objectID)
        {
            EnterFirst(m_inventoryGroups, *group->objectID, group, "group id");
        }
    }
    m_inventoryCategories.clear();
    for (const auto& category : categories)
    {
        if (category && category->code)
        {
            EnterFirst(m_inventoryCategories, *category->code, category, "category code");
        }
    }
    // Copied with any nulls it holds; the rarity look-ups check for them.
    m_itemRarities = rarities;
    // Raised last, when items, groups, categories and rarities all belong to the same answer; a
    // listener called earlier could pair new items with old categories.
    Grovik::Utils::GrovikEvents::SendInventoryItemsFetchedEvent();
}

void InventoryItemManager::FailedInventoryItems()
{
}
