/*
 * Requests the product list and passes each outcome to one delegate. GetProducts gives the request
 * layer three callbacks wrapped by Guard, one each for failure, reply and cached answer. Each
 * lambda captures this and enters the matching callback method, which logs on the economy channel
 * and then calls the delegate if there is one.
 */
#include "meta/ProductServer.h"

#include "backend/CacheSearchCriteria.h"
#include "backend/RequestBaseBehaviour.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/requests/GrovikRequests.h"
#include "core/debugging/Debugger.h"
#include "meta/objects/Product.h"
#include "meta/objects/ProductCategory.h"

namespace GrovikServer
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;
using Grovik::CacheSearchCriteria;
using Grovik::ResponseObjectHandler;

// The cast crosses from the delegate interface to the request-owning base and yields null when the
// delegate is null or is no such component, so the base class then gets a null owner.
ProductServer::ProductServer(IDelegate* delegate)
    : BaseServer(dynamic_cast<Grovik::RequestBaseBehaviour*>(delegate)), m_delegate(delegate)
{
}

std::string ProductServer::GetProducts(int cacheTime)
{
    Grovik::GrovikRequests::ProductRequests::GetProductsOptions options;
    options.cacheTimeOut = cacheTime;
    options.requestGroupId = GetRequestGroup();
    auto hit = std::make_shared<CacheSearchCriteria>(CacheSearchCriteria::Of<GrovikObjects::Product>());
    // The cache callback can run inside this call, so a delegate must be ready for
    // GetProductsCacheSuccess before the caller holds the returned string.
    return Grovik::GrovikRequests::ProductRequests::GetProducts(
        options, std::move(hit), {CacheSearchCriteria::Of<GrovikObjects::ProductCategory>()},
        Guard(Grovik::ErrorCallback([this](const JsonTable& error) { GetProductsFailCallback(error); })),
        Guard(Grovik::ResponseCallback([this](const std::shared_ptr<ResponseObjectHandler>& handler)
                                       { GetProductsSuccessCallback(handler); })),
        Guard(Grovik::ResponseCallback([this](const std::shared_ptr<ResponseObjectHandler>& handler)
                                       { GetProductsCacheSuccessCallback(handler); })));
}

void ProductServer::GetProductsCacheSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    Debugger::Log("GetProductsCacheSuccessCallback", Debugger::MESSAGE, SharedSystems::ECONOMY);
    // A null delegate is allowed: the answer is logged and dropped.
    if (m_delegate != nullptr)
    {
        m_delegate->GetProductsCacheSuccess(handler);
    }
}

void ProductServer::GetProductsSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    Debugger::Log("GetProductsSuccessCallback", Debugger::MESSAGE, SharedSystems::ECONOMY);
    if (m_delegate != nullptr)
    {
        m_delegate->GetProductsSuccess(handler);
    }
}

// The error's content stops here; the delegate learns only that the request failed.
void ProductServer::GetProductsFailCallback(const JsonTable& error)
{
    (void)error;
    Debugger::Log("GetProductsFailCallback", Debugger::MESSAGE, SharedSystems::ECONOMY);
    if (m_delegate != nullptr)
    {
        m_delegate->GetProductsFail();
    }
}

} // namespace GrovikServer
