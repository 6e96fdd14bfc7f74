/*
 * Tests that request functions queue what their endpoints expect, and that the leaderboard and
 * upgrades servers pass answers on to their delegates. A table pairs a call with the method, path,
 * arguments, caching flags and callbacks it should produce; one parameterised test makes the call
 * with a stored player, looks the item up in the client's queue by the returned key and compares
 * it before the queue is pumped. The tests after it cover what the table leaves out: player
 * creation, calls refused without a player, and round trips through the backend, for which the
 * queue has to be pumped.
 */
#include "BackendFixture.h"

#include "backend/GrovikUpgrade.h"
#include "backend/HighScoreObject.h"
#include "backend/LeaderboardServer.h"
#include "backend/UpgradesServer.h"
#include "backend/objects/ServerObjectFactory.h"
#include "backend/requests/GrovikRequests.h"
#include "game/requests/ZorblitRequests.h"
#include "core/JSON.h"
#include "core/VendorId.h"

using namespace Grovik::GrovikRequests;
using Grovik::BaseOptions;
using Grovik::CacheSearchCriteria;
using TestSupport::ContentReply;
using ZorblitRequest::LevelRequest;
using ZorblitRequest::PaletteRequest;

namespace
{

class WrapperDoc : public Grovik::ServerObjectDocument
{
protected:
    void AddMappings() override { ServerObjectDocument::AddMappings(); }
};

// A consent-like element: two uploadable keys and one that stays local.
class ConsentProbe : public Grovik::ServerObjectBase
{
public:
    Grovik::ServerString consentId = std::string("terms");
    int32_t status = 1;
    int64_t deviceTime = 42;
    Grovik::ServerString localNote = std::string("local");

protected:
    // The third argument matters to the two cases that use this type: the consent case expects
    // just the three keys mapped with true, the acquisition case expects note as well. The keys
    // are expected in the order they are mapped here.
    void AddMappings() override
    {
        AddMapping("consent_id", &ConsentProbe::consentId, true);
        AddMapping("status", &ConsentProbe::status, true);
        AddMapping("device_time", &ConsentProbe::deviceTime, true);
        AddMapping("note", &ConsentProbe::localNote);
    }
};

// Decodes the text and encodes it again, so that expected literals may contain spaces and still
// equal what the encoder writes for a request. A literal that is not valid JSON fails the test
// here and is printed.
std::string Canonical(const std::string& json)
{
    bool ok = false;
    const JsonValue value = JSON::JsonDecode(json, ok);
    EXPECT_TRUE(ok) << json;
    return JSON::JsonEncode(value).value_or("<no json>");
}

std::string Text(const JsonTable& table)
{
    return JSON::JsonEncode(JsonValue(table)).value_or("<no json>");
}

// The hit search is shared because the table test compares pointers: the queued request has to
// hold this very object. Of the helper searches only the number is compared, and two of them tell
// a forwarded list from an empty or single one.
struct Searches
{
    std::shared_ptr<CacheSearchCriteria> hit =
        std::make_shared<CacheSearchCriteria>(CacheSearchCriteria::Of<WrapperDoc>());
    std::vector<CacheSearchCriteria> helpers{CacheSearchCriteria::Of<WrapperDoc>(),
                                             CacheSearchCriteria::Of<WrapperDoc>()};
};

// The two values steer the queue and do not travel as arguments: a case built with 5000 and a
// group still expects the plain limit and sort_by, and finds both values in the queue item.
BaseOptions WithQueueSettings(int32_t timeout, const std::string& group)
{
    BaseOptions options;
    options.cacheTimeOut = timeout;
    options.requestGroupId = group;
    return options;
}

// Each value above zero is a separate bit, so flags combine with | and are tested with &: DISK |
// FROZEN is 3, and 3 & RETRY is 0. The enum is unscoped, which lets the combination convert to the
// unsigned field.
enum Flag : unsigned
{
    NONE = 0,
    DISK = 1,
    FROZEN = 2,
    RETRY = 4,
    NO_PLAYER = 8,
};

// One wrapper and the request it must queue. The call gets the callbacks and the searches and
// answers the queue key.
struct WrapperCase
{
    // Becomes part of the GoogleTest name, so it has to be unique in the table and may hold
    // letters, digits and underscores only.
    std::string name;
    std::function<std::string(CallbackLog&, const Searches&)> call;
    std::string method;
    // The path after the base address.
    std::string path;
    std::string args;
    unsigned flags = NONE;
    int64_t cacheTimeout = 0;
    std::string group;
    // Searches the wrapper accepts (and so must set).
    bool hit = false;
    size_t helpers = 0;
    // False for functions called without a cache callback; the test then expects the queued one to
    // be empty.
    bool cacheCallback = true;
};

// GoogleTest finds this function by argument lookup in the namespace of the type and prints the
// name in its messages instead of the bytes of the struct.
void PrintTo(const WrapperCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string BASE = R"("limit":1000, "sort_by":"new")";

std::string Args(const std::string& own = {})
{
    // The comma is added only if something follows it. With "country":"GB" the result is
    // {"limit":1000, "sort_by":"new", "country":"GB"}; with nothing it closes right after "new",
    // so the text stays valid JSON.
    return "{" + BASE + (own.empty() ? "" : ", " + own) + "}";
}

// The defaults fit a call without queue settings and searches. Arguments are positional, so a case
// without a cache callback has to spell out the four before it: 0, an empty group, false and 0.
WrapperCase Case(std::string name, std::function<std::string(CallbackLog&, const Searches&)> call, std::string method,
                 std::string path, std::string args, unsigned flags, int64_t cacheTimeout = 0, std::string group = {},
                 bool hit = false, size_t helpers = 0, bool cacheCallback = true)
{
    return WrapperCase{std::move(name), std::move(call), std::move(method), std::move(path), std::move(args),
                       flags,           cacheTimeout,    std::move(group),  hit,             helpers,
                       cacheCallback};
}

// The calls are stored as functions and run later, inside the test, when a player is stored and
// the log and searches exist. Options are built within the lambdas, so filling the table does not
// touch the client.
std::vector<WrapperCase> Cases()
{
    using L = CallbackLog;
    using S = Searches;
    std::vector<WrapperCase> cases;
    cases.push_back(Case("GetUsers",
                     [](L& l, const S&)
                     { return Users::GetUsers(Users::UsersOptions({"player-7"}), l.Error(), l.Finished(), l.Cache()); },
                     "GET", "users/player-7", Args(R"("player_ids":["player-7"])"), FROZEN));
    // The six empty strings leave no trace in the arguments. No player is named in the options, so
    // player-7 in the path comes from the stored identity.
    cases.push_back(Case("UpdateUserSendsOnlyKeysThatAreSet",
                     [](L& l, const S&)
                     {
                         Users::UpdateOptions options("GB", "", "", "Ann", "", "", "", "");
                         return Users::UpdateUser(options, l.Error(), l.Finished(), l.Cache());
                     },
                     "PUT", "users/player-7", Args(R"("country":"GB", "name":"Ann")"), NONE));
    // Each argument has a different text, so a swapped pair would show. The sent order is not the
    // constructor's: social is the fifth argument but goes out third, ahead of biz.
    cases.push_back(Case("UpdateUserKeysInTheirOrder",
                     [](L& l, const S&)
                     {
                         Users::UpdateOptions options("GB", "auth", "biz", "Ann", "social", "push", "ad", "vendor");
                         return Users::UpdateUser(options, l.Error(), l.Finished(), l.Cache());
                     },
                     "PUT", "users/player-7",
                     Args(R"("country":"GB", "facebook_auth_code":"auth", "facebook_id":"social",)"
                          R"( "facebook_business_token":"biz", "name":"Ann", "push_notification_token":"push",)"
                          R"( "advertising_id":"ad", "vendor_id":"vendor")"),
                     NONE));
    // The player in the path is player-9 from the options, not the stored one. The whole object is
    // sent, including the key that the consent call leaves out.
    cases.push_back(Case("UpdatePlayerAcquisitionData",
                     [](L& l, const S&)
                     {
                         Users::UpdatePlayerAcquisitionDataOptions options("player-9",
                                                                           Grovik::MakeServerObject<ConsentProbe>());
                         return Users::UpdatePlayerAcquisitionData(options, l.Error(), l.Finished());
                     },
                     "PUT", "users/player-9",
                     Args(R"("acquisition":{"consent_id":"terms", "status":1, "device_time":42, "note":"local"})"),
                     NONE, 0, "", false, 0, false));
    // None of the nine values appears among the arguments. They are expected from GeneratePayload
    // instead, which the creation test below compares.
    cases.push_back(Case("FacebookaAuthenticate",
                     [](L& l, const S&)
                     {
                         Users::FBAuthOptions options("p", "f", "b", "a", "i", "en", "g", "e", "v");
                         return Users::FacebookaAuthenticate(options, l.Error(), l.Finished(), l.Cache());
                     },
                     "POST", "users/facebook-authenticate", Args(), NONE));
    cases.push_back(Case("GetQuests",
                     [](L& l, const S& s)
                     {
                         return Quests::GetQuests(Quests::QuestsOptions(), s.hit, s.helpers, l.Error(), l.Finished(),
                                                  l.Cache());
                     },
                     "GET", "quests", Args(), DISK, 0, "", true, 2));
    // The one case that also names cached object ids, which the table test checks by this name.
    // 540000 passes unchanged into the queue item.
    cases.push_back(Case("RequestGameSettings",
                     [](L& l, const S&)
                     {
                         return GameSettings::RequestGameSettings(WithQueueSettings(540000, ""), l.Error(),
                                                                  l.Finished(), l.Cache());
                     },
                     "GET", "games-settings", Args(), DISK, 540000));
    // The settings part ways here: the category goes into the arguments, 5000 into the item's
    // cache timeout and LevelServer0 into the group of its callbacks.
    cases.push_back(Case("GetLevels",
                     [](L& l, const S& s)
                     {
                         LevelRequest::GetLevelOptions options("spiral");
                         options.cacheTimeOut = 5000;
                         options.requestGroupId = "LevelServer0";
                         return LevelRequest::GetLevels(options, s.hit, s.helpers, l.Error(), l.Finished(), l.Cache());
                     },
                     "GET", "zorblit/levels", Args(R"("category_id":"spiral")"), DISK, 5000, "LevelServer0", true, 2));
    cases.push_back(Case("GetPalettes",
                     [](L& l, const S& s)
                     {
                         return PaletteRequest::GetPalettes(WithQueueSettings(5000, "PaletteServer3"), s.hit, s.helpers,
                                                            l.Error(), l.Finished(), l.Cache());
                     },
                     "GET", "palettes", Args(), DISK, 5000, "PaletteServer3", true, 2));
    cases.push_back(Case("RequestCrossPromotion",
                     [](L& l, const S&)
                     {
                         return CrossPromotion::RequestCrossPromotion(BaseOptions(), l.Error(), l.Finished(),
                                                                      l.Cache());
                     },
                     "GET", "cross-promotion", Args(), DISK));
    // Both flags are expected, so the request is cached to disk and also ignores the freeze; the
    // palette case has the first flag alone.
    cases.push_back(Case("GetBank",
                     [](L& l, const S& s)
                     {
                         return Economy::GetBank(WithQueueSettings(0, "BankServer1"), s.hit, s.helpers, l.Error(),
                                                 l.Finished(), l.Cache());
                     },
                     "GET", "bank", Args(), DISK | FROZEN, 0, "BankServer1", true, 2));
    // Accepts a hit search but no helper list, so zero helpers are expected although the searches
    // hold two.
    cases.push_back(Case("GetCurrencies",
                     [](L& l, const S& s)
                     { return Economy::GetCurrencies(BaseOptions(), s.hit, l.Error(), l.Finished(), l.Cache()); },
                     "GET", "currencies", Args(), DISK, 0, "", true));
    cases.push_back(Case("GetInventory",
                     [](L& l, const S& s)
                     {
                         return Economy::GetInventory(BaseOptions(), s.hit, s.helpers, l.Error(), l.Finished(),
                                                      l.Cache());
                     },
                     "GET", "inventory", Args(), DISK | FROZEN, 0, "", true, 2));
    cases.push_back(Case("GetInventoryItems",
                     [](L& l, const S& s)
                     {
                         return Economy::GetInventoryItems(BaseOptions(), s.hit, s.helpers, l.Error(), l.Finished(),
                                                           l.Cache());
                     },
                     "GET", "inventory-items", Args(), DISK, 0, "", true, 2));
    cases.push_back(Case("ProductRequestsGetProducts",
                     [](L& l, const S& s)
                     {
                         return ProductRequests::GetProducts(ProductRequests::GetProductsOptions(), s.hit, s.helpers,
                                                             l.Error(), l.Finished(), l.Cache());
                     },
                     "GET", "products", Args(), DISK, 0, "", true, 2));
    cases.push_back(Case("EconomyGetProducts",
                     [](L& l, const S& s)
                     { return Economy::GetProducts(BaseOptions(), s.hit, l.Error(), l.Finished(), l.Cache()); },
                     "GET", "products", Args(), DISK, 0, "", true));
    // The product id is escaped before it enters the path: the space becomes + and the slash %2f,
    // in lower case. An unescaped slash would split the id into two path segments.
    cases.push_back(Case("RequestPurchase",
                     [](L& l, const S&)
                     { return Economy::RequestPurchase("gem pack/1", BaseOptions(), l.Error(), l.Finished()); },
                     "POST", "products/gem+pack%2f1/purchase", Args(), FROZEN, 0, "", false, 0, false));
    // The two mutations cover two object types. The type decides the object_type text and the name
    // of the last key: BANK gives bank with currency_code, INVENTORY gives base_inventory with
    // item_code. A spend carries its negative amount as it is, and the list order is kept.
    cases.push_back(Case("SendPartialOnlineData",
                     [](L& l, const S&)
                     {
                         std::vector<MutationHistoryManager::Mutation> changes(2);
                         changes[0] = {3, -20, "spend", "revive", MutationHistoryManager::ObjectType::BANK, "coins"};
                         changes[1] = {4, 1, "grant", "mission", MutationHistoryManager::ObjectType::INVENTORY,
                                       "ball_red"};
                         PartialOnlineData::PartialOnlineDataOptions options(
                             changes, std::vector<std::string>{"bank", "base_inventory"});
                         return PartialOnlineData::SendPartialOnlineData(options, l.Error(), l.Finished());
                     },
                     "POST", "partial-online-data",
                     Args(R"("queue":[{"mutation_index":3, "object_type":"bank", "parameters":{"type":"spend",)"
                          R"( "amount":-20, "description":"revive", "currency_code":"coins"}},)"
                          R"( {"mutation_index":4, "object_type":"base_inventory", "parameters":{"type":"grant",)"
                          R"( "amount":1, "description":"mission", "item_code":"ball_red"}}],)"
                          R"( "returned_object_types":["bank", "base_inventory"])"),
                     NONE, 0, "", false, 0, false));
    // An empty list is still sent as queue, while the returned types, which were not given, are
    // left out altogether.
    cases.push_back(Case("SendPartialOnlineDataEmpty",
                     [](L& l, const S&)
                     {
                         PartialOnlineData::PartialOnlineDataOptions options({});
                         return PartialOnlineData::SendPartialOnlineData(options, l.Error(), l.Finished());
                     },
                     "POST", "partial-online-data", Args(R"("queue":[])"), NONE, 0, "", false, 0, false));
    // Sends the uploadable keys and drops note, unlike the acquisition case with the same type. It
    // is one of three cases that expect retryRequestFromDisk to be set.
    cases.push_back(Case("GDPRUpdate",
                     [](L& l, const S&)
                     {
                         GDPR::GDPROptions options({Grovik::MakeServerObject<ConsentProbe>()});
                         return GDPR::Update(options, l.Error(), l.Finished(), l.Cache());
                     },
                     "PUT", "gdpr/consent", Args(R"("consent_list":[{"consent_id":"terms", "status":1, "device_time":42}])"),
                     FROZEN | RETRY | NO_PLAYER));
    cases.push_back(Case("AnalyticsSend",
                     [](L& l, const S&)
                     {
                         GrovikAnalytics::AnalyticsOptions options({JsonTable{{"event", JsonValue("start")}}});
                         return GrovikAnalytics::Send(options, l.Error(), l.Finished());
                     },
                     "POST", "analytics_events", Args(R"("events":[{"event":"start"}])"), FROZEN | RETRY, 0, "", false,
                     0, false));
    // The force key appears because the second argument is true; the case before leaves it out.
    // The empty event list is still sent.
    cases.push_back(Case("AnalyticsSendForced",
                     [](L& l, const S&)
                     {
                         GrovikAnalytics::AnalyticsOptions options({}, true);
                         return GrovikAnalytics::Send(options, l.Error(), l.Finished());
                     },
                     "POST", "analytics_events", Args(R"("events":[], "force_record_analytics":true)"), FROZEN | RETRY,
                     0, "", false, 0, false));
    cases.push_back(Case("GetPostcards",
                     [](L& l, const S& s)
                     {
                         return PostcardsRequest::GetPostcards(WithQueueSettings(5000, "PostcardServer2"), s.hit,
                                                               l.Error(), l.Finished(), l.Cache());
                     },
                     "GET", "/postcards", Args(), DISK, 5000, "PostcardServer2", true));
    cases.push_back(Case("LoadLegacyPlayerGameStorage",
                     [](L& l, const S&)
                     { return GameStorage::LoadLegacyPlayerGameStorage(BaseOptions(), l.Error(), l.Finished()); },
                     "GET", "player-game_storage", Args(), FROZEN, 0, "", false, 0, false));
    // Takes no options, yet limit and sort_by are sent. The stored data is the mark alone, so no
    // player data goes back with it.
    cases.push_back(Case("ClearLegacyPlayerGameStorage",
                     [](L& l, const S&) { return GameStorage::ClearLegacyPlayerGameStorage(l.Error(), l.Finished()); },
                     "PUT", "player-game_storage", Args(R"("stored_data":{"LECACY_DATA_CLEARED":true})"), FROZEN, 0,
                     "", false, 0, false));
    // The bucket name goes into the path and does not appear among the arguments.
    cases.push_back(Case("LoadPlayerGameStorage",
                     [](L& l, const S&)
                     {
                         return GameStorage::LoadPlayerGameStorage(GameStorage::StorageLoadOptions("BUCKET_GAME"),
                                                                   l.Error(), l.Finished());
                     },
                     "GET", "player-game-multi-storage/BUCKET_GAME", Args(), FROZEN, 0, "", false, 0, false));
    cases.push_back(Case("SavePlayerGameStorage",
                     [](L& l, const S&)
                     {
                         GameStorage::StorageSaveOptions options(JsonTable{{"coins", JsonValue(5)}},
                                                                 std::string("BUCKET_GAME"));
                         return GameStorage::SavePlayerGameStorage(options, l.Error(), l.Finished());
                     },
                     "PUT", "player-game-multi-storage/BUCKET_GAME", Args(R"("stored_data":{"coins":5})"), FROZEN, 0,
                     "", false, 0, false));
    cases.push_back(Case("RequestLeaderboardScore",
                     [](L& l, const S&)
                     {
                         Leaderboard::GetLeaderboard options({"weekly", "all"});
                         return Leaderboard::RequestLeaderboardScore(options, l.Error(), l.Finished(), l.Cache());
                     },
                     "GET", "/high-score", Args(R"("code":["weekly", "all"])"), NONE));
    cases.push_back(Case("PostLeaderboardScore",
                     [](L& l, const S&)
                     {
                         Leaderboard::PostLeaderboard options(77, {"weekly"});
                         return Leaderboard::PostLeaderboardScore(options, l.Error(), l.Finished(), l.Cache());
                     },
                     "PUT", "/high-score", Args(R"("score":77, "code":["weekly"])"), NONE));
    cases.push_back(Case("GetUpgrades",
                     [](L& l, const S& s)
                     {
                         return Upgrades::GetUpgrades(WithQueueSettings(300000, ""), s.hit, l.Error(), l.Finished(),
                                                      l.Cache());
                     },
                     "GET", "upgrades", Args(), DISK, 300000, "", true));
    cases.push_back(Case("DebugDump",
                     [](L& l, const S&)
                     {
                         return Debug::DebugDump(Debug::DebugDumpOptions("boom", "crash"), l.Error(), l.Finished(),
                                                 l.Cache());
                     },
                     "POST", "debug-dump", Args(R"("log_text":"boom", "log_category":"crash")"), NONE));
    return cases;
}

class EndpointWrappersTest : public BackendFixture
{
protected:
    // Find gives a pointer into the queue, or null for a key that is not queued. Copying the
    // shared pointer keeps the item alive for the test even after the queue has dropped it.
    std::shared_ptr<Grovik::QueueItem> Item(const std::string& key)
    {
        const auto* item = Client()->GetRequestQueue().Find(key);
        return item != nullptr ? *item : nullptr;
    }
};

// Kept apart from the fixture above, because GoogleTest does not accept a fixture with the
// parameter interface in TEST_F, which the single tests use.
class EndpointWrapperTableTest : public EndpointWrappersTest, public ::testing::WithParamInterface<WrapperCase>
{
};

} // namespace

TEST_P(EndpointWrapperTableTest, QueuesTheRequestOfItsEndpoint)
{
    const WrapperCase& c = GetParam();
    // Without a player several of these calls are not queued, as a test further down shows for
    // users, quests and analytics.
    StoreIdentity();
    CallbackLog log;
    Searches searches;
    const std::string key = c.call(log, searches);
    const std::shared_ptr<Grovik::QueueItem> item = Item(key);
    ASSERT_TRUE(item) << "nothing queued";
    const Grovik::Request& request = *item->request;

    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(item->uri, Client()->GetBaseURI() + c.path);
    EXPECT_EQ(Text(request.requestData.args), Canonical(c.args));
    EXPECT_EQ(request.cacheToDisk, (c.flags & DISK) != 0);
    EXPECT_EQ(request.ignoreFrozenRequestsFlag, (c.flags & FROZEN) != 0);
    EXPECT_EQ(request.retryRequestFromDisk, (c.flags & RETRY) != 0);
    EXPECT_FALSE(request.onlyUseCache);
    EXPECT_EQ(item->cacheTimeout, c.cacheTimeout);
    EXPECT_LT(item->responseTimeout, 0.0f);
    EXPECT_FALSE(item->dependantObject);

    // Compares addresses, so a copy of the criteria would fail. A wrapper that takes no hit search
    // has to leave the pointer null.
    EXPECT_EQ(request.hitCacheSearch, c.hit ? searches.hit : nullptr);
    EXPECT_EQ(request.helperCacheSearch.size(), c.helpers);
    // Tied to the row's name: renaming that row without changing this line would make the check in
    // the other branch fail.
    if (c.name == "RequestGameSettings")
    {
        ASSERT_TRUE(request.cacheObjectIDs.has_value());
        EXPECT_EQ(*request.cacheObjectIDs, std::vector<std::string>{"settings"});
    }
    else
    {
        EXPECT_FALSE(request.cacheObjectIDs.has_value());
    }

    ASSERT_EQ(item->callbacks.size(), 1u);
    const Grovik::QueueCallbacks& callbacks = item->callbacks[0];
    EXPECT_EQ(callbacks.group, c.group);
    EXPECT_TRUE(callbacks.error);
    EXPECT_TRUE(callbacks.finished);
    EXPECT_EQ(static_cast<bool>(callbacks.cache), c.cacheCallback);
}

INSTANTIATE_TEST_SUITE_P(AllWrappers, EndpointWrapperTableTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WrapperCase>& info) { return info.param.name; });

