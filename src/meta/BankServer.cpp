/*
 * Sends the bank and currencies requests and passes each outcome on to a delegate. Fresh and
 * cached bank answers reach the delegate through separate methods as raw handlers, while both
 * kinds of currencies answer share one path that unpacks the hits into a typed list. Both request
 * methods return at once with the string the request layer gives them, and results come only
 * through the callbacks.
 */
#include "meta/BankServer.h"

#include "backend/CacheSearchCriteria.h"
#include "backend/RequestBaseBehaviour.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/requests/GrovikRequests.h"
#include "core/debugging/Debugger.h"
#include "meta/objects/Bank.h"
#include "meta/objects/Currency.h"

namespace GrovikServer
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;
using Grovik::CacheSearchCriteria;
using Grovik::ResponseObjectHandler;

// The cast goes sideways from the delegate interface to the behaviour class and yields null when
// the delegate's object is not one. The delegate is not owned and must outlive this server;
// BankManager ensures that by owning the server itself.
BankServer::BankServer(IDelegate* delegate)
    : BaseServer(dynamic_cast<Grovik::RequestBaseBehaviour*>(delegate)), m_delegate(delegate)
{
}

std::string BankServer::GetBank(int cacheTime)
{
    Grovik::BaseOptions options;
    options.cacheTimeOut = cacheTime;
    options.requestGroupId = GetRequestGroup();
    auto hit = std::make_shared<CacheSearchCriteria>(CacheSearchCriteria::Of<GrovikObjects::Bank>());
    // The callbacks go in the order failure, fresh answer, cached answer. The last two have the
    // same type, so swapping them would still compile but would announce cached data as fetched.
    return Grovik::GrovikRequests::Economy::GetBank(
        options, std::move(hit), {CacheSearchCriteria::Of<GrovikObjects::Bank>()},
        Guard(Grovik::ErrorCallback([this](const JsonTable& error) { BankFailCallback(error); })),
        Guard(Grovik::ResponseCallback([this](const std::shared_ptr<ResponseObjectHandler>& handler)
                                       { BankSuccessCallback(handler); })),
        Guard(Grovik::ResponseCallback([this](const std::shared_ptr<ResponseObjectHandler>& handler)
                                       { BankCacheSuccessCallback(handler); })));
}

std::string BankServer::GetCurrencies()
{
    Grovik::BaseOptions options;
    auto hit = std::make_shared<CacheSearchCriteria>(CacheSearchCriteria::Of<GrovikObjects::Currency>());
    // One callback serves both fresh and cached answers, so a single request can deliver two
    // complete lists to the delegate.
    const Grovik::ResponseCallback success = Guard(Grovik::ResponseCallback(
        [this](const std::shared_ptr<ResponseObjectHandler>& handler) { CurrenciesSuccessCallback(handler); }));
    return Grovik::GrovikRequests::Economy::GetCurrencies(
        options, std::move(hit),
        Guard(Grovik::ErrorCallback([this](const JsonTable& error) { CurrenciesFailCallback(error); })), success,
        success);
}

void BankServer::BankCacheSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    if (m_delegate != nullptr)
    {
        m_delegate->GetBankCacheSuccess(handler);
    }
}

void BankServer::BankSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    if (m_delegate != nullptr)
    {
        m_delegate->GetBankSuccess(handler);
    }
}

void BankServer::BankFailCallback(const JsonTable& error)
{
    (void)error;
    Debugger::Log("BankFailCallback", Debugger::MESSAGE, SharedSystems::ECONOMY);
    if (m_delegate != nullptr)
    {
        m_delegate->GetBankFail();
    }
}

// Keeps the order of the hits but drops those that do not read as a currency, so three hits with
// one unreadable give a list of two and positions may shift. A null handler still reaches the
// delegate, as an empty list.
void BankServer::CurrenciesSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    std::vector<std::shared_ptr<GrovikObjects::Currency>> currencies;
    if (handler)
    {
        for (int i = 0; i < handler->GetNumHits(); ++i)
        {
            if (auto currency = handler->GetHitFromIndex<GrovikObjects::Currency>(i))
            {
                currencies.push_back(std::move(currency));
            }
        }
    }
    if (m_delegate != nullptr)
    {
        m_delegate->GetCurrenciesSuccess(currencies);
    }
}

// The error details stop here: the delegate learns only that the request failed. The log entry is
// written even when there is no delegate.
void BankServer::CurrenciesFailCallback(const JsonTable& error)
{
    (void)error;
    Debugger::Log("CurrenciesFailCallback", Debugger::MESSAGE, SharedSystems::ECONOMY);
    if (m_delegate != nullptr)
    {
        m_delegate->GetCurrenciesFail();
    }
}

} // namespace GrovikServer
