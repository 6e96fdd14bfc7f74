/*
 * Checks the rules of the bank, inventory and product managers in one process, with answers built
 * by hand instead of replies from a backend. A test wipes the stored state, gives a manager a
 * document, records changes in the log and compares what the manager then reports. The managers do
 * not store the sum of the two: they combine the last answer with the pending changes when asked.
 * The wipe also drops the singletons, so manager pointers have to be fetched again after it.
 */
#include "meta/EconomyFixture.h"

#include "ads/Dispatcher.h"
#include "backend/GrovikEvents.h"
#include "core/events/CurrencyEvents.h"
#include "core/events/MarketEvents.h"
#include "meta/BankManager.h"
#include "meta/BankServer.h"
#include "meta/Currencies.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryServer.h"
#include "meta/ProductManager.h"
#include "meta/objects/InventoryGroup.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"
#include "meta/objects/Product.h"

#include <optional>
#include <string>
#include <vector>

using Core::Analytics::Dispatcher;
using Core::Events::CurrencyEvents;
using GrovikObjects::InventoryItem;
using GrovikObjects::Product;
using Result = ProductManager::PurchaseResult;

namespace
{

// No player: every request is answered from the cache only, and the tests hand the managers
// their answers.
class EconomyManagersTest : public EconomyFixture
{
protected:
    // A first start on an empty data folder.
    void Fresh()
    {
        // The singletons go first, so no balance or pending change survives in memory while the
        // stored data is deleted. Pointers and references to managers taken before this call are
        // no longer valid.
        Platform::Engine::Get().Reset();
        Platform::HttpClient::Shared().WaitAll(std::chrono::seconds(5));
        Platform::Preferences::Shared().DeleteAll();
        // The deletion is written to disk too; otherwise a later read of the file could bring old
        // changes back.
        Platform::Preferences::Shared().Save();
        // Removing a file that does not exist is no error, so this also works when no cache was
        // ever written.
        std::filesystem::remove(m_folder->Path() / "grovik_cache.dat.gz1");
        std::filesystem::remove(m_folder->Path() / "grovik_cache.dat.gz2");
    }

    // Positive amounts are grants and negative ones are spends. For 0 nothing is recorded, so the
    // next change still gets the first index.
    void PendingCoins(int32_t amount)
    {
        if (amount != 0)
        {
            ASSERT_TRUE(Log()->DoBankTransaction(Currencies::CURRENCY_COINS, amount));
        }
    }

    // The bank's answer with a coin balance (none: no bank at all).
    void ServerCoins(std::optional<int32_t> coins)
    {
        // Without a value the manager is left with no bank at all, which is not the same as a bank
        // holding 0 coins, though both read as 0.
        if (coins)
        {
            // Handed straight to the manager's success handler, so no request is made and the bank
            // counts as soon as this returns.
            BankManager::Instance()->GetBankSuccess(
                View({Document("bank", "bank-7", R"("balances": {"coin": )" + std::to_string(*coins) + "}")}));
        }
    }

    // Takes the inside of the balances object as JSON text, so a test can list several codes,
    // leave one out or give a negative count.
    void ServerItems(const std::string& balances)
    {
        InventoryItemManager::Instance()->InventorySuccess(
            View({Document("base_inventory", "inventory-7", R"("balances": {)" + balances + "}")}));
    }

    // Carries a code and nothing else. That is enough for ownership and quantity, which are looked
    // up by code, so these tests need no catalogue.
    static std::shared_ptr<InventoryItem> Item(const std::string& code)
    {
        auto item = Grovik::MakeServerObject<InventoryItem>();
        item->code = code;
        return item;
    }

    // Every product made here has the same object id; tests tell them apart by pointer or by code.
    std::shared_ptr<Product> MakeProduct(const std::string& members)
    {
        auto product = Grovik::MakeServerObject<Product>();
        product->ParseResponse(Document("product", "product-1", members), true);
        return product;
    }

    // A product costing `cost` coins (members give the costs) that grants one "ball_red".
    std::shared_ptr<Product> BallProduct(const std::string& costs)
    {
        // The costs text must be empty or end with a comma, as the side effects follow it
        // directly.
        return MakeProduct(R"("code": "p_red", )" + costs +
                           R"("side_effects": [{"quantity": 1, "related_object_type": "inventory_item",
                                                 "related_code": "ball_red"}])");
    }
};

