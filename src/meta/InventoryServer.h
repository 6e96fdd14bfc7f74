#pragma once

#include "backend/BaseServer.h"
#include "core/JsonValue.h"

#include <memory>
#include <string>
#include <vector>

namespace Grovik
{
class ResponseObjectHandler;
}

namespace GrovikObjects
{
class InventoryItem;
class InventoryGroup;
class InventoryCategory;
class ItemRarity;
}

namespace GrovikServer
{

// The request object of the inventory: GET "inventory" (sent while requests are frozen) and
// GET "inventory-items" with the catalogue's groups, categories and rarities as helper
// objects, both cached to disk, each answer handed to the delegate. A delegate that is a
// request-owning component also owns the requests.
class InventoryServer : public Grovik::BaseServer
{
public:
    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void InventorySuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) = 0;
        virtual void InventoryCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) = 0;
        virtual void FailedInventory() = 0;
        virtual void SetInventoryItems(const std::vector<std::shared_ptr<GrovikObjects::InventoryItem>>& items,
                                       const std::vector<std::shared_ptr<GrovikObjects::InventoryGroup>>& groups,
                                       const std::vector<std::shared_ptr<GrovikObjects::InventoryCategory>>& categories,
                                       const std::vector<std::shared_ptr<GrovikObjects::ItemRarity>>& rarities) = 0;
        virtual void FailedInventoryItems() = 0;
    };

    explicit InventoryServer(IDelegate* delegate);

    // A cached inventory reaches InventoryCacheSuccess before this returns; the reply reaches
    // InventorySuccess.
    std::string GetInventory(int cacheTime);
    // Cached and fresh catalogues alike reach SetInventoryItems.
    std::string GetInventoryItems(int cacheTime);

    void InventoryCacheSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void InventorySuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void InventoryFailCallback(const JsonTable& error);
    // One item entry per hit, in hit order (null for a hit of another type), and the reply's
    // helper objects of each catalogue type.
    void InventoryItemsSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void InventoryItemsFailCallback(const JsonTable& error);

private:
    IDelegate* m_delegate = nullptr;
};

} // namespace GrovikServer
