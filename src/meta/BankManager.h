#pragma once

#include "core/MonoSingleton.h"
#include "meta/BankServer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GrovikObjects
{
class Bank;
class Currency;
class Player;
class Product;
}

// The player's soft-currency balances. A balance is the server balance of the newest cached
// bank document plus the change log's pending sum for the currency, never below 0. Its one-time
// set-up requests the bank and the currencies (a cached answer first), and both are requested
// again for a new player or a swapped account; each currencies answer raises one
// CurrencyUpdated per currency, in answer order, with that currency's balance.
class BankManager : public Core::MonoSingleton<BankManager>, public GrovikServer::BankServer::IDelegate
{
public:
    void HandleNewPlayer(std::shared_ptr<GrovikObjects::Player> player);
    void HandleSwappedAccount(std::shared_ptr<GrovikObjects::Player> player);

    // The latest answer's bank: its first hit when that is a bank, else its first helper bank;
    // null before any answer.
    std::shared_ptr<GrovikObjects::Bank> GetBankObjectFromCache() const;
    // max(0, server balance (0 without a bank or an entry) + pending changes).
    int32_t GetCurrencyBalance(const std::string& currencyCode);
    // Whether the first cost of the product is covered: by server balance plus pending changes
    // when the bank holds its currency, by the pending changes alone otherwise; not limited at
    // 0. False for no product.
    bool CanAffordProduct(const std::shared_ptr<GrovikObjects::Product>& product);

    // BankServer::IDelegate.
    void GetBankSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) override;
    void GetBankCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) override;
    void GetBankFail() override;
    void GetCurrenciesSuccess(const std::vector<std::shared_ptr<GrovikObjects::Currency>>& currencies) override;
    void GetCurrenciesFail() override;

protected:
    void Init() override;

private:
    void RequestBankAndCurrencies();

    std::unique_ptr<GrovikServer::BankServer> m_bankServer;
    std::shared_ptr<Grovik::ResponseObjectHandler> m_responseObjectHandler;
};
