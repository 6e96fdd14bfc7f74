/*
 * Holds the catalogue built from server replies and runs one soft-currency purchase at a time. A
 * reply refills the categories, then the products, then raises the fetched event, so listeners
 * find both in step. A purchase stores its callback, marks its product as running, goes through
 * price, bank, grant and spend, and leaves through FinishedPurchaseRoutine on each path. The
 * running product and the stored callback are the state these steps share.
 */
#include "meta/ProductManager.h"

#include "ads/Dispatcher.h"
#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "core/events/InventoryEvents.h"
#include "core/events/MarketEvents.h"
#include "meta/BankManager.h"
#include "meta/InventoryItemManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ProductExtensions.h"
#include "meta/objects/Product.h"
#include "meta/objects/ProductCategory.h"
#include "platform/Log.h"

#include <utility>

using GrovikObjects::Product;

void ProductManager::Init()
{
    // Created before the first request and the subscriptions, because GetServerProducts
    // dereferences it and the player handlers call that too.
    m_productServer = std::make_unique<GrovikServer::ProductServer>(this);
    GetServerProducts(0);
    Grovik::Utils::GrovikEvents::NewPlayer.Subscribe(this, &ProductManager::HandleNewPlayer);
    Grovik::Utils::GrovikEvents::PlayerSwappedAccount.Subscribe(this, &ProductManager::HandleSwappedAccount);
    Core::Events::InventoryEvents::InventoryFetched.Subscribe(this, &ProductManager::HandleInventoryFetched);
}

void ProductManager::GetServerProducts(int time)
{
    m_productServer->GetProducts(time);
}

void ProductManager::HandleNewPlayer(std::shared_ptr<GrovikObjects::Player> player)
{
    (void)player;
    GetServerProducts(0);
}

void ProductManager::HandleSwappedAccount(std::shared_ptr<GrovikObjects::Player> player)
{
    (void)player;
    GetServerProducts(0);
}

void ProductManager::HandleInventoryFetched(bool fromCache)
{
    (void)fromCache;
}

// Catalogue

std::shared_ptr<Product> ProductManager::GetGrovikProduct(const std::string& productCode) const
{
    for (const auto& product : m_grovikProducts)
    {
        // The pointer needs no null test, since TryFetchProducts stores only products that exist.
        // With duplicate codes the earliest in the reply wins.
        if (product->code == productCode)
        {
            return product;
        }
    }
    return nullptr;
}

std::shared_ptr<Product> ProductManager::GetProduct(const std::string& productID) const
{
    return GetGrovikProduct(productID);
}

std::shared_ptr<Product> ProductManager::GetProductFromProductCode(const std::string& productCode) const
{
    return GetGrovikProduct(productCode);
}

std::shared_ptr<Product> ProductManager::GetProductWithClientID(const std::string& clientID) const
{
    for (const auto& product : m_grovikProducts)
    {
        if (product->clientID == clientID)
        {
            return product;
        }
    }
    return nullptr;
}

ProductManager::ProductList ProductManager::GetAllShopProducts(bool includeInactive) const
{
    ProductList list;
    for (const auto& product : m_grovikProducts)
    {
        if (product->showInShop && (includeInactive || product->active))
        {
            list.push_back(product);
        }
    }
    return list;
}

ProductManager::ProductList ProductManager::GetAllShopProducts(const std::string& category, bool includeInactive) const
{
    ProductList list;
    for (const auto& product : GetAllShopProducts(includeInactive))
    {
        // A product refers to its category by object id while callers pass the category's code, so
        // the map translates one into the other. A product without a category and one with an
        // unknown id both end up at end() and are left out.
        auto known = product->category ? m_productCategories.find(*product->category) : m_productCategories.end();
        if (known != m_productCategories.end() && known->second->code == category)
        {
            list.push_back(product);
        }
    }
    return list;
}

void ProductManager::GetProductsCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
{
    // Categories go first because TryFetchProducts raises the fetched event, and a listener
    // filtering the shop by category would otherwise see the old ones. A later live reply takes
    // the same path and replaces the cached catalogue as a whole.
    GetCategories(handler);
    TryFetchProducts(handler);
}

void ProductManager::GetProductsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
{
    GetCategories(handler);
    TryFetchProducts(handler);
}

void ProductManager::GetProductsFail()
{
}

