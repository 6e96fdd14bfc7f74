/*
 * Checks how economy documents turn from JSON into objects and back, and how the price, grant and
 * balance helpers read them. Each test builds its JSON from a shared envelope plus its own members
 * and sends it through the type registry, which picks the class from the object type. The tests
 * fix what happens to values that are absent, of the wrong kind or too large: they are skipped or
 * read as a default, and the rest of the document stays usable. No backend or manager is involved.
 */
#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"
#include "game/ContentDocuments.h"
#include "meta/InventoryExtensions.h"
#include "meta/ProductExtensions.h"
#include "meta/objects/Bank.h"
#include "meta/objects/Currency.h"
#include "meta/objects/EconomyServerObjects.h"
#include "meta/objects/Inventory.h"
#include "meta/objects/InventoryCategory.h"
#include "meta/objects/InventoryGroup.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"
#include "meta/objects/MutationHistoryData.h"
#include "meta/objects/Product.h"
#include "meta/objects/ProductCategory.h"
#include "meta/objects/PurchaseRule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Grovik::ServerObjectDocument;
using Grovik::ServerObjectFactory;
using namespace GrovikObjects;

namespace
{

// Ends with a comma, so at least one member must follow, or the JSON is invalid. The two time
// stamps differ by 1, so a mix-up between them would show when the document is written back.
constexpr const char* ENVELOPE =
    R"("object_id": "doc-1", "created_on": 1798329600000, "updated_on": 1798329600001, "deleted_on": 0, )";

// A document of the given type as the registry builds it from the JSON text.
std::shared_ptr<ServerObjectDocument> Build(const std::string& json)
{
    const JsonValue source = DecodeOrFail(json);
    // The registry chooses the class from the object type alone. A type it does not know gives
    // null, which is passed on so that the caller can name the type in its failure message.
    std::shared_ptr<ServerObjectDocument> document = ServerObjectFactory::CreateInstanceFor(source["object_type"]);
    if (document)
    {
        // The object is created empty; its members are filled only by this call.
        document->ParseResponse(source, true);
    }
    return document;
}

// Gives null both when the type is not registered and when the registry built another class, so
// tests assert the result before using it.
template <class T>
std::shared_ptr<T> BuildAs(const std::string& json)
{
    return std::dynamic_pointer_cast<T>(Build(json));
}

// The members must not be empty and must not end with a comma, as the envelope before them does
// and the closing brace follows directly.
std::shared_ptr<Product> ProductWith(const std::string& members)
{
    return BuildAs<Product>(std::string(R"({"object_type": "product", )") + ENVELOPE + members + "}");
}

class EconomyDocumentsTest : public ::testing::Test
{
protected:
    // Runs before each test, so registering the same types repeatedly in one process has to be
    // accepted.
    void SetUp() override { EconomyServerObjects::RegisterTypes(); }
};

} // namespace

