/*
 * Sends the two inventory requests and turns each outcome into one delegate call. A request puts
 * its cache lifetime and request group into the options, names the object type it expects as hits
 * and the types that come along as helpers, and binds its outcomes to the callbacks below through
 * Guard. GetInventory keeps cached and fresh answers apart, while GetInventoryItems sends both
 * down one path that unpacks the handler into four typed lists. The callbacks share only the
 * delegate pointer; with a null delegate the answer is dropped.
 */
#include "meta/InventoryServer.h"

#include "backend/CacheSearchCriteria.h"
#include "backend/RequestBaseBehaviour.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/requests/GrovikRequests.h"
#include "core/debugging/Debugger.h"
#include "meta/objects/Inventory.h"
#include "meta/objects/InventoryCategory.h"
#include "meta/objects/InventoryGroup.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"

namespace GrovikServer
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;
using Grovik::CacheSearchCriteria;
using Grovik::ResponseObjectHandler;

// The cast finds out at run time whether the delegate is also a request component. It yields null
// for a plain delegate and for a null one, and the base then gets no owner. The delegate itself is
// kept as a raw pointer and is not deleted here.
InventoryServer::InventoryServer(IDelegate* delegate)
    : BaseServer(dynamic_cast<Grovik::RequestBaseBehaviour*>(delegate)), m_delegate(delegate)
{
}

std::string InventoryServer::GetInventory(int cacheTime)
{
    Grovik::BaseOptions options;
    options.cacheTimeOut = cacheTime;
    options.requestGroupId = GetRequestGroup();
    auto hit = std::make_shared<CacheSearchCriteria>(CacheSearchCriteria::Of<GrovikObjects::Inventory>());
    // The callbacks go in the order failure, fresh reply, cached reply. The last two have the same
    // type, so swapping them would still compile but report cached data as fresh.
    return Grovik::GrovikRequests::Economy::GetInventory(
        options, std::move(hit), {CacheSearchCriteria::Of<GrovikObjects::Inventory>()},
        Guard(Grovik::ErrorCallback([this](const JsonTable& error) { InventoryFailCallback(error); })),
        Guard(Grovik::ResponseCallback([this](const std::shared_ptr<ResponseObjectHandler>& handler)
                                       { InventorySuccessCallback(handler); })),
        Guard(Grovik::ResponseCallback([this](const std::shared_ptr<ResponseObjectHandler>& handler)
                                       { InventoryCacheSuccessCallback(handler); })));
}

std::string InventoryServer::GetInventoryItems(int cacheTime)
{
    Grovik::BaseOptions options;
    options.cacheTimeOut = cacheTime;
    options.requestGroupId = GetRequestGroup();
    auto hit = std::make_shared<CacheSearchCriteria>(CacheSearchCriteria::Of<GrovikObjects::InventoryItem>());
    // One callback is passed for both the fresh and the cached reply, so the delegate cannot tell
    // from SetInventoryItems where a catalogue came from.
    const Grovik::ResponseCallback success = Guard(Grovik::ResponseCallback(
        [this](const std::shared_ptr<ResponseObjectHandler>& handler) { InventoryItemsSuccessCallback(handler); }));
    return Grovik::GrovikRequests::Economy::GetInventoryItems(
        options, std::move(hit),
        {CacheSearchCriteria::Of<GrovikObjects::InventoryGroup>(), CacheSearchCriteria::Of<GrovikObjects::InventoryCategory>(),
         CacheSearchCriteria::Of<GrovikObjects::ItemRarity>()},
        Guard(Grovik::ErrorCallback([this](const JsonTable& error) { InventoryItemsFailCallback(error); })), success,
        success);
}

void InventoryServer::InventoryCacheSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    if (m_delegate != nullptr)
    {
        m_delegate->InventoryCacheSuccess(handler);
    }
}

void InventoryServer::InventorySuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    if (m_delegate != nullptr)
    {
        m_delegate->InventorySuccess(handler);
    }
}

void InventoryServer::InventoryFailCallback(const JsonTable& error)
{
    (void)error;
    Debugger::Log("InventoryFailCallback", Debugger::MESSAGE, SharedSystems::ECONOMY);
    if (m_delegate != nullptr)
    {
        m_delegate->FailedInventory();
    }
}

void InventoryServer::InventoryItemsSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    std::vector<std::shared_ptr<GrovikObjects::InventoryItem>> items;
    std::vector<std::shared_ptr<GrovikObjects::InventoryGroup>> groups;
    std::vector<std::shared_ptr<GrovikObjects::InventoryCategory>> categories;
    std::vector<std::shared_ptr<GrovikObjects::ItemRarity>> rarities;
    // A null handler leaves all four lists empty and still reaches the delegate, which then sees
    // an empty catalogue and not a failure.
    if (handler)
    {
        items.reserve(static_cast<size_t>(handler->GetNumHits()));
        for (int i = 0; i < handler->GetNumHits(); ++i)
        {
            // Null entries are kept, so items[i] stays hit i; the delegate has to check an entry
            // before using it.
            items.push_back(handler->GetHitFromIndex<GrovikObjects::InventoryItem>(i));
        }
        groups = handler->GetHelperObjects<GrovikObjects::InventoryGroup>();
        categories = handler->GetHelperObjects<GrovikObjects::InventoryCategory>();
        rarities = handler->GetHelperObjects<GrovikObjects::ItemRarity>();
    }
    if (m_delegate != nullptr)
    {
        m_delegate->SetInventoryItems(items, groups, categories, rarities);
    }
}

void InventoryServer::InventoryItemsFailCallback(const JsonTable& error)
{
    (void)error;
    Debugger::Log("InventoryItemsFailCallback", Debugger::MESSAGE, SharedSystems::ECONOMY);
    if (m_delegate != nullptr)
    {
        m_delegate->FailedInventoryItems();
    }
}

} // namespace GrovikServer
