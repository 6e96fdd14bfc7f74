/*
 * Runs the economy managers against a loopback backend through first start, restart, frozen
 * client, new registration and purchase. Listeners are in place before any manager exists, so
 * answers given while one is being created are counted too. What a test checks between a start and
 * its first pump comes from packaged or cached documents; the backend's replies count once the
 * engine is pumped. A balance is the last known bank plus the changes still pending, and the
 * amounts are chosen so that counting a change twice would show.
 */
#include "meta/EconomyFixture.h"

#include "backend/GrovikEvents.h"
#include "backend/PlayerHandler.h"
#include "core/events/CurrencyEvents.h"
#include "core/events/InventoryEvents.h"
#include "core/events/MarketEvents.h"
#include "game/ContentDocuments.h"
#include "game/ZorblitServer.h"
#include "meta/BankManager.h"
#include "meta/InventoryItemManager.h"
#include "meta/ProductManager.h"
#include "meta/objects/Bank.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"
#include "meta/objects/Product.h"
#include "platform/Assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Core::Events::CurrencyEvents;
using Core::Events::InventoryEvents;
using Core::Events::MarketEvents;
using Grovik::Utils::GrovikEvents;
using Result = ProductManager::PurchaseResult;

namespace
{

// Nothing listens here: a request that did go out would fail.
constexpr const char* UNREACHABLE = "https://127.0.0.1:9/";

// A skin and the product selling it, added to the packaged ones.
constexpr const char* SKIN_DOCUMENTS = R"([
  {"object_id": "item_ball_red", "object_type": "inventory_item", "created_on": 1798329600000,
   "updated_on": 1798329600000, "deleted_on": 0, "name": "Red", "client_id": "Red", "code": "ball_red",
   "item_category_id": "inventory_category_balls", "inventory_group_id": "inventory_group_ball_skins",
   "item_rarity_id": "item_rarity_rare", "consumable": false, "max_quantity": 1},
  {"object_id": "product_ball_red", "object_type": "product", "created_on": 1798329600000,
   "updated_on": 1798329600000, "deleted_on": 0, "client_id": "Red", "code": "p_ball_red", "name": "Red",
   "requires_store_receipt": false, "consumable": false, "active": true, "show_in_shop": true, "order": 1,
   "category_id": "product_category_balls",
   "costs": [{"value": 50, "related_object_type": "currency", "related_code": "coin"}],
   "side_effects": [{"quantity": 1, "related_object_type": "inventory_item", "related_code": "ball_red"}]}
])";

// What the managers hear.
struct Heard
{
    std::vector<int> currencies;
    // True for an inventory answered from the cache, false for a fresh reply; the order of the
    // entries shows which came first.
    std::vector<bool> inventories;
    int banks = 0;
    int catalogues = 0;
    int products = 0;
};