void ProductManager::GetCategories(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
{
    // Cleared before the handler is tested, so a null handler leaves no categories, just as
    // TryFetchProducts then leaves no products.
    m_productCategories.clear();
    if (!handler)
    {
        return;
    }
    for (const auto& category : handler->GetHelperObjects<GrovikObjects::ProductCategory>())
    {
        if (category && category->objectID)
        {
            // emplace keeps the first category when two share an object id.
            m_productCategories.emplace(*category->objectID, category);
        }
    }
}

void ProductManager::TryFetchProducts(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
{
    m_grovikProducts.clear();
    if (handler)
    {
        for (int i = 0; i < handler->GetNumHits(); ++i)
        {
            // Hits that yield no product are dropped here, which keeps the list free of null
            // pointers for the lookups and shop filters.
            if (auto product = handler->GetHitFromIndex<Product>(i))
            {
                m_grovikProducts.push_back(std::move(product));
            }
        }
    }
    // Raised even when the rebuilt list is empty, so listeners must not take it as proof that
    // products exist.
    Core::Events::MarketEvents::SendProductsFetchedEvent();
}

// Purchases

void ProductManager::BuySoftCurrencyProduct(const std::shared_ptr<Product>& product, PurchaseCallback callback)
{
    if (!product)
    {
        return;
    }
    if (m_purchaseInProgress)
    {
        // Answers through the caller's own callback; m_finishedCallback belongs to the running
        // purchase and must not be overwritten.
        Refuse(product, callback, "another purchase is running");
        return;
    }
    // Stored only after the refusals above, and before the internal call, which may finish and
    // answer before it returns.
    m_finishedCallback = std::move(callback);
    BuySoftCurrencyProductInternal(product);
}

void ProductManager::BuyProduct(const std::shared_ptr<Product>& product, PurchaseCallback callback)
{
    if (!product)
    {
        return;
    }
    if (m_purchaseInProgress)
    {
        Refuse(product, callback, "another purchase is running");
        return;
    }
    if (product->requiresStoreReceipt)
    {
        Refuse(product, callback, "it is sold for a store receipt only");
        return;
    }
    m_finishedCallback = std::move(callback);
    BuySoftCurrencyProductInternal(product);
}

void ProductManager::BuyProduct(const std::string& productID, PurchaseCallback callback)
{
    std::shared_ptr<Product> product = GetGrovikProduct(productID);
    if (!product)
    {
        // Answered here rather than through Refuse, which reads the product's code and so needs a
        // product.
        Platform::Log::Warning("Purchase of '" + productID + "' refused: no such product");
        if (callback)
        {
            callback(nullptr, PurchaseResult::ERROR);
        }
        return;
    }
    BuyProduct(product, std::move(callback));
}

void ProductManager::Refuse(const std::shared_ptr<Product>& product, const PurchaseCallback& callback,
                            const std::string& reason)
{
    Platform::Log::Warning("Purchase of '" + product->code.value_or(std::string()) + "' refused: " + reason);
    if (callback)
    {
        callback(product, PurchaseResult::ERROR);
    }
}

void ProductManager::BuySoftCurrencyProductInternal(const std::shared_ptr<Product>& product)
{
    // Marked first, so every answer names the product, and a purchase asked from inside this
    // one (a listener of the balance change) is refused.
    m_purchaseInProgress = product;
    // Both values come from the first cost; further costs of the product play no part in the
    // purchase.
    const int32_t cost = ProductExtensions::GetCost(*product);
    const std::string currency = ProductExtensions::GetCostCurrency(*product);
    // A cost of 0 passes this test, but a free product still needs a currency code.
    if (cost < 0 || currency.empty())
    {
        Platform::Log::Warning("Purchase of '" + product->code.value_or(std::string()) +
                               "' refused: it has no valid price");
        FinishedPurchaseRoutine(PurchaseResult::ERROR);
        return;
    }
    BankManager* bank = BankManager::Instance();
    if (bank == nullptr || !bank->CanAffordProduct(product))
    {
        FinishedPurchaseRoutine(PurchaseResult::CANNOT_AFFORD);
        return;
    }
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    MutationHistoryManager* log = MutationHistoryManager::Instance();
    // The order of the tests matters: the grant runs last, so nothing is granted when either
    // manager is missing.
    if (inventory == nullptr || log == nullptr || !inventory->PurchaseInventoryItemsFromProduct(product))
    {
        FinishedPurchaseRoutine(PurchaseResult::ERROR);
        return;
    }
    // A free product grants without a spend.
    if (cost > 0 && !log->DoBankTransaction(currency, -cost))
    {
        // Reached only for a priced product. DoBankTransaction also answers false for amount 0, so
        // without the test on cost a free product would end here as an error.
        FinishedPurchaseRoutine(PurchaseResult::ERROR);
        return;
    }
    // Sent once the records are made and before the callback runs. The amount is the positive
    // price, whereas the log took it negated: a price of 50 is logged as -50 and reported as 50.
    SendSoftCurrencyPurchaseEvent(product->objectID.value_or(std::string()), currency, cost);
    FinishedPurchaseRoutine(PurchaseResult::SUCCESS);
}

void ProductManager::FinishedPurchaseRoutine(PurchaseResult result)
{
    // The mark is cleared before the callback runs, so the callback may start the next purchase
    // without being refused. The local pointer keeps the product for the answer.
    std::shared_ptr<Product> product = std::exchange(m_purchaseInProgress, nullptr);
    if (result == PurchaseResult::NONE)
    {
        return;
    }
    // Moved out before the call, so a purchase started inside the callback can store its own
    // without this one clearing it afterwards. An empty callback is skipped.
    if (PurchaseCallback callback = std::exchange(m_finishedCallback, nullptr))
    {
        callback(product, result);
    }
}

void ProductManager::SendSoftCurrencyPurchaseEvent(const std::string& productId, const std::string& currency,
                                                   int32_t amount)
{
    Core::Analytics::Dispatcher::SendEvent("purchased_product",
                                           {Core::Analytics::Dispatcher::Param("product_id", JsonValue(productId)),
                                            Core::Analytics::Dispatcher::Param("currency_type", JsonValue(currency)),
                                            Core::Analytics::Dispatcher::Param("amount", JsonValue(amount))});
}
