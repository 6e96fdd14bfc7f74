#pragma once

#include "core/MonoSingleton.h"
#include "meta/ProductServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GrovikObjects
{
class Player;
class Product;
class ProductCategory;
}

// The product catalogue defined on the backend, and soft-currency purchases. Its one-time
// set-up requests the catalogue (a cached answer first), again for a new player or a swapped
// account; every rebuild of the catalogue raises MarketEvents ProductsFetched.
//
// A purchase runs to its end inside the call: it checks the price against the bank, records
// the granted items and then the spend in the change log, reports "purchased_product" to
// analytics and answers the callback once. Products without a valid price, products that need
// a store receipt, and a purchase asked while another runs, answer ERROR and record nothing.
class ProductManager : public Core::MonoSingleton<ProductManager>, public GrovikServer::ProductServer::IDelegate
{
public:
    enum class PurchaseResult : int
    {
        NONE = 0,
        SUCCESS = 1,
        CANNOT_AFFORD = 3,
        ERROR = 4,
    };

    using ProductList = std::vector<std::shared_ptr<GrovikObjects::Product>>;
    using PurchaseCallback = std::function<void(const std::shared_ptr<GrovikObjects::Product>&, PurchaseResult)>;

    void GetServerProducts(int time);
    void HandleNewPlayer(std::shared_ptr<GrovikObjects::Player> player);
    void HandleSwappedAccount(std::shared_ptr<GrovikObjects::Player> player);
    void HandleInventoryFetched(bool fromCache);

    bool HasProducts() const { return !m_grovikProducts.empty(); }
    // The catalogue in reply order.
    const ProductList& GetProducts() const { return m_grovikProducts; }
    // The first product with that code; null for none. GetProduct and GetProductFromProductCode
    // take a product code too.
    std::shared_ptr<GrovikObjects::Product> GetGrovikProduct(const std::string& productCode) const;
    std::shared_ptr<GrovikObjects::Product> GetProduct(const std::string& productID) const;
    std::shared_ptr<GrovikObjects::Product> GetProductFromProductCode(const std::string& productCode) const;
    std::shared_ptr<GrovikObjects::Product> GetProductWithClientID(const std::string& clientID) const;
    // The products shown in the shop (and active, unless inactive ones are asked for), in order.
    ProductList GetAllShopProducts(bool includeInactive) const;
    // The same, of the category with that code; a product of an unknown category is left out.
    ProductList GetAllShopProducts(const std::string& category, bool includeInactive) const;

    // Nothing for no product.
    void BuySoftCurrencyProduct(const std::shared_ptr<GrovikObjects::Product>& product, PurchaseCallback callback);
    // As BuySoftCurrencyProduct, but a product that needs a store receipt answers ERROR.
    void BuyProduct(const std::shared_ptr<GrovikObjects::Product>& product, PurchaseCallback callback);
    // By product code; an unknown code answers ERROR (with no product).
    void BuyProduct(const std::string& productID, PurchaseCallback callback);
    bool IsPurchaseInProgress() const { return m_purchaseInProgress != nullptr; }

    // ProductServer::IDelegate: both answers rebuild the categories and the catalogue.
    void GetProductsCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) override;
    void GetProductsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) override;
    void GetProductsFail() override;

    void GetCategories(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void TryFetchProducts(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    static void SendSoftCurrencyPurchaseEvent(const std::string& productId, const std::string& currency, int32_t amount);

protected:
    void Init() override;

private:
    void BuySoftCurrencyProductInternal(const std::shared_ptr<GrovikObjects::Product>& product);
    void FinishedPurchaseRoutine(PurchaseResult result);
    // Answers a purchase refused before it started, without touching the running one.
    static void Refuse(const std::shared_ptr<GrovikObjects::Product>& product, const PurchaseCallback& callback,
                       const std::string& reason);

    std::unique_ptr<GrovikServer::ProductServer> m_productServer;
    ProductList m_grovikProducts;
    std::map<std::string, std::shared_ptr<GrovikObjects::ProductCategory>> m_productCategories;
    std::shared_ptr<GrovikObjects::Product> m_purchaseInProgress;
    PurchaseCallback m_finishedCallback;
};