// Every key of every class is mapped to a member of its kind: a full document written back
// gives its source, and the registry builds each class under its object type.
TEST_F(EconomyDocumentsTest, EveryDocumentReadsAndWritesBackEveryKey)
{
    // Nested without an envelope: a rule writes back only these three keys, so further ones would
    // make the round trip differ.
    const std::string rule = R"({"product_code": "p_red", "multiplier": 2, "quantity": 3})";
    struct Case
    {
        const char* objectType;
        std::string members;
        // A plain function pointer, so the lambdas in the table must not capture anything. Each
        // one asks whether the built object really is the class expected for its type.
        bool (*isClass)(const ServerObjectDocument&);
    };
    // A new key on a class belongs in its entry here, since a key that is not listed is not
    // tested. The samples include a negative balance and a fractional weight, so a mapping that
    // loses the sign or the fraction fails.
    const std::vector<Case> cases = {
        {"bank", R"("balances": {"coin": 20, "gem": -3})",
         [](const ServerObjectDocument& d) { return dynamic_cast<const Bank*>(&d) != nullptr; }},
        {"currency",
         R"("purchase_rules": [)" + rule + R"(], "name": "Coin", "plural": "Coins", "code": "coin",
            "gifted_at_registration": 50, "image_url": "https://img/coin.png")",
         [](const ServerObjectDocument& d) { return dynamic_cast<const Currency*>(&d) != nullptr; }},
        {"base_inventory", R"("balances": {"ball_red": 1}, "player_id": "player-7")",
         [](const ServerObjectDocument& d) { return dynamic_cast<const Inventory*>(&d) != nullptr; }},
        {"inventory_item_category", R"("name": "Balls", "code": "balls")",
         [](const ServerObjectDocument& d) { return dynamic_cast<const InventoryCategory*>(&d) != nullptr; }},
        {"inventory_group", R"("name": "Skins", "description": "All skins", "code": "skins", "image_url": "u")",
         [](const ServerObjectDocument& d) { return dynamic_cast<const InventoryGroup*>(&d) != nullptr; }},
        {"inventory_item",
         R"("name": "Red", "description": "A red ball", "consumable": true, "client_id": "Red",
            "item_category_id": "cat-1", "inventory_group_id": "grp-1", "image_url": "u", "code": "ball_red",
            "purchase_rules": [)" + rule + R"(], "max_quantity": 1, "item_rarity_id": "rar-1")",
         [](const ServerObjectDocument& d) { return dynamic_cast<const InventoryItem*>(&d) != nullptr; }},
        {"item_rarity", R"("name": "Rare", "description": "Now and then", "code": "rare", "weight": 25.5, "payback": 7)",
         [](const ServerObjectDocument& d) { return dynamic_cast<const ItemRarity*>(&d) != nullptr; }},
        {"mutation_history_data", R"("current_mutation_index": 12)",
         [](const ServerObjectDocument& d) { return dynamic_cast<const MutationHistoryData*>(&d) != nullptr; }},
        {"product_category", R"("name": "Balls", "code": "balls")",
         [](const ServerObjectDocument& d) { return dynamic_cast<const ProductCategory*>(&d) != nullptr; }},
        {"product",
         R"("client_id": "Red", "requires_store_receipt": false, "consumable": true, "active": true,
            "code": "p_red", "name": "Red ball", "image_url": "u", "currencyCode": "EUR", "priceCountry": "IE",
            "description": "d1", "description_2": "d2", "description_3": "d3", "category_id": "pcat-1",
            "sub_category": "skins", "product_type": "item", "order": 4,
            "costs": [{"value": 50, "related_object_type": "currency", "related_code": "coin", "id": "c1"}],
            "side_effects": [{"quantity": 1, "related_object_type": "inventory_item", "related_code": "ball_red",
                              "related_object_id": "item-1"}],
            "extra_data": {"cost_url": "u", "cost_facebook_share": true, "cost_facebook_invite": true,
                           "cost_facebook_like": true, "cost_twitter_follow": true, "cost_challenge_count": 1,
                           "cost_point_count": 2, "cost_star_count": 3, "rewardVideoRequirement": 4,
                           "levelUnlockRequirement": 5},
            "descriptions": {"description_1": "a", "description_2": "b", "description_3": "c", "description_4": "d",
                             "banner_text_1": "e", "banner_text_2": "f", "rosette_text_1": "g", "rosette_text_2": "h"},
            "show_in_shop": true)",
         [](const ServerObjectDocument& d) { return dynamic_cast<const Product*>(&d) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        const std::string json = std::string(R"({"object_type": ")") + c.objectType + "\", " + ENVELOPE + c.members + "}";
        std::shared_ptr<ServerObjectDocument> document = Build(json);
        // Stops the test at once, because the checks below dereference the document.
        ASSERT_TRUE(document) << c.objectType << " is not registered";
        EXPECT_TRUE(c.isClass(*document)) << c.objectType << " builds another class";
        // The source is decoded afresh and compared with the written table. The result is the
        // first difference as text, empty when there is none, so a failure shows where the two
        // part.
        EXPECT_EQ(FirstDifference(DecodeOrFail(json), JsonValue(document->GenerateHashTable(false)), true), "")
            << c.objectType;
    }
    // Rules are checked here and not in the table above, because they drop the envelope keys and
    // could not reproduce a full document.
    EXPECT_TRUE(ServerObjectFactory::IsRegistered("purchase_rule"));
    // The registry also works in the other direction, from the class to its type name.
    EXPECT_EQ(ServerObjectFactory::GetObjectType<Product>(), std::string("product"));
}