// No identity is stored here, unlike in the table test, since this is the call that creates the
// player. Its data is expected in unAuthPayload, and the arguments stay empty.
TEST_F(EndpointWrappersTest, CreateUserCarriesItsPayloadOutsideTheSignedArguments)
{
    CallbackLog log;
    const std::string key = Users::CreateUser("de_DE", log.Error(), log.Finished(), nullptr,
                                              JsonTable{{"shield", JsonValue("B")}});
    const auto item = Item(key);
    ASSERT_TRUE(item) << "sent although no player exists yet";
    EXPECT_EQ(item->request->method, "POST");
    EXPECT_EQ(item->uri, Client()->GetBaseURI() + "users");
    EXPECT_TRUE(item->request->requestData.args.Empty()) << "no options, so not even a limit";
    EXPECT_FALSE(item->request->onlyUseCache);
    EXPECT_FALSE(item->request->cacheToDisk);
    EXPECT_EQ(item->cacheTimeout, 0);
    EXPECT_EQ(item->callbacks.at(0).group, "");
    EXPECT_FALSE(item->callbacks.at(0).cache);
    // The vendor id is read at run time on both sides, so the test does not depend on a fixed
    // value.
    EXPECT_EQ(Text(*item->request->unAuthPayload),
              Text(JsonTable{{"locale", JsonValue("de_DE")},
                             {"client_ab_groups", JsonValue(JsonTable{{"shield", JsonValue("B")}})},
                             {"vendor_id", JsonValue(Core::VendorId::get())}}));

    // The social login's payload replaces the identity entries, in its own order.
    Users::FBAuthOptions options("p", "f", "b", "a", "i", "en", "g", "e", "v");
    // No request is needed: the payload is built directly from the options. Each argument has its
    // own short text, so the literal shows which one fills which key.
    EXPECT_EQ(Text(options.GeneratePayload()),
              Canonical(R"({"auth_player_id":"p", "facebook_id":"f", "facebook_business_token":"b",)"
                        R"( "facebook_auth_code":"a", "install_id":"i", "locale":"en", "game_id":"g",)"
                        R"( "game_edition_id":"e", "game_edition_version":"v"})"));
}

