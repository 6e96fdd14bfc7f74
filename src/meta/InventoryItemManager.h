#pragma once

#include "core/MonoSingleton.h"
#include "meta/InventoryServer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GrovikObjects
{
class Inventory;
class InventoryCategory;
class InventoryGroup;
class InventoryItem;
class ItemRarity;
class Player;
class Product;
}

// The type of an optional control object of the inventory; nothing installs one.
class InventoryItems
{
public:
    virtual ~InventoryItems() = default;
};

// The item catalogue (items with their groups, categories and rarities) and the player's
// inventory. Quantities and ownership combine the newest cached inventory document with the
// change log's pending item changes, so an item granted on the device counts at once, online
// or offline. Its one-time set-up requests the catalogue and the inventory (a cached answer
// first), again for a new player or a swapped account.
//
// Catalogue codes, group ids and category codes are expected to be unique within a reply; for
// a duplicate the first keeps the look-up entry and the later ones are logged.
class InventoryItemManager : public Core::MonoSingleton<InventoryItemManager>,
                             public GrovikServer::InventoryServer::IDelegate
{
public:
    using ItemList = std::vector<std::shared_ptr<GrovikObjects::InventoryItem>>;

    void HandleNewPlayer(std::shared_ptr<GrovikObjects::Player> player);
    void HandleSwappedAccount(std::shared_ptr<GrovikObjects::Player> player);

    // Owned when the server quantity is above 0, or the server quantity plus the pending
    // changes is; a pending removal does not take away an item the server still counts.
    bool GetPlayerOwnsInventoryItem(const std::shared_ptr<GrovikObjects::InventoryItem>& item);
    // Server quantity (0 without a document or an entry) plus pending changes; not limited at 0.
    int32_t GetPlayerInventoryQuantityOfInventoryItem(const std::shared_ptr<GrovikObjects::InventoryItem>& item);
    // Whether every item the product grants is owned; false for no product or one granting no item.
    bool HasPurchasedProduct(const std::shared_ptr<GrovikObjects::Product>& product);
    bool HasInventory() const { return m_responseObjectHandler != nullptr; }
    // The latest answer's inventory: its first hit when that is an inventory, else its first
    // helper inventory; null before any answer.
    std::shared_ptr<GrovikObjects::Inventory> GetInventoryObjectFromCache() const;

    // The catalogue in reply order; absent before the first catalogue answer.
    const std::optional<ItemList>& GetInventoryItems() const { return m_inventoryItems; }
    std::shared_ptr<GrovikObjects::InventoryItem> GetInventoryItem(const std::string& code) const;
    // The first catalogue item with that client id.
    std::shared_ptr<GrovikObjects::InventoryItem> GetInventoryItemWithClientID(const std::string& clientID) const;
    // Catalogue items of the category with that code, in catalogue order.
    ItemList GetInventoryItemsByCategory(const std::string& categoryCode) const;
    // Catalogue items of the last rarity with that code, in catalogue order.
    ItemList GetInventoryItemsByRarity(const std::string& rarity) const;
    // The code of the category with that object id; "" for none.
    std::string GetCategoryCode(const std::string& categoryID) const;
    std::shared_ptr<GrovikObjects::InventoryGroup> GetInventoryItemGroupWithGroupID(const std::string& groupID) const;
    std::shared_ptr<GrovikObjects::ItemRarity> GetInventoryItemRarietyWithID(const std::string& id) const;
    // The rarity of the first catalogue item with that client id whose rarity is known.
    std::shared_ptr<GrovikObjects::ItemRarity> GetInventoryItemRarietyWithClientID(const std::string& clientID) const;
    // The rarities as the catalogue answer lists them.
    const std::vector<std::shared_ptr<GrovikObjects::ItemRarity>>& GetItemRarities() const { return m_itemRarities; }
    // The first product selling the item (through its purchase rules) whose shop flag matches.
    std::shared_ptr<GrovikObjects::Product> GetProductFromInventoryItem(
        const std::shared_ptr<GrovikObjects::InventoryItem>& item, bool showInShop) const;
    // Records the product's side effects as item changes, whatever their related object type
    // (one without a related code is skipped and logged). False when a change could not be saved.
    bool PurchaseInventoryItemsFromProduct(const std::shared_ptr<GrovikObjects::Product>& product);

    void SetInventoryItemControlOverride(std::shared_ptr<InventoryItems> control);
    const std::shared_ptr<InventoryItems>& GetInventoryItemControl() const { return m_inventoryItemControl; }

    // InventoryServer::IDelegate.
    void InventorySuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) override;
    void InventoryCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) override;
    void FailedInventory() override;
    void SetInventoryItems(const ItemList& items,
                           const std::vector<std::shared_ptr<GrovikObjects::InventoryGroup>>& groups,
                           const std::vector<std::shared_ptr<GrovikObjects::InventoryCategory>>& categories,
                           const std::vector<std::shared_ptr<GrovikObjects::ItemRarity>>& rarities) override;
    void FailedInventoryItems() override;

protected:
    void Init() override;

private:
    void RequestCatalogueAndInventory();
    // The ownership rule for one item code.
    bool OwnsCode(const std::string& code);

    std::unique_ptr<GrovikServer::InventoryServer> m_inventoryServer;
    std::optional<ItemList> m_inventoryItems;
    std::map<std::string, std::shared_ptr<GrovikObjects::InventoryItem>> m_inventoryItemsByCode;
    std::map<std::string, std::shared_ptr<GrovikObjects::InventoryGroup>> m_inventoryGroups;
    std::map<std::string, std::shared_ptr<GrovikObjects::InventoryCategory>> m_inventoryCategories;
    std::vector<std::shared_ptr<GrovikObjects::ItemRarity>> m_itemRarities;
    std::shared_ptr<InventoryItems> m_inventoryItemControl;
    std::shared_ptr<Grovik::ResponseObjectHandler> m_responseObjectHandler;
};