// Keeps each answer of a purchase in order, so a test can check both how many there were and what
// they said.
struct PurchaseLog
{
    std::vector<std::pair<std::shared_ptr<Product>, Result>> answers;
    ProductManager::PurchaseCallback Callback()
    {
        // The callback holds a pointer to this log, so the log must stay in place and outlive
        // every purchase it is passed to.
        return [this](const std::shared_ptr<Product>& product, Result result) { answers.emplace_back(product, result); };
    }
};

} // namespace

TEST_F(EconomyManagersTest, ABalanceIsTheServerBalancePlusPendingChangesNeverBelowZero)
{
    struct Case
    {
        const char* name;
        std::optional<int32_t> server;
        int32_t pending;
        int32_t balance;
    };
    // With a bank, 20 - 8 gives 12, while 5 - 8 gives -3 and is shown as 0. Without a bank the
    // server's part is 0, so a pending 30 reads as 30 and a pending -5 as 0.
    const std::vector<Case> cases = {
        {"no bank, grants", std::nullopt, 30, 30}, {"no bank, spends", std::nullopt, -5, 0},
        {"bank and spends", 20, -8, 12},           {"spends past the bank", 5, -8, 0},
        {"bank only", 7, 0, 7},
    };
    for (const Case& c : cases)
    {
        // Each case starts from nothing, or the pending changes of the case before would be added
        // to this one.
        Fresh();
        ServerCoins(c.server);
        PendingCoins(c.pending);
        EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("coin"), c.balance) << c.name;
    }
    // A currency the bank does not list reads as its pending sum, limited at 0.
    ASSERT_TRUE(Log()->DoBankTransaction("gem", 4));
    // The bank left by the last case lists coin alone. Its 7 coins do not leak into gem, because
    // changes are summed per currency code.
    EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("gem"), 4);
    ASSERT_TRUE(Log()->DoBankTransaction("star", -4));
    // With nothing on the server and -4 pending, the sum is below zero and is reported as 0.
    EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("star"), 0);
}

TEST_F(EconomyManagersTest, AffordingComparesTheFirstCostWithServerAndPending)
{
    struct Case
    {
        const char* name;
        std::optional<int32_t> server;
        int32_t pending;
        bool affordable;
    };
    // The price is 10, so the cases sit on either side of the limit: 4 + 6 reaches it exactly and
    // is enough, 4 + 5 falls one short. Without a bank, the pending coins alone can pay.
    const std::vector<Case> cases = {
        {"4 and +6", 4, 6, true},   {"4 and +5", 4, 5, false},          {"no bank, +10", std::nullopt, 10, true},
        {"no bank, +9", std::nullopt, 9, false}, {"bank without coin", std::nullopt, 0, false},
    };
    for (const Case& c : cases)
    {
        Fresh();
        ServerCoins(c.server);
        PendingCoins(c.pending);
        // The cost names its currency by code and gives no object type; the code is enough to find
        // the balance.
        EXPECT_EQ(BankManager::Instance()->CanAffordProduct(BallProduct(R"("costs": [{"value": 10, "related_code": "coin"}], )")),
                  c.affordable)
            << c.name;
    }
    // Not limited at 0: pending spends count against the server balance.
    Fresh();
    ServerCoins(4);
    PendingCoins(-8);
    EXPECT_TRUE(BankManager::Instance()->CanAffordProduct(BallProduct(R"("costs": [{"value": -4, "related_code": "coin"}], )")));
    // A null product is answered with false, so callers need not check for it first.
    EXPECT_FALSE(BankManager::Instance()->CanAffordProduct(nullptr));
}

