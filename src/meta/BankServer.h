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
class Currency;
}

namespace GrovikServer
{

// The request object of the bank: GET "bank" (sent while requests are frozen) and GET
// "currencies", both cached to disk, each answer handed to the delegate. A delegate that is a
// request-owning component also owns the requests (they carry its group and are cancelled
// with it); the currencies request never carries a group.
class BankServer : public Grovik::BaseServer
{
public:
    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void GetBankSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) = 0;
        virtual void GetBankCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) = 0;
        virtual void GetBankFail() = 0;
        virtual void GetCurrenciesSuccess(const std::vector<std::shared_ptr<GrovikObjects::Currency>>& currencies) = 0;
        virtual void GetCurrenciesFail() = 0;
    };

    explicit BankServer(IDelegate* delegate);

    // A cached bank reaches GetBankCacheSuccess before this returns (with a cache time of 0 the
    // request still goes out); the reply reaches GetBankSuccess. Answers the queue key.
    std::string GetBank(int cacheTime);
    // Cached and fresh currency lists alike reach GetCurrenciesSuccess.
    std::string GetCurrencies();

    void BankCacheSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void BankSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void BankFailCallback(const JsonTable& error);
    // The reply's hits that are currencies, in hit order.
    void CurrenciesSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void CurrenciesFailCallback(const JsonTable& error);

private:
    IDelegate* m_delegate = nullptr;
};

} // namespace GrovikServer