class EconomyBackendTest : public EconomyFixture
{
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        // The asset root is shared by the whole process, so the old one is kept here and put back
        // in TearDown; otherwise later tests would read this test's snapshot.
        m_previousAssets = Platform::Assets::Root();
        // Subscribed before a manager exists, because the packaged or cached answers are raised
        // while StartEconomy runs and would be missed later.
        m_currency = CurrencyEvents::CurrencyUpdated.Subscribe([this](int value) { m_heard.currencies.push_back(value); });
        m_inventory = InventoryEvents::InventoryFetched.Subscribe([this](bool cached) { m_heard.inventories.push_back(cached); });
        m_bank = GrovikEvents::BankFetched.Subscribe([this] { ++m_heard.banks; });
        m_items = GrovikEvents::InventoryItemsFetched.Subscribe([this] { ++m_heard.catalogues; });
        m_products = MarketEvents::ProductsFetched.Subscribe([this] { ++m_heard.products; });
    }
    void TearDown() override
    {
        // The listeners capture this object, so they must be gone before it is destroyed; an event
        // raised afterwards would write to freed memory.
        CurrencyEvents::CurrencyUpdated.Unsubscribe(m_currency);
        InventoryEvents::InventoryFetched.Unsubscribe(m_inventory);
        GrovikEvents::BankFetched.Unsubscribe(m_bank);
        GrovikEvents::InventoryItemsFetched.Unsubscribe(m_items);
        MarketEvents::ProductsFetched.Unsubscribe(m_products);
        EconomyFixture::TearDown();
        Platform::Assets::SetRoot(m_previousAssets);
    }

    // The packaged first-start snapshot from content/documents, with the skin documents.
    void PackageSnapshot()
    {
        m_assets = std::make_unique<TempDir>("zorblit-economy-assets");
        const std::filesystem::path output = m_assets->Path() / "Configs" / "grovik_cache_serialized";
        // Opening an output stream does not create directories, so the parent folder must exist
        // first.
        std::filesystem::create_directories(output.parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // snapshot is complete on disk before the asset root points to it.
        std::ofstream(output, std::ios::binary) << BuildPackagedSnapshot({{"skins", SKIN_DOCUMENTS}});
        Platform::Assets::SetRoot(m_assets->Path());
    }

    // The start-up list's economy steps, in their order.
    void StartEconomy()
    {
        // A failed assertion here leaves only this helper, not the calling test. The client comes
        // first because the managers send their requests through it.
        ASSERT_NE(ZorblitServer::Instance(), nullptr);
        ProductManager::Instance();
        BankManager::Instance();
        InventoryItemManager::Instance();
    }

    // The app goes to the background and is closed, then started again.
    void CloseAndRestart()
    {
        Client()->OnAppPause(true);
        // Cleared between the pause and the restart, so the counts that follow belong to the new
        // run alone. Manager pointers taken before this call must not be used after it, as the
        // restart drops the singletons.
        m_heard = Heard();
        Restart();
    }

    // Looks the item up again at each call, so it stays usable after a restart. It gives null
    // while the catalogue does not hold the code, and a null item counts as not owned.
    static std::shared_ptr<GrovikObjects::InventoryItem> RedBall()
    {
        return InventoryItemManager::Instance()->GetInventoryItem("ball_red");
    }

    Heard m_heard;
    Core::Events::SubscriptionId m_currency = 0;
    Core::Events::SubscriptionId m_inventory = 0;
    Core::Events::SubscriptionId m_bank = 0;
    Core::Events::SubscriptionId m_items = 0;
    Core::Events::SubscriptionId m_products = 0;
    std::filesystem::path m_previousAssets;
    std::unique_ptr<TempDir> m_assets;
};

} // namespace

