/*
 * Keeps the latest bank answer and combines it with pending local changes to tell what the player
 * owns and can afford. Requests go out through a BankServer that has this manager as its delegate,
 * and its callbacks replace the stored answer. Balances are not copied out: each query reads the
 * stored answer again and adds the change log's sum at that moment, so a result can change between
 * two answers.
 */
#include "meta/BankManager.h"

#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "core/events/CurrencyEvents.h"
#include "core/utils/PrimitiveUtils.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ProductExtensions.h"
#include "meta/objects/Bank.h"
#include "meta/objects/Currency.h"

#include <algorithm>

namespace
{

// A missing change log counts as no pending change, leaving the server balance as it is.
int32_t PendingBankChanges(const std::string& currencyCode)
{
    MutationHistoryManager* log = MutationHistoryManager::Instance();
    return log != nullptr ? log->GetBankMutation(currencyCode) : 0;
}

} // namespace

void BankManager::Init()
{
    // The server object must exist before the request below and before the subscriptions, because
    // both event handlers use it without a check.
    m_bankServer = std::make_unique<GrovikServer::BankServer>(this);
    RequestBankAndCurrencies();
    Grovik::Utils::GrovikEvents::PlayerSwappedAccount.Subscribe(this, &BankManager::HandleSwappedAccount);
    Grovik::Utils::GrovikEvents::NewPlayer.Subscribe(this, &BankManager::HandleNewPlayer);
}

void BankManager::RequestBankAndCurrencies()
{
    m_bankServer->GetBank(0);
    m_bankServer->GetCurrencies();
}

void BankManager::HandleNewPlayer(std::shared_ptr<GrovikObjects::Player> player)
{
    (void)player;
    RequestBankAndCurrencies();
}

void BankManager::HandleSwappedAccount(std::shared_ptr<GrovikObjects::Player> player)
{
    (void)player;
    RequestBankAndCurrencies();
}

std::shared_ptr<GrovikObjects::Bank> BankManager::GetBankObjectFromCache() const
{
    if (!m_responseObjectHandler)
    {
        return nullptr;
    }
    if (auto bank = m_responseObjectHandler->GetHitFromIndex<GrovikObjects::Bank>(0))
    {
        return bank;
    }
    return m_responseObjectHandler->GetHelperObject<GrovikObjects::Bank>();
}

int32_t BankManager::GetCurrencyBalance(const std::string& currencyCode)
{
    int64_t server = 0;
    if (std::shared_ptr<GrovikObjects::Bank> bank = GetBankObjectFromCache())
    {
        auto entry = bank->balances.find(currencyCode);
        if (entry != bank->balances.end())
        {
            server = entry->second;
        }
    }
    // The sum is made in 64 bits and raised to 0 before it is narrowed. A server balance of 100
    // with -130 pending gives 0.
    return PrimitiveUtils::ClampToInt32(std::max<int64_t>(0, server + PendingBankChanges(currencyCode)));
}

bool BankManager::CanAffordProduct(const std::shared_ptr<GrovikObjects::Product>& product)
{
    if (!product)
    {
        return false;
    }
    const int64_t cost = ProductExtensions::GetCost(*product);
    const std::string currency = ProductExtensions::GetCostCurrency(*product);
    const int64_t pending = PendingBankChanges(currency);
    if (std::shared_ptr<GrovikObjects::Bank> bank = GetBankObjectFromCache())
    {
        auto entry = bank->balances.find(currency);
        if (entry != bank->balances.end())
        {
            // Pending spending counts at once: 80 on the server with -40 pending does not cover a
            // cost of 50.
            return entry->second + pending >= cost;
        }
    }
    return pending >= cost;
}

void BankManager::GetBankSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
{
    // Stored before the event goes out, so a listener that asks for a balance already sees the new
    // answer.
    m_responseObjectHandler = handler;
    Grovik::Utils::GrovikEvents::SendBankFetchedEvent();
}

// Takes over the cached answer without raising the fetched event, which is sent only for a
// successful fetch.
void BankManager::GetBankCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
{
    m_responseObjectHandler = handler;
}

// The stored answer is left untouched, so balances keep coming from the last one received.
void BankManager::GetBankFail()
{
}

void BankManager::GetCurrenciesSuccess(const std::vector<std::shared_ptr<GrovikObjects::Currency>>& currencies)
{
    for (const auto& currency : currencies)
    {
        // Each entry is dereferenced unchecked, which relies on BankServer leaving nulls out of
        // the list. The event carries only the balance, read from whichever bank answer is stored
        // at this moment.
        Core::Events::CurrencyEvents::SendEventCurrencyUpdate(GetCurrencyBalance(currency->code.value_or(std::string())));
    }
}

void BankManager::GetCurrenciesFail()
{
}