TEST_F(EconomyDocumentsTest, APriceIsTheFirstCostAndNoCostsReadAsMinusOne)
{
    struct Case
    {
        const char* name;
        // Either empty or ending with a comma, because the product's code follows it in the JSON.
        std::string costs;
        bool hasCosts;
        int32_t cost;
        std::string currency;
    };
    // An empty list counts as no costs at all, just like null. A list whose first entry is no
    // object still counts as costs, but its price is -1. With two costs, 50 coin and 2 gem, only
    // the first is read. A negative value such as -5 is returned as it stands, so callers have to
    // deal with it themselves.
    const std::vector<Case> cases = {
        {"absent", "", false, -1, ""},
        {"null", R"("costs": null, )", false, -1, ""},
        {"empty", R"("costs": [], )", false, -1, ""},
        {"not an object", R"("costs": [5], )", true, -1, ""},
        {"no currency", R"("costs": [{"value": 10}], )", true, 10, ""},
        {"first of two",
         R"("costs": [{"value": 50, "related_code": "coin"}, {"value": 2, "related_code": "gem"}], )", true, 50,
         "coin"},
        {"negative", R"("costs": [{"value": -5, "related_code": "coin"}], )", true, -5, "coin"},
    };
    for (const Case& c : cases)
    {
        std::shared_ptr<Product> product = ProductWith(c.costs + R"("code": "p")");
        ASSERT_TRUE(product) << c.name;
        // Checked apart from the price, since -1 alone does not tell a product without costs from
        // one with an unreadable first cost.
        EXPECT_EQ(product->costs.has_value(), c.hasCosts) << c.name;
        EXPECT_EQ(ProductExtensions::GetCost(*product), c.cost) << c.name;
        EXPECT_EQ(ProductExtensions::GetCostCurrency(*product), c.currency) << c.name;
    }
}

TEST_F(EconomyDocumentsTest, SideEffectsNameTheirCodesWhateverTheirKind)
{
    // The bare 7 is no object and must be skipped without losing the entries after it.
    std::shared_ptr<Product> product = ProductWith(
        R"("side_effects": [{"quantity": 1, "related_object_type": "inventory_item", "related_code": "ball_red"},
                            7,
                            {"quantity": 20, "related_object_type": "currency", "related_code": "coin"},
                            {"quantity": -5, "related_object_type": "currency", "related_code": "coin"}])");
    ASSERT_TRUE(product);
    // Codes keep the order of the side effects and are not made unique: coin stands twice because
    // two entries name it. Currency codes are in the list too, despite the method's name.
    EXPECT_EQ(ProductExtensions::GetInventoryItemCodes(*product), (std::vector<std::string>{"ball_red", "coin", "coin"}));
    // Entries with the same code are added up, 20 + (-5) = 15, while the ball's quantity is left
    // out because its code differs.
    EXPECT_EQ(ProductExtensions::GetCurrencyQuantity(*product, "coin"), 15);
    EXPECT_EQ(ProductExtensions::GetCurrencyQuantity(*product, "gem"), 0);
    // A product without side effects gives an empty list, not an error.
    EXPECT_TRUE(ProductExtensions::GetInventoryItemCodes(*ProductWith(R"("code": "none")")).empty());
}