// Three starts on one data folder, each building on what the last one stored: the packaged
// documents and an offline grant, then a player with a live backend, then a start from that
// player's cached bank and inventory.
TEST_F(EconomyBackendTest, AFirstStartOfflineUsesThePackagedDocumentsThenTheBackendsReplies)
{
    // First start: no player, no backend to reach.
    PackageSnapshot();
    Grovik::Server::SetEnvironmentAddresses(UNREACHABLE, UNREACHABLE);
    StartEconomy();
    // Each currency document raises one update, so a single 0 means one packaged currency and
    // neither a bank nor a pending change behind it.
    EXPECT_EQ(m_heard.currencies, (std::vector<int>{0})) << "the packaged coin, with no balance";
    EXPECT_EQ(m_heard.catalogues, 1);
    EXPECT_EQ(m_heard.products, 1);
    EXPECT_TRUE(m_heard.inventories.empty());
    EXPECT_EQ(m_heard.banks, 0);
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    // The packaged skins and the added one.
    const size_t skins = ReadContentDocuments("inventory_items.json").size() + 1;
    // The expected count is read from the content file, so adding a packaged skin does not break
    // the test; the extra one is the red ball from SKIN_DOCUMENTS.
    ASSERT_EQ(inventory->GetInventoryItemsByCategory("balls").size(), skins);
    // Follows the chain from client id "Red" to the item, from its item_rarity_id to the rarity
    // document, and so to the code "rare".
    EXPECT_EQ(inventory->GetInventoryItemRarietyWithClientID("Red")->code, Grovik::ServerString("rare"));
    EXPECT_EQ(inventory->GetItemRarities().size(), 3u);
    EXPECT_FLOAT_EQ(inventory->GetInventoryItemRarietyWithID("item_rarity_common")->weight, 70.0f);
    // With false, inactive products are left out, so this equality also requires every packaged
    // product to be active, shown in the shop and in the balls category.
    ASSERT_EQ(ProductManager::Instance()->GetAllShopProducts("balls", false).size(),
              ReadContentDocuments("products.json").size() + 1);
    EXPECT_FALSE(inventory->HasInventory());
    EXPECT_EQ(BankManager::Instance()->GetBankObjectFromCache(), nullptr);

    // Offline the game still grants: the item counts at once.
    ASSERT_TRUE(Log()->DoInventoryTransaction("ball_red", 1));
    // There is no inventory yet, so the server count is taken as 0 and the pending +1 alone makes
    // the ball owned.
    EXPECT_TRUE(inventory->GetPlayerOwnsInventoryItem(RedBall()));

    // The next start has a player and a backend with the player's bank and inventory.
    Grovik::Server::SetEnvironmentAddresses(s_live->BaseUrl(), s_test->BaseUrl());
    StoreIdentity(PLAYER);
    s_live->SetBank(PLAYER, JsonTable{{"coin", JsonValue(120)}});
    // The server's inventory holds the blue ball but not the red one, so a red ball found later
    // can only come from the uploaded grant.
    s_live->SetInventory(PLAYER, JsonTable{{"ball_blue", JsonValue(1)}});
    s_live->SetCatalogue("currencies",
                         {Document("currency", "currency_coin", R"("code": "coin")"),
                          Document("currency", "currency_gem", R"("code": "gem")")});
    // The fresh catalogue replaces the packaged one, so it has to contain the red ball for
    // RedBall() to find it in this run.
    s_live->SetCatalogue("inventory-items", {DecodeOrFail(SKIN_DOCUMENTS).AsList().at(0)},
                         {Document("inventory_item_category", "inventory_category_balls", R"("code": "balls")")});
    CloseAndRestart();
    StartEconomy();
    EXPECT_EQ(m_heard.currencies, (std::vector<int>{0})) << "the cached coin answers first";
    // An empty pending list alone would not do: the bank and inventory replies must have arrived
    // as well before balances are compared.
    ASSERT_TRUE(PumpUntil([&] { return m_heard.banks == 1 && m_heard.inventories.size() == 1 && Log()->GetPendingMutations().empty(); }));
    // The currencies' reply may come after the others, so the queue must drain first. Three
    // updates are then expected, one cached and two fresh. Their values are left open because the
    // bank may arrive before or after the currencies, giving coin 120 or 0.
    ASSERT_TRUE(PumpUntilIdle());
    // The fresh currencies (coin, gem) carry the balances known when they arrive.
    EXPECT_EQ(m_heard.currencies.size(), 3u);
    EXPECT_EQ(m_heard.inventories, (std::vector<bool>{false}));
    EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("coin"), 120);
    // The offline grant went out at the start and is now the server's.
    EXPECT_EQ(s_live->InventoryOf(PLAYER).Get("ball_red").AsInt(), 1);
    EXPECT_TRUE(InventoryItemManager::Instance()->GetPlayerOwnsInventoryItem(RedBall()));
    EXPECT_EQ(InventoryItemManager::Instance()->GetPlayerInventoryQuantityOfInventoryItem(RedBall()), 1)
        << "a change the backend applied counts once";

    // A third start: the cached bank and inventory answer at once, before any reply, and only
    // the fresh replies raise the bank-fetched event.
    s_live->SetBank(PLAYER, JsonTable{{"coin", JsonValue(80)}});
    // The server now says 80 while the cache still holds 120, so each later check can tell which
    // of the two answered.
    CloseAndRestart();
    StartEconomy();
    // Nothing has been pumped since the restart, so 120 must be the cached balance.
    EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("coin"), 120);
    EXPECT_EQ(m_heard.inventories, (std::vector<bool>{true}));
    EXPECT_EQ(m_heard.banks, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_heard.banks == 1 && m_heard.inventories.size() == 2; }));
    EXPECT_EQ(m_heard.inventories, (std::vector<bool>{true, false}));
    EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("coin"), 80);
}

TEST_F(EconomyBackendTest, WhileFrozenOnlyTheBankAndTheInventoryAreAsked)
{
    StoreIdentity(PLAYER);
    ASSERT_NE(ZorblitServer::Instance(), nullptr);
    // Set after the client exists but before the managers start, so their first requests already
    // meet the freeze.
    Client()->GetAuthDetails().freezeRequests = true;
    StartEconomy();
    // A spend would normally upload at once; here it must stay in the change log.
    ASSERT_TRUE(Log()->DoBankTransaction("coin", -5));
    ASSERT_TRUE(PumpUntil([&] { return m_heard.banks == 1 && m_heard.inventories.size() == 1; }));
    ASSERT_TRUE(PumpUntilIdle());
    std::vector<std::string> endpoints;
    for (const auto& call : s_live->Calls())
    {
        endpoints.push_back(call.http.method + " " + call.endpoint);
    }
    // The order in which the two requests arrive is not fixed, so the list is sorted. Comparing it
    // whole also catches a repeated request.
    std::sort(endpoints.begin(), endpoints.end());
    EXPECT_EQ(endpoints, (std::vector<std::string>{"GET bank", "GET inventory"}));
    EXPECT_EQ(Log()->GetPendingMutations().size(), 1u) << "the change waits for the freeze to end";
}