TEST_F(EconomyManagersTest, ACurrenciesAnswerRaisesOneUpdatePerCurrencyInOrder)
{
    Fresh();
    ServerCoins(25);
    PendingCoins(-5);
    // Recorded before the listener is added, since a change to the bank raises an update of its
    // own and would be counted with those of the answer.
    ASSERT_TRUE(Log()->DoBankTransaction("gem", 3));
    std::vector<int> updates;
    auto id = CurrencyEvents::CurrencyUpdated.Subscribe([&](int balance) { updates.push_back(balance); });
    GrovikServer::BankServer server(BankManager::Instance());
    // The bank among the hits must neither raise an update nor replace the known bank. If its 1
    // coin were taken over, the first update would be 0 and not 20.
    server.CurrenciesSuccessCallback(View({Document("currency", "cur-coin", R"("code": "coin")"),
                                           Document("bank", "bank-x", R"("balances": {"coin": 1}})"),
                                           Document("currency", "cur-gem", R"("code": "gem")"),
                                           Document("currency", "cur-star", R"("code": "star")")}));
    CurrencyEvents::CurrencyUpdated.Unsubscribe(id);
    // In the order of the documents: coin 25 - 5 = 20, gem with 3 pending and no server balance,
    // star with neither. A currency at 0 raises its update as well.
    EXPECT_EQ(updates, (std::vector<int>{20, 3, 0})) << "three currencies, the bank left out";

    // A change to the bank raises the update with the new balance.
    id = CurrencyEvents::CurrencyUpdated.Subscribe([&](int balance) { updates.push_back(balance); });
    // 20 coins become 30, and the update carries the new balance, not the amount of the change.
    ASSERT_TRUE(Log()->DoBankTransaction("coin", 10));
    // A change to the inventory must not raise a currency update, so the list still ends with 30.
    ASSERT_TRUE(Log()->DoInventoryTransaction("ball_red", 1));
    CurrencyEvents::CurrencyUpdated.Unsubscribe(id);
    EXPECT_EQ(updates, (std::vector<int>{20, 3, 0, 30}));
}

TEST_F(EconomyManagersTest, OwnershipAndQuantityCombineTheInventoryWithPendingChanges)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> balances;
        int32_t pending;
        bool owned;
        int32_t quantity;
    };
    // The item is owned if the server's count is above 0, or if that count plus the pending
    // changes is. A held ball with its removal pending is thus still owned although its quantity
    // is 1 - 1 = 0. From -1, one grant only reaches 0 and is not owned; two reach 1 and are.
    // Unlike a currency balance, the quantity may go below zero.
    const std::vector<Case> cases = {
        {"held, removal pending", R"("ball_red": 1)", -1, true, 0},
        {"none held, removal pending", R"("ball_red": 0)", -1, false, -1},
        {"none held", R"("ball_red": 0)", 0, false, 0},
        {"absent, granted offline", R"("ball_blue": 1)", 1, true, 1},
        {"no inventory, granted offline", std::nullopt, 1, true, 1},
        {"held and granted", R"("ball_red": 2)", 3, true, 5},
        {"negative on the server, granted", R"("ball_red": -1)", 1, false, 0},
        {"negative on the server, granted twice", R"("ball_red": -1)", 2, true, 1},
    };
    for (const Case& c : cases)
    {
        Fresh();
        if (c.balances)
        {
            ServerItems(*c.balances);
        }
        if (c.pending != 0)
        {
            // Recorded one by one, so a pending 3 is three separate changes. "Held and granted"
            // therefore also checks that they are added up: 2 + 1 + 1 + 1 = 5.
            for (int32_t step = 0; step < std::abs(c.pending); ++step)
            {
                ASSERT_TRUE(Log()->DoInventoryTransaction("ball_red", c.pending > 0 ? 1 : -1));
            }
        }
        InventoryItemManager* inventory = InventoryItemManager::Instance();
        // Tells whether an inventory has been received. Pending grants do not count, so it can be
        // false while an item is owned.
        EXPECT_EQ(inventory->HasInventory(), c.balances.has_value()) << c.name;
        EXPECT_EQ(inventory->GetPlayerOwnsInventoryItem(Item("ball_red")), c.owned) << c.name;
        EXPECT_EQ(inventory->GetPlayerInventoryQuantityOfInventoryItem(Item("ball_red")), c.quantity) << c.name;
    }
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    // A null item is simply not owned, which covers a failed catalogue lookup.
    EXPECT_FALSE(inventory->GetPlayerOwnsInventoryItem(nullptr));

    // A product is bought when every item it grants is owned.
    Fresh();
    ServerItems(R"("ball_red": 1)");
    auto twoItems = MakeProduct(R"("side_effects": [{"quantity": 1, "related_code": "ball_red"},
                                                    {"quantity": 1, "related_code": "ball_blue"}])");
    // Fetched again, because the pointer from before belongs to the run that Fresh ended.
    inventory = InventoryItemManager::Instance();
    // One of the two granted items is held, which is not enough.
    EXPECT_FALSE(inventory->HasPurchasedProduct(twoItems));
    ASSERT_TRUE(Log()->DoInventoryTransaction("ball_blue", 1));
    // A pending grant counts as much as a held item, so the product is bought before any upload.
    EXPECT_TRUE(inventory->HasPurchasedProduct(twoItems));
    // A product that grants nothing is never taken as bought, although no item of it is lacking.
    EXPECT_FALSE(inventory->HasPurchasedProduct(MakeProduct(R"("code": "nothing")")));
    EXPECT_FALSE(inventory->HasPurchasedProduct(nullptr));
}