// Being set is what counts, not the value: an order size of 0 is sent, while the reset sort_by is
// dropped. The output order does not follow the assignments, as filterBy is assigned first and
// comes out last.
TEST_F(EndpointWrappersTest, BaseOptionsSendOnlyWhatIsSetInTheirOrder)
{
    BaseOptions options;
    JsonTable args;
    options.UpdateArgs(args);
    EXPECT_EQ(Text(args), Canonical(Args()));

    options.filterBy = std::string("owned");
    options.queryText = std::string("red");
    options.orderSize = 0;
    options.hitsSize = 5;
    options.sortBy.reset();
    JsonTable all;
    options.UpdateArgs(all);
    EXPECT_EQ(Text(all), Canonical(R"({"limit":1000, "hits_size":5, "order_size":0, "query_text":"red",)"
                                   R"( "filter_by":"owned"})"));
}

// Five calls are made without a stored identity. Three leave no item in the queue under their key,
// two do, and the size of 2 shows that nothing was queued under another key either.
TEST_F(EndpointWrappersTest, BeforeAPlayerExistsOnlyCreationAndConsentAreSent)
{
    CallbackLog log;
    const std::string users = Users::GetUsers(Users::UsersOptions(), log.Error(), log.Finished(), log.Cache());
    const std::string quests = Quests::GetQuests(Quests::QuestsOptions(), nullptr, {}, log.Error(), log.Finished(),
                                                 log.Cache());
    const std::string analytics = GrovikAnalytics::Send(GrovikAnalytics::AnalyticsOptions({}));
    const std::string consent = GDPR::Update(GDPR::GDPROptions({}), log.Error(), log.Finished(), log.Cache());
    const std::string created = Users::CreateUser("en_GB", log.Error(), log.Finished(), nullptr);

    EXPECT_FALSE(Item(users));
    EXPECT_FALSE(Item(quests));
    EXPECT_FALSE(Item(analytics));
    ASSERT_TRUE(Item(consent));
    ASSERT_TRUE(Item(created));
    EXPECT_EQ(Client()->GetRequestQueue().Size(), 2u);
    EXPECT_EQ(Text(*Item(created)->request->unAuthPayload),
              Text(JsonTable{{"locale", JsonValue("en_GB")}, {"vendor_id", JsonValue(Core::VendorId::get())}}))
        << "no A/B groups given, none sent";
}