TEST_F(EconomyBackendTest, ANewPlayerAsksForEverythingAgainButUploadsNothing)
{
    StartEconomy();
    ASSERT_TRUE(Log()->DoBankTransaction("coin", 30));
    // The change above was recorded with no player; creating the handler now starts the
    // registration that the next line waits for.
    Grovik::PlayerHandler::Instance();
    ASSERT_TRUE(PumpUntil([] { return Grovik::PlayerHandler::HasAuthPlayer(); }));
    ASSERT_TRUE(PumpUntilIdle());
    std::vector<std::string> endpoints;
    for (const auto& call : s_live->Calls())
    {
        // Searching backwards from position 0 can only match at the start, so this drops endpoints
        // beginning with "users" along with the settings request.
        if (call.endpoint.rfind("users", 0) != 0 && call.endpoint != "games-settings")
        {
            endpoints.push_back(call.endpoint);
        }
    }
    std::sort(endpoints.begin(), endpoints.end());
    // Each endpoint appears exactly once, and "partial-online-data" is absent, which is what shows
    // that nothing was uploaded.
    EXPECT_EQ(endpoints, (std::vector<std::string>{"bank", "currencies", "inventory", "inventory-items", "products"}));
    EXPECT_EQ(Log()->GetPendingMutations().size(), 1u);
    // The new player's bank adds no coins, so the balance is the pending 30 alone.
    EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("coin"), 30);
}

// A purchase end to end: the backend's catalogue and bank, the change log's upload, the
// documents the acknowledgement brings, and balances that count each change once.
TEST_F(EconomyBackendTest, APurchaseReachesTheBackendAndCountsOnce)
{
    StoreIdentity(PLAYER);
    s_live->SetBank(PLAYER, JsonTable{{"coin", JsonValue(60)}});
    const JsonList skins = DecodeOrFail(SKIN_DOCUMENTS).AsList();
    // Items and products refer to their category by id; the helper document turns that id into the
    // code "balls" the shop list is asked for.
    s_live->SetCatalogue("inventory-items", {skins[0]},
                         {Document("inventory_item_category", "inventory_category_balls", R"("code": "balls")")});
    s_live->SetCatalogue("products", {skins[1]},
                         {Document("product_category", "product_category_balls", R"("code": "balls")")});
    StartEconomy();
    // The purchase needs the bank for the price check and the product for the listing, so all
    // three answers must be in before buying.
    ASSERT_TRUE(PumpUntil([&] { return m_heard.banks == 1 && m_heard.catalogues == 1 && m_heard.products == 1; }));
    ASSERT_TRUE(PumpUntilIdle());

    ProductManager* products = ProductManager::Instance();
    const auto shop = products->GetAllShopProducts("balls", false);
    ASSERT_EQ(shop.size(), 1u);
    std::vector<Result> results;
    // The callback runs before BuyProduct returns, which is why the results are checked without
    // pumping.
    products->BuyProduct(shop[0], [&](const std::shared_ptr<GrovikObjects::Product>&, Result result) { results.push_back(result); });
    EXPECT_EQ(results, (std::vector<Result>{Result::SUCCESS}));
    // 60 in the cached bank and -50 pending give 10, before the server has heard of the purchase.
    EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("coin"), 10);
    EXPECT_TRUE(InventoryItemManager::Instance()->GetPlayerOwnsInventoryItem(RedBall()));

    // The spend uploads at once; the reply's bank and inventory replace the cached ones.
    ASSERT_TRUE(PumpUntilAcknowledged(2));
    // The purchase made two changes, the grant with index 1 and the spend with index 2; once 2 is
    // acknowledged, neither may remain pending.
    EXPECT_TRUE(Log()->GetPendingMutations().empty());
    EXPECT_EQ(s_live->BankOf(PLAYER).Get("coin").AsInt(), 10);
    // The replaced bank already includes the spend. Were the -50 still added, 10 - 50 would be
    // limited to 0.
    EXPECT_EQ(BankManager::Instance()->GetCurrencyBalance("coin"), 10);
    EXPECT_EQ(InventoryItemManager::Instance()->GetPlayerInventoryQuantityOfInventoryItem(RedBall()), 1);

    // Bought again, the bank no longer covers it.
    products->BuyProduct(std::string("p_ball_red"),
                         [&](const std::shared_ptr<GrovikObjects::Product>&, Result result) { results.push_back(result); });
    // The second answer is added to the same list: 10 coins do not cover the price of 50.
    EXPECT_EQ(results, (std::vector<Result>{Result::SUCCESS, Result::CANNOT_AFFORD}));
    EXPECT_TRUE(Log()->GetPendingMutations().empty());
}