TEST_F(EconomyManagersTest, TheCatalogueKeepsTheFirstOfDuplicatesAndLooksItemsUp)
{
    Fresh();
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    // An unset list means no answer has come yet, and the lookups below must still work then,
    // giving an empty list or null.
    EXPECT_FALSE(inventory->GetInventoryItems().has_value()) << "no catalogue before its answer";
    EXPECT_TRUE(inventory->GetInventoryItemsByCategory("balls").empty());
    EXPECT_EQ(inventory->GetInventoryItem("ball_red"), nullptr);

    int fetched = 0;
    auto id = Grovik::Utils::GrovikEvents::InventoryItemsFetched.Subscribe([&] { ++fetched; });
    GrovikServer::InventoryServer server(inventory);
    auto item = [](const std::string& id, const std::string& code, const std::string& client, const std::string& category,
                   const std::string& rarity)
    {
        return Document("inventory_item", id,
                        R"("code": ")" + code + R"(", "client_id": ")" + client + R"(", "item_category_id": ")" +
                            category + R"(", "item_rarity_id": ")" + rarity + R"(")");
    };
    // Every kind of clash appears once: i1 and i3 share an item code, i1 and i4 a client id, two
    // categories the code "balls" and two rarities the code "rare". In addition, i4 names a rarity
    // that has no document.
    server.InventoryItemsSuccessCallback(View(
        {item("i1", "ball_red", "Red", "cat-balls", "rar-1"), item("i2", "ball_blue", "Blue", "cat-balls", "rar-2"),
         item("i3", "ball_red", "RedAgain", "cat-hats", "rar-2"), item("i4", "hat_top", "Red", "cat-hats", "rar-9"),
         Document("currency", "cur-coin", R"("code": "coin")")},
        {Document("inventory_item_category", "cat-balls", R"("code": "balls")"),
         Document("inventory_item_category", "cat-balls-2", R"("code": "balls")"),
         Document("inventory_item_category", "cat-hats", R"("code": "hats")"),
         Document("inventory_group", "grp-1", R"("code": "skins")"),
         Document("item_rarity", "rar-1", R"("code": "rare", "weight": 25.0)"),
         Document("item_rarity", "rar-2", R"("code": "rare", "weight": 5.0)")}));
    Grovik::Utils::GrovikEvents::InventoryItemsFetched.Unsubscribe(id);
    EXPECT_EQ(fetched, 1);

    ASSERT_TRUE(inventory->GetInventoryItems().has_value());
    // Duplicates stay in the full list; only the lookup by code settles on one of them.
    EXPECT_EQ(inventory->GetInventoryItems()->size(), 4u) << "the currency hit is no item";
    EXPECT_EQ(inventory->GetInventoryItem("ball_red")->objectID, Grovik::ServerString("i1"));
    EXPECT_TRUE(Warned("a second item code 'ball_red'"));
    EXPECT_TRUE(Warned("a second category code 'balls'"));
    // Client ids follow the same rule as codes: i1 comes before i4, so it is the one found.
    EXPECT_EQ(inventory->GetInventoryItemWithClientID("Red")->objectID, Grovik::ServerString("i1"));
    auto ids = [](const InventoryItemManager::ItemList& items)
    {
        std::vector<std::string> list;
        for (const auto& entry : items)
        {
            list.push_back(entry->objectID.value_or(""));
        }
        return list;
    };
    // The code leads to the category and its id to the items. i3 is not here although it shares
    // its code with i1, because its own category is cat-hats.
    EXPECT_EQ(ids(inventory->GetInventoryItemsByCategory("balls")), (std::vector<std::string>{"i1", "i2"}));
    EXPECT_EQ(ids(inventory->GetInventoryItemsByCategory("shoes")), std::vector<std::string>{});
    // Rarity codes work the other way round from items and categories: "rare" now means rar-2, so
    // i2 and i3 are listed and i1, which has rar-1, is not.
    EXPECT_EQ(ids(inventory->GetInventoryItemsByRarity("rare")), (std::vector<std::string>{"i2", "i3"}))
        << "the later rarity of a code counts";
    EXPECT_EQ(inventory->GetCategoryCode("cat-hats"), "hats");
    // An unknown category id gives an empty code and no error.
    EXPECT_EQ(inventory->GetCategoryCode("cat-none"), "");
    EXPECT_EQ(inventory->GetInventoryItemGroupWithGroupID("grp-1")->code, Grovik::ServerString("skins"));
    // Looked up by id, each rarity is still found with its own weight, although both have the same
    // code.
    EXPECT_EQ(inventory->GetInventoryItemRarietyWithID("rar-2")->weight, 5.0f);
    // "Red" leads to i1 and from there to rar-1, even though the code "rare" on its own would give
    // rar-2.
    EXPECT_EQ(inventory->GetInventoryItemRarietyWithClientID("Red")->objectID, Grovik::ServerString("rar-1"));
    EXPECT_EQ(inventory->GetInventoryItemRarietyWithClientID("Nobody"), nullptr);
    // Both rarities are counted, so this list is not reduced to one per code.
    EXPECT_EQ(inventory->GetItemRarities().size(), 2u);
}