// The table test stops at the queue; this one pumps, and compares what the backend has received:
// the endpoint, the method, a valid signature and the arguments after their way over HTTP.
TEST_F(EndpointWrappersTest, RequestsReachTheBackendAsBuilt)
{
    StoreIdentity();
    CallbackLog postcards;
    CallbackLog update;
    CallbackLog bucket;
    PostcardsRequest::GetPostcards(BaseOptions(), nullptr, postcards.Error(), postcards.Finished(), postcards.Cache());
    Users::UpdateUser(Users::UpdateOptions("FR"), update.Error(), update.Finished(), update.Cache());
    GameStorage::LoadPlayerGameStorage(GameStorage::StorageLoadOptions("BUCKET_GAME"), bucket.Error(),
                                       bucket.Finished());
    ASSERT_TRUE(PumpUntil([&] { return postcards.Answers() + update.Answers() + bucket.Answers() == 3; }));

    struct Expected
    {
        std::string endpoint;
        std::string method;
        std::string args;
    };
    const std::vector<Expected> expected = {
        {"/postcards", "GET", Args()},
        {"users/player-7", "PUT", Args(R"("country":"FR")")},
        {"player-game-multi-storage/BUCKET_GAME", "GET", Args()},
    };
    for (const Expected& e : expected)
    {
        const auto calls = s_live->CallsTo(e.endpoint);
        ASSERT_EQ(calls.size(), 1u) << e.endpoint;
        EXPECT_EQ(calls[0].http.method, e.method) << e.endpoint;
        EXPECT_TRUE(calls[0].signatureValid) << e.endpoint;
        ASSERT_TRUE(calls[0].requestDataTable.Get("args").IsTable()) << e.endpoint;
        EXPECT_EQ(JSON::JsonEncode(calls[0].requestDataTable.Get("args")).value_or(""), Canonical(e.args))
            << e.endpoint;
    }
}