TEST_F(EconomyDocumentsTest, PurchaseRulesKeepOnlyTheirOwnKeys)
{
    // The rule comes with an id, an object type and an unknown key besides its own three, to see
    // which of them survive.
    auto currency = BuildAs<Currency>(std::string(R"({"object_type": "currency", )") + ENVELOPE +
                                      R"("code": "coin", "purchase_rules": [{"object_id": "rule-1",
                                          "object_type": "purchase_rule", "product_code": "p_coins",
                                          "multiplier": 2, "quantity": 100, "extra": true}]})");
    // Two things can fail here: the document may be null, or its optional list may not be set.
    // Both are needed below.
    ASSERT_TRUE(currency && currency->purchaseRules);
    ASSERT_EQ(currency->purchaseRules->size(), 1u);
    const PurchaseRule& rule = *currency->purchaseRules->front();
    EXPECT_EQ(rule.productCode, std::string("p_coins"));
    EXPECT_EQ(rule.multiplier, 2);
    EXPECT_EQ(rule.quantity, 100);
    // Although the JSON has an id and a type for the rule, neither is kept, so a rule cannot be
    // identified by them.
    EXPECT_FALSE(rule.objectID.has_value());
    EXPECT_FALSE(rule.objectType.has_value());
    // Three keys remain, the product code, the multiplier and the quantity; "extra" is not carried
    // through either.
    JsonTable written = currency->purchaseRules->front()->GenerateHashTable(false);
    EXPECT_EQ(written.Size(), 3u);
}

// Balances read whole entries only; a code missing from them counts as 0.
TEST_F(EconomyDocumentsTest, BalancesOfTheWrongKindAreLeftOut)
{
    // Of the four balances, "3" is a string and 3000000000 is above the 32-bit limit of
    // 2147483647. The bad entries must not spoil the good ones beside them.
    auto inventory = BuildAs<Inventory>(std::string(R"({"object_type": "base_inventory", )") + ENVELOPE +
                                        R"("balances": {"ball_red": 2, "ball_blue": "3", "ball_gold": -1,
                                                        "ball_big": 3000000000}})");
    ASSERT_TRUE(inventory);
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(inventory.get(), "ball_red"), 2);
    // Negative whole numbers are kept, so a balance is not limited to 0 when it is read.
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(inventory.get(), "ball_gold"), -1);
    // A result of 0 does not tell whether the code was absent, unreadable or really 0.
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(inventory.get(), "ball_blue"), 0);
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(inventory.get(), "ball_big"), 0);
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(inventory.get(), "ball_green"), 0);
    // A null inventory reads as 0 as well, so callers may ask before an inventory has arrived.
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(nullptr, "ball_red"), 0);
}

TEST_F(EconomyDocumentsTest, AChangeIndexThatDoesNotFitReadsAsZero)
{
    struct Case
    {
        // Pasted into the document as raw JSON text, so 7 is a number and "\"7\"" a string.
        const char* value;
        int32_t index;
    };
    // 2147483647 is the largest value that fits. 2147483653 lies 6 above it and reads as 0;
    // cutting it to 32 bits would give -2147483643 instead. Strings and null read as 0 too, while
    // 7.9 loses its fraction and becomes 7.
    for (const Case& c : std::vector<Case>{{"7", 7}, {"-1", -1}, {"2147483647", 2147483647}, {"2147483653", 0},
                                           {"\"7\"", 0}, {"null", 0}, {"7.9", 7}})
    {
        auto data = BuildAs<MutationHistoryData>(std::string(R"({"object_type": "mutation_history_data", )") +
                                                 ENVELOPE + R"("current_mutation_index": )" + c.value + "}");
        // An index that does not fit is no reason to refuse the document: it is still built, with
        // 0 in that member.
        ASSERT_TRUE(data) << c.value;
        EXPECT_EQ(data->currentMutationIndex, c.index) << c.value;
    }
}