TEST_F(EconomyManagersTest, ShopListingsFollowTheFlagsAndTheCategories)
{
    Fresh();
    ProductManager* products = ProductManager::Instance();
    int fetched = 0;
    auto id = Core::Events::MarketEvents::ProductsFetched.Subscribe([&] { ++fetched; });
    auto product = [](const std::string& id, const std::string& members)
    { return Document("product", id, R"("code": ")" + id + R"(", "client_id": "client-)" + id + "\", " + members); };
    // The four products vary one property at a time: B is inactive, C is kept out of the shop, and
    // D names a category without a document. The currency must be left out of the product list.
    const auto view =
        View({product("A", R"("show_in_shop": true, "active": true, "category_id": "pcat-balls")"),
              product("B", R"("show_in_shop": true, "active": false, "category_id": "pcat-balls")"),
              product("C", R"("show_in_shop": false, "active": true, "category_id": "pcat-balls")"),
              product("D", R"("show_in_shop": true, "active": true, "category_id": "pcat-unknown")"),
              Document("currency", "cur-coin", R"("code": "coin")")},
             {Document("product_category", "pcat-balls", R"("code": "balls")")});
    // The same view is given twice. The second answer has to replace the first, or the lists below
    // would hold each product twice.
    products->GetProductsCacheSuccess(view);
    products->GetProductsSuccess(view);
    Core::Events::MarketEvents::ProductsFetched.Unsubscribe(id);
    EXPECT_EQ(fetched, 2) << "cached and fresh answers both rebuild the catalogue";

    auto codes = [](const ProductManager::ProductList& list)
    {
        std::vector<std::string> result;
        for (const auto& entry : list)
        {
            result.push_back(entry->code.value_or(""));
        }
        return result;
    };
    // The full list ignores the flags and keeps the order of the documents.
    EXPECT_EQ(codes(products->GetProducts()), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(codes(products->GetAllShopProducts(false)), (std::vector<std::string>{"A", "D"}));
    // The argument adds inactive products, hence B. It does not bring in C, which is not shown in
    // the shop whatever the argument.
    EXPECT_EQ(codes(products->GetAllShopProducts(true)), (std::vector<std::string>{"A", "B", "D"}));
    // D is active and shown, but its category has no known code, so it is missing here while the
    // list without a category contains it.
    EXPECT_EQ(codes(products->GetAllShopProducts("balls", false)), (std::vector<std::string>{"A"}));
    EXPECT_EQ(codes(products->GetAllShopProducts("balls", true)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(products->GetGrovikProduct("Z"), nullptr);
    // Looking a product up by code ignores the shop flags, so C is found although no shop list
    // shows it.
    EXPECT_EQ(products->GetProduct("C")->code, Grovik::ServerString("C"));
    EXPECT_EQ(products->GetProductWithClientID("client-B")->code, Grovik::ServerString("B"));
    EXPECT_TRUE(products->HasProducts());

    // An item names the product that sells it through its purchase rules.
    auto item = Grovik::MakeServerObject<InventoryItem>();
    item->ParseResponse(Document("inventory_item", "i1",
                                 R"("code": "ball_red", "purchase_rules": [{"product_code": "C"},
                                                                           {"product_code": "A"}])"),
                        true);
    // The item's rules name C first and then A. With true, C is passed over because it is not
    // shown in the shop; with false, the first rule decides.
    EXPECT_EQ(InventoryItemManager::Instance()->GetProductFromInventoryItem(item, true)->code, Grovik::ServerString("A"));
    EXPECT_EQ(InventoryItemManager::Instance()->GetProductFromInventoryItem(item, false)->code, Grovik::ServerString("C"));
}

TEST_F(EconomyManagersTest, APurchaseGrantsThenSpendsOrRecordsNothing)
{
    struct Case
    {
        const char* name;
        std::string costs;
        int32_t coins;
        Result result;
        // The change log after the purchase (the coins granted before it first).
        std::vector<std::string> records;
        int32_t balance;
        int32_t reportedAmount;
    };
    const std::string fifty = R"("costs": [{"value": 50, "related_object_type": "currency", "related_code": "coin"}], )";
    const std::vector<Case> cases = {
        {"affordable", fifty, 60, Result::SUCCESS, {"1 coin 60 none", "2 ball_red 1 <none>", "3 coin -50 none"}, 10, 50},
        {"too dear", fifty, 40, Result::CANNOT_AFFORD, {"1 coin 40 none"}, 40, 0},
        {"no costs", "", 60, Result::ERROR, {"1 coin 60 none"}, 60, 0},
        {"empty costs", R"("costs": [], )", 60, Result::ERROR, {"1 coin 60 none"}, 60, 0},
        {"negative cost", R"("costs": [{"value": -5, "related_code": "coin"}], )", 60, Result::ERROR,
         {"1 coin 60 none"}, 60, 0},
        {"no currency", R"("costs": [{"value": 5}], )", 60, Result::ERROR, {"1 coin 60 none"}, 60, 0},
        {"free", R"("costs": [{"value": 0, "related_code": "coin"}], )", 0, Result::SUCCESS, {"1 ball_red 1 <none>"}, 0,
         0},
    };
    for (const Case& c : cases)
    {
        Fresh();
        // The coins are a pending change and not a bank balance, so the price check here rests on
        // the change log alone.
        PendingCoins(c.coins);
        // Otherwise purchase events from earlier cases could be counted for this one.
        Dispatcher::ClearSentEvents();
        const auto product = BallProduct(c.costs);
        PurchaseLog purchases;
        ProductManager::Instance()->BuySoftCurrencyProduct(product, purchases.Callback());
        // The answer has come by the time the call returns, and there is exactly one, whether the
        // purchase worked or not.
        ASSERT_EQ(purchases.answers.size(), 1u) << c.name;
        EXPECT_EQ(purchases.answers[0].first, product) << c.name;
        EXPECT_EQ(purchases.answers[0].second, c.result) << c.name;
        // Must be cleared after a refusal too, since a purchase that still counts as running would
        // make the next one fail.
        EXPECT_FALSE(ProductManager::Instance()->IsPurchaseInProgress());
        EXPECT_EQ(Pending(), c.records) << c.name;
        EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("coin"), c.balance) << c.name;
        const bool bought = c.result == Result::SUCCESS;
        EXPECT_EQ(InventoryItemManager::Instance()->GetPlayerOwnsInventoryItem(Item("ball_red")), bought) << c.name;
        size_t reported = 0;
        for (const auto& event : Dispatcher::GetSentEvents())
        {
            // Other events may be sent during a purchase, so this one is picked out by its name.
            if (event.name == "purchased_product")
            {
                ++reported;
                ASSERT_TRUE(event.params);
                EXPECT_EQ(event.params->Get("product_id").AsString(), "product_1") << "the dispatcher writes \"-\" as \"_\"";
                EXPECT_EQ(event.params->Get("currency_type").AsString(), "coin");
                // The default of -1 keeps an absent amount apart from the 0 reported for the free
                // product. The amount is the price, so it is positive although the change log
                // holds -50.
                EXPECT_EQ(event.params->Get("amount").AsInt(-1), c.reportedAmount) << c.name;
            }
        }
        // Refused purchases must send no event.
        EXPECT_EQ(reported, bought ? 1u : 0u) << c.name;
    }
}