namespace
{

// Records each delivery as plain numbers in the order received, so the test can compare order and
// content without holding on to the server's objects.
struct LeaderboardProbe : Grovik::LeaderboardServer::IDelegate
{
    std::vector<std::vector<int>> deliveries;
    std::vector<JsonTable> failures;

    void LeaderboardSuccess(const Grovik::LeaderboardServer::Scores& scores) override
    {
        std::vector<int> values;
        for (const auto& entry : scores)
        {
            values.push_back(entry->score);
        }
        deliveries.push_back(values);
    }
    void LeaderboardFail(const JsonTable& error) override { failures.push_back(error); }
};

struct UpgradesProbe : Grovik::UpgradesServer::IDelegate
{
    // Grows together with fromCache, one entry per delivery, so the same index in both describes
    // the same answer.
    std::vector<std::vector<std::string>> deliveries;
    std::vector<bool> fromCache;

    void GotUpgrades(const Grovik::UpgradesServer::Upgrades& upgrades, bool cached) override
    {
        std::vector<std::string> names;
        for (const auto& upgrade : upgrades)
        {
            // A null upgrade or one without a name still adds an entry, which keeps the list as
            // long as the delivery and makes a gap visible.
            names.push_back(upgrade && upgrade->name ? *upgrade->name : "<none>");
        }
        deliveries.push_back(names);
        fromCache.push_back(cached);
    }
};

// The object_type has to match the name registered at the start of the leaderboard test, as that
// registration ties it to HighScoreObject.
JsonValue ScoreDoc(const std::string& id, int score)
{
    return JsonValue(JsonTable{{"object_type", JsonValue("probe_high_score")},
                               {"object_id", JsonValue(id)},
                               {"updated_on", JsonValue(int64_t{1000})},
                               {"code", JsonValue("weekly")},
                               {"score", JsonValue(score)}});
}

} // namespace

TEST_F(EndpointWrappersTest, LeaderboardDeliversHelpersAndOwnEntryHighestFirst)
{
    Grovik::ServerObjectFactory::RegisterType<Grovik::HighScoreObject>("probe_high_score");
    StoreIdentity();
    LeaderboardProbe probe;
    Grovik::LeaderboardServer server(&probe);
    EXPECT_FALSE(server.HasRequestGroup()) << "a plain delegate owns no requests";

    // The scores are written out of order, 5, 9, 7, so that a delivery from highest to lowest does
    // not simply repeat the literal.
    const JsonTable helpers{{"s5", ScoreDoc("s5", 5)}, {"s9", ScoreDoc("s9", 9)}, {"s7", ScoreDoc("s7", 7)}};
    s_live->Enqueue("GET", "/high-score",
                    ContentReply::Ok(JsonTable{{"hits", JsonValue(JsonTable{{"own", ScoreDoc("own", 8)}})},
                                               {"order", JsonValue(JsonList{JsonValue("own")})},
                                               {"helper_objects", JsonValue(helpers)}}));
    s_live->Enqueue("PUT", "/high-score",
                    ContentReply::Ok(JsonTable{{"hits", JsonValue(JsonTable())},
                                               {"order", JsonValue(JsonList())},
                                               {"helper_objects", JsonValue(helpers)}}));
    // Replies are kept by method and endpoint, so this one waits behind the first GET reply and is
    // not taken by the PUT in between.
    s_live->Enqueue("GET", "/high-score", ContentReply::Code(404, "no such board"));

    server.GetLeaderboard("weekly");
    ASSERT_TRUE(PumpUntil([&] { return probe.deliveries.size() == 1; }));
    // The own entry, 8, comes from hits and the rest from the helpers; they are merged into one
    // list and the own score lands second.
    EXPECT_EQ(probe.deliveries[0], (std::vector<int>{9, 8, 7, 5}));

    // The posted 3 is not expected in the delivery: the list is made from the reply, and this
    // reply has no hit.
    server.PostLeaderboardData(3, "weekly");
    ASSERT_TRUE(PumpUntil([&] { return probe.deliveries.size() == 2; }));
    EXPECT_EQ(probe.deliveries[1], (std::vector<int>{9, 7, 5})) << "without a hit the helpers alone";

    // Without a board name the code argument is sent as an empty list, not left out.
    server.GetLeaderboard();
    ASSERT_TRUE(PumpUntil([&] { return probe.failures.size() == 1; }));
    EXPECT_EQ(probe.failures[0].Get("code").AsInt(), 404);

    // Holds the calls of both methods in the order they were made; index 1 is the PUT, which is
    // why its arguments contain a score.
    const auto gets = s_live->CallsTo("/high-score");
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(JSON::JsonEncode(gets[0].requestDataTable.Get("args")).value_or(""), Canonical(Args(R"("code":["weekly"])")));
    EXPECT_EQ(JSON::JsonEncode(gets[1].requestDataTable.Get("args")).value_or(""),
              Canonical(Args(R"("score":3, "code":["weekly"])")));
    EXPECT_EQ(JSON::JsonEncode(gets[2].requestDataTable.Get("args")).value_or(""), Canonical(Args(R"("code":[])")));
}