TEST_F(EconomyManagersTest, RefusedPurchasesAnswerOnceAndLeaveTheRunningOneAlone)
{
    Fresh();
    PendingCoins(100);
    ProductManager* products = ProductManager::Instance();
    const std::string costs = R"("costs": [{"value": 10, "related_code": "coin"}], )";

    // Sold for a store receipt only.
    auto receipt = MakeProduct(R"("code": "p_store", "requires_store_receipt": true, )" + costs +
                               R"("side_effects": [{"quantity": 1, "related_code": "ball_red"}])");
    PurchaseLog store;
    // The 100 coins would cover the price of 10, so the refusal comes from the receipt flag and
    // not from the balance.
    products->BuyProduct(receipt, store.Callback());
    ASSERT_EQ(store.answers.size(), 1u);
    EXPECT_EQ(store.answers[0].second, Result::ERROR);
    PurchaseLog unknown;
    products->BuyProduct(std::string("p_none"), unknown.Callback());
    ASSERT_EQ(unknown.answers.size(), 1u);
    // The code leads to no product, so the answer carries a null one and the callback must be
    // ready for that.
    EXPECT_EQ(unknown.answers[0], std::make_pair(std::shared_ptr<Product>(), Result::ERROR));
    // Unlike an unknown code, a null product is dropped without calling back, so a caller waiting
    // for an answer would not get one.
    products->BuyProduct(std::shared_ptr<Product>(), store.Callback());
    EXPECT_EQ(store.answers.size(), 1u) << "no product, no answer";
    EXPECT_EQ(Pending().size(), 1u) << "nothing recorded";

    // A purchase asked while one runs (from a listener of its spend) is refused at once.
    auto first = BallProduct(costs);
    // Grants another item than the first product, so a trace of it in the change log could not be
    // mistaken for the first purchase.
    auto second = MakeProduct(R"("code": "p_blue", )" + costs + R"("side_effects": [{"quantity": 1, "related_code": "ball_blue"}])");
    PurchaseLog outer;
    PurchaseLog inner;
    // Added after the 100 coins were granted, so the first update it hears is the spend of the
    // outer purchase. The inner purchase is refused and spends nothing, which is why it raises no
    // further update and does not call itself again.
    auto id = CurrencyEvents::CurrencyUpdated.Subscribe([&](int) { products->BuySoftCurrencyProduct(second, inner.Callback()); });
    products->BuySoftCurrencyProduct(first, outer.Callback());
    CurrencyEvents::CurrencyUpdated.Unsubscribe(id);
    // One spend raises one update, so the inner purchase was tried once.
    ASSERT_EQ(inner.answers.size(), 1u);
    EXPECT_EQ(inner.answers[0], std::make_pair(second, Result::ERROR));
    ASSERT_EQ(outer.answers.size(), 1u);
    EXPECT_EQ(outer.answers[0], std::make_pair(first, Result::SUCCESS));
    // The refused purchase adds no grant and no spend, and the outer one still completes with both
    // of its records.
    EXPECT_EQ(Pending(), (std::vector<std::string>{"1 coin 100 none", "2 ball_red 1 <none>", "3 coin -10 none"}));
}