TEST_F(EndpointWrappersTest, UpgradesAnswerFreshAndCachedAlikeWithOneEntryPerHit)
{
    Grovik::ServerObjectFactory::RegisterType<Grovik::GrovikUpgrade>("probe_upgrade");
    StoreIdentity();
    auto upgrade = [](const std::string& id, const std::string& name)
    {
        return JsonValue(JsonTable{{"object_type", JsonValue("probe_upgrade")},
                                   {"object_id", JsonValue(id)},
                                   {"updated_on", JsonValue(int64_t{1000})},
                                   {"name", JsonValue(name)},
                                   {"order", JsonValue(1)},
                                   {"upgrade_indefinitely", JsonValue(true)}});
    };
    // The order list names u2 before u1, the reverse of how hits are written. The delivery has to
    // follow it: shield, then magnet.
    s_live->Enqueue("GET", "upgrades",
                    ContentReply::Ok(JsonTable{
                        {"hits", JsonValue(JsonTable{{"u1", upgrade("u1", "magnet")}, {"u2", upgrade("u2", "shield")}})},
                        {"order", JsonValue(JsonList{JsonValue("u2"), JsonValue("u1")})}}));

    UpgradesProbe probe;
    Grovik::UpgradesServer server(&probe);
    const std::string key = server.RequestUpgrades();
    // Fetched before pumping, because the queue lets go of an item once it has been answered.
    const auto item = Item(key);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->cacheTimeout, 300000);
    EXPECT_TRUE(item->request->cacheToDisk);
    EXPECT_EQ(item->callbacks.at(0).group, "");
    ASSERT_TRUE(PumpUntil([&] { return probe.deliveries.size() == 1; }));
    EXPECT_EQ(probe.deliveries[0], (std::vector<std::string>{"shield", "magnet"}));

    // The cached view now answers at once, through the same callback.
    server.RequestUpgrades();
    // There is no pumping between the call and this check, so the answer has to arrive inside
    // RequestUpgrades itself.
    ASSERT_EQ(probe.deliveries.size(), 2u);
    EXPECT_EQ(probe.deliveries[1], (std::vector<std::string>{"shield", "magnet"}));
    // Both are false, so a delegate cannot tell from the flag that the second answer came from the
    // cached view.
    EXPECT_EQ(probe.fromCache, (std::vector<bool>{false, false}));
}
