/*
 * Builds the backend requests of the game client, one function per call, and queues them on the
 * Server. A call makes its Request with NewRequest, sets the routing and cache fields that differ
 * from the defaults, then passes it to QueueWithOptions, where the options write their values into
 * the request's args. CreateUser has no options and goes through QueueWithoutOptions instead. The
 * result is the text QueueRequest returns, or an empty string when there is no server. No state is
 * kept here between calls.
 */
#include "backend/requests/GrovikRequests.h"

#include "backend/Server.h"
#include "backend/objects/ServerObjectBase.h"
#include "core/VendorId.h"

#include <utility>

namespace Grovik::GrovikRequests
{

namespace
{

// Keeps the order and any duplicates. An empty vector gives an empty list, so the key it is stored
// under is still sent.
JsonValue TextList(const std::vector<std::string>& texts)
{
    JsonList list;
    list.reserve(texts.size());
    for (const std::string& text : texts)
    {
        list.emplace_back(text);
    }
    return JsonValue(std::move(list));
}

// Leaves the key out altogether for empty text. A caller therefore cannot use an empty string to
// blank a value on the backend through this helper.
void SetIfNotEmpty(JsonTable& args, const char* key, const std::string& value)
{
    if (!value.empty())
    {
        args.Set(key, JsonValue(value));
    }
}

// Sets just the method and endpoint; the other fields keep the defaults of Request until the
// caller changes them. The instance is not checked for null here, because the queue functions do
// that before they use it.
std::shared_ptr<Request> NewRequest(const char* method, const std::string& endpoint)
{
    // The request reads the client's identity when made: bring the client up first.
    Server::Instance();
    auto request = std::make_shared<Request>();
    request->method = method;
    request->endpoint = endpoint;
    return request;
}

// For calls that carry no options: the request's args stay untouched, the group id is empty and
// the cache timeout is 0. Without a server the callbacks are dropped uncalled, so an empty result
// is the one sign that nothing was queued.
std::string QueueWithoutOptions(const std::shared_ptr<Request>& request, ErrorCallback error, ResponseCallback success,
                                ResponseCallback cache)
{
    Server* server = Server::Instance();
    if (server == nullptr)
    {
        return std::string();
    }
    return server->QueueRequest(request, std::string(), std::move(error), std::move(success), std::move(cache), 0,
                                nullptr, -1.0f);
}

} // namespace

// Without a server this returns an empty string and neither error nor success is called. The
// options are read during this call and no reference to them is kept here, so a caller may pass a
// local object.
std::string QueueWithOptions(const std::shared_ptr<Request>& request, const BaseOptions& options,
                             ErrorCallback error, ResponseCallback success, ResponseCallback cache)
{
    // Must come before QueueRequest, which has to receive the request with its args already filled
    // in.
    options.UpdateArgs(request->requestData.args);
    Server* server = Server::Instance();
    if (server == nullptr)
    {
        return std::string();
    }
    return server->QueueRequest(request, options.requestGroupId, std::move(error), std::move(success),
                                std::move(cache), options.cacheTimeOut, nullptr, -1.0f);
}

// Users

void Users::UsersOptions::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    // Set even when there are no ids, in which case the backend gets an empty list rather than a
    // missing key.
    args.Set("player_ids", TextList(m_playerIDs));
}

// All eight parameters are strings, so swapped arguments compile without complaint. Note that
// facebookID comes fifth, after the name, and not next to the other two Facebook values.
Users::UpdateOptions::UpdateOptions(std::string countryCode, std::string facebookAuthCode,
                                    std::string facebookBusinessToken, std::string name, std::string facebookID,
                                    std::string notificationToken, std::string advertisingID, std::string vendorID)
    : m_countryCode(std::move(countryCode)),
      m_facebookAuthCode(std::move(facebookAuthCode)),
      m_facebookBusinessToken(std::move(facebookBusinessToken)),
      m_name(std::move(name)),
      m_facebookID(std::move(facebookID)),
      m_notificationToken(std::move(notificationToken)),
      m_advertisingID(std::move(advertisingID)),
      m_vendorID(std::move(vendorID))
{
}

// Sends just the fields that have text, so a partial update leaves the rest unmentioned. With name
// "Ann" and the other seven empty, the args gain "name": "Ann" and nothing more beyond what the
// base class writes.
void Users::UpdateOptions::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    SetIfNotEmpty(args, "country", m_countryCode);
    SetIfNotEmpty(args, "facebook_auth_code", m_facebookAuthCode);
    SetIfNotEmpty(args, "facebook_id", m_facebookID);
    SetIfNotEmpty(args, "facebook_business_token", m_facebookBusinessToken);
    SetIfNotEmpty(args, "name", m_name);
    SetIfNotEmpty(args, "push_notification_token", m_notificationToken);
    SetIfNotEmpty(args, "advertising_id", m_advertisingID);
    SetIfNotEmpty(args, "vendor_id", m_vendorID);
}

void Users::UpdatePlayerAcquisitionDataOptions::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    // The key is written either way: without acquisition data it carries a default JsonValue
    // instead of being left out.
    args.Set("acquisition", m_acquisition ? JsonValue(m_acquisition->GenerateHashTable(false)) : JsonValue());
}

// Nine string parameters in a row, so the order is the one thing that tells them apart. authPlayer
// is sent as auth_player_id and authToken as facebook_auth_code.
Users::FBAuthOptions::FBAuthOptions(std::string authPlayer, std::string facebookID, std::string businessToken,
                                    std::string authToken, std::string installID, std::string locale,
                                    std::string gameID, std::string gameEditionID, std::string gameEditionVersion)
    : m_authPlayer(std::move(authPlayer)),
      m_facebookID(std::move(facebookID)),
      m_businessToken(std::move(businessToken)),
      m_authToken(std::move(authToken)),
      m_installID(std::move(installID)),
      m_locale(std::move(locale)),
      m_gameID(std::move(gameID)),
      m_gameEditionID(std::move(gameEditionID)),
      m_gameEditionVersion(std::move(gameEditionVersion))
{
}

// Unlike UpdateOptions, which skips empty text, this writes all nine keys, with an empty string
// where a value was not given. The table is meant for unAuthPayload and does not pass through
// UpdateArgs.
JsonTable Users::FBAuthOptions::GeneratePayload() const
{
    return JsonTable{{"auth_player_id", JsonValue(m_authPlayer)},
                     {"facebook_id", JsonValue(m_facebookID)},
                     {"facebook_business_token", JsonValue(m_businessToken)},
                     {"facebook_auth_code", JsonValue(m_authToken)},
                     {"install_id", JsonValue(m_installID)},
                     {"locale", JsonValue(m_locale)},
                     {"game_id", JsonValue(m_gameID)},
                     {"game_edition_id", JsonValue(m_gameEditionID)},
                     {"game_edition_version", JsonValue(m_gameEditionVersion)}};
}

// Gives no value, rather than an empty string, when there is no server or no player id yet, so
// uriObject stays unset in both cases. The id is copied at the time of the call: a request built
// before the player is authenticated does not pick up the id later.
ServerString Users::StoredPlayerId()
{
    Server* server = Server::Instance();
    if (server == nullptr || server->GetAuthDetails().authPlayerId.empty())
    {
        return std::nullopt;
    }
    return server->GetAuthDetails().authPlayerId;
}

// The values go into unAuthPayload and not into args, as in FacebookaAuthenticate. No stored
// player id is read, because this is the call that creates the user.
std::string Users::CreateUser(const std::string& locale, ErrorCallback error, ResponseCallback success,
                              ResponseCallback cache, const std::optional<JsonTable>& abGroups)
{
    auto request = NewRequest("POST", "users");
    request->onlyUseCache = false;
    JsonTable payload;
    payload.Set("locale", JsonValue(locale));
    // Without groups the key is absent. A table that is given but empty is still sent, as an empty
    // table.
    if (abGroups)
    {
        payload.Set("client_ab_groups", JsonValue(*abGroups));
    }
    payload.Set("vendor_id", JsonValue(Core::VendorId::get()));
    request->unAuthPayload = std::move(payload);
    return QueueWithoutOptions(request, std::move(error), std::move(success), std::move(cache));
}

std::string Users::GetUsers(const UsersOptions& options, ErrorCallback error, ResponseCallback success,
                            ResponseCallback cache)
{
    auto request = NewRequest("GET", "users");
    // The stored player is named in uriObject, while the ids asked for in the options travel
    // separately as player_ids.
    request->uriObject = StoredPlayerId();
    request->ignoreFrozenRequestsFlag = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

std::string Users::UpdateUser(const UpdateOptions& options, ErrorCallback error, ResponseCallback success,
                              ResponseCallback cache)
{
    auto request = NewRequest("PUT", "users");
    // The update is aimed at the stored player; the options supply the changed values and have no
    // say in whose they are.
    request->uriObject = StoredPlayerId();
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Uses the same method and endpoint as UpdateUser, but takes the player id from the options
// instead of the stored authentication details. There is no cache callback to pass on, hence the
// nullptr.
std::string Users::UpdatePlayerAcquisitionData(const UpdatePlayerAcquisitionDataOptions& options, ErrorCallback error,
                                               ResponseCallback success)
{
    auto request = NewRequest("PUT", "users");
    request->uriObject = options.GetPlayerID();
    return QueueWithOptions(request, options, std::move(error), std::move(success), nullptr);
}

// The options are used twice: GeneratePayload puts the nine login fields into unAuthPayload, and
// QueueWithOptions then lets the same options write the args. The action is what separates this
// POST to "users" from the one in CreateUser.
std::string Users::FacebookaAuthenticate(const FBAuthOptions& options, ErrorCallback error, ResponseCallback success,
                                         ResponseCallback cache)
{
    auto request = NewRequest("POST", "users");
    request->action = std::string("facebook-authenticate");
    request->unAuthPayload = options.GeneratePayload();
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Quests, settings, cross-promotion

std::string Quests::GetQuests(const QuestsOptions& options, HitSearch hit, HelperSearches helpers, ErrorCallback error,
                              ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "quests");
    // The searches must be on the request before it is queued, as QueueRequest takes them from
    // nowhere else. Both were passed by value, so moving them leaves the caller's copies alone.
    request->hitCacheSearch = std::move(hit);
    request->helperCacheSearch = std::move(helpers);
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

std::string GameSettings::RequestGameSettings(const BaseOptions& options, ErrorCallback error, ResponseCallback success,
                                              ResponseCallback cache)
{
    auto request = NewRequest("GET", "games-settings");
    // The settings are looked up under one fixed object id, so this call takes no hit search from
    // the caller.
    request->cacheObjectIDs = std::vector<std::string>{SETTINGS_OBJECT_ID};
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Sets neither a hit search nor object ids: apart from the options, storing to disk is the one
// departure from a default request.
std::string CrossPromotion::RequestCrossPromotion(const BaseOptions& options, ErrorCallback error,
                                                  ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "cross-promotion");
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Economy and products

std::string Economy::GetBank(const BaseOptions& options, HitSearch hit, HelperSearches helpers, ErrorCallback error,
                             ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "bank");
    request->hitCacheSearch = std::move(hit);
    request->helperCacheSearch = std::move(helpers);
    request->cacheToDisk = true;
    // Bank and inventory reads set this flag; the reads of currencies, inventory items and
    // products leave it at its default. Keep that split in mind when copying one of these
    // functions.
    request->ignoreFrozenRequestsFlag = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Takes no helper searches, so helperCacheSearch keeps its default, unlike in GetBank.
std::string Economy::GetCurrencies(const BaseOptions& options, HitSearch hit, ErrorCallback error,
                                   ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "currencies");
    request->hitCacheSearch = std::move(hit);
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Configured exactly like GetBank apart from the endpoint, so a change to how one of them is
// cached or frozen probably belongs in both.
std::string Economy::GetInventory(const BaseOptions& options, HitSearch hit, HelperSearches helpers,
                                  ErrorCallback error, ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "inventory");
    request->hitCacheSearch = std::move(hit);
    request->helperCacheSearch = std::move(helpers);
    request->cacheToDisk = true;
    request->ignoreFrozenRequestsFlag = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Differs from GetInventory in more than its endpoint: ignoreFrozenRequestsFlag is left at its
// default here.
std::string Economy::GetInventoryItems(const BaseOptions& options, HitSearch hit, HelperSearches helpers,
                                       ErrorCallback error, ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "inventory-items");
    request->hitCacheSearch = std::move(hit);
    request->helperCacheSearch = std::move(helpers);
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Reads the same endpoint as ProductRequests::GetProducts, but with plain BaseOptions and without
// helper searches.
std::string Economy::GetProducts(const BaseOptions& options, HitSearch hit, ErrorCallback error,
                                 ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "products");
    request->hitCacheSearch = std::move(hit);
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// The product is named by uriObject and the operation by the action; the args hold just what the
// options add. For product "gems_1" the request is a POST to "products" with uriObject "gems_1"
// and action "purchase". It takes no cache callback and does not ask for the reply to be stored on
// disk.
std::string Economy::RequestPurchase(const std::string& productCode, const BaseOptions& options, ErrorCallback error,
                                     ResponseCallback success)
{
    auto request = NewRequest("POST", "products");
    request->uriObject = productCode;
    request->action = std::string("purchase");
    request->ignoreFrozenRequestsFlag = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), nullptr);
}

// The variant for callers with GetProductsOptions, whose own values reach the args through
// QueueWithOptions. It also accepts helper searches, which Economy::GetProducts does not.
std::string ProductRequests::GetProducts(const GetProductsOptions& options, HitSearch hit, HelperSearches helpers,
                                         ErrorCallback error, ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "products");
    request->hitCacheSearch = std::move(hit);
    request->helperCacheSearch = std::move(helpers);
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Turns the recorded mutations into the "queue" list, in the order of m_data. For example, a BANK
// change with index 3, key "gold" and amount 50 becomes an element with mutation_index 3,
// object_type "bank", and parameters holding amount 50 and currency_code "gold". An inventory
// change with key "axe" would hold item_code "axe" and object_type "base_inventory" instead.
void PartialOnlineData::PartialOnlineDataOptions::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    JsonList queue;
    queue.reserve(m_data.size());
    for (const MutationHistoryManager::Mutation& change : m_data)
    {
        // This one test picks both the key name and the object type, so the two agree. Any type
        // other than BANK is sent as inventory, which a newly added ObjectType would be too unless
        // it is handled here.
        const bool bank = change.objectType == MutationHistoryManager::ObjectType::BANK;
        // The description key is present even when the change has none; it then carries a default
        // JsonValue.
        JsonTable parameters{{"type", JsonValue(change.type)},
                             {"amount", JsonValue(change.amount)},
                             {"description", change.description ? JsonValue(*change.description) : JsonValue()}};
        parameters.Set(bank ? "currency_code" : "item_code", JsonValue(change.objectKey));
        // Moves parameters away, so the item or currency code has to be set before this point.
        queue.emplace_back(JsonTable{{"mutation_index", JsonValue(change.mutationIndex)},
                                     {"object_type", JsonValue(bank ? "bank" : "base_inventory")},
                                     {"parameters", JsonValue(std::move(parameters))}});
    }
    args.Set("queue", JsonValue(std::move(queue)));
    // Left out when no types were given. A list that is given but empty is sent as an empty list,
    // so the two cases stay distinct for the backend.
    if (m_returnedTypes)
    {
        args.Set("returned_object_types", TextList(*m_returnedTypes));
    }
}

std::string PartialOnlineData::SendPartialOnlineData(const PartialOnlineDataOptions& options, ErrorCallback error,
                                                     ResponseCallback success)
{
    // The mutations travel in the args, so no uriObject or action is set.
    auto request = NewRequest("POST", "partial-online-data");
    return QueueWithOptions(request, options, std::move(error), std::move(success), nullptr);
}

// Consent and analytics

void GDPR::GDPROptions::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    JsonList list;
    list.reserve(m_consentList.size());
    for (const std::shared_ptr<ServerObjectBase>& element : m_consentList)
    {
        // A null element still takes up a place in the list, so the positions match those in
        // m_consentList. The elements are generated with true here, whereas the acquisition data
        // above is generated with false.
        list.push_back(element ? JsonValue(element->GenerateHashTable(true)) : JsonValue());
    }
    args.Set("consent_list", JsonValue(std::move(list)));
}

std::string GDPR::Update(const GDPROptions& options, ErrorCallback error, ResponseCallback success,
                         ResponseCallback cache)
{
    auto request = NewRequest("PUT", "gdpr");
    request->action = std::string("consent");
    request->ignoreFrozenRequestsFlag = true;
    // Consent updates and analytics events are the two requests in this namespace that turn this
    // on. A new call that has to outlast a failed attempt needs it set explicitly, since
    // NewRequest does not do so.
    request->retryRequestFromDisk = true;
    request->onlyUseCache = false;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

void GrovikAnalytics::AnalyticsOptions::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    JsonList events;
    events.reserve(m_events.size());
    for (const JsonTable& event : m_events)
    {
        // Copies the event, because the options are const and remain the caller's to use again.
        events.emplace_back(event);
    }
    args.Set("events", JsonValue(std::move(events)));
    // The key appears just when recording is forced; otherwise it is absent rather than false.
    if (m_forceRecordAnalytics)
    {
        args.Set("force_record_analytics", JsonValue(true));
    }
}

// Shares the frozen and disk retry flags with GDPR::Update but leaves onlyUseCache at its default.
// The events are in the args by the time the request is queued.
std::string GrovikAnalytics::Send(const AnalyticsOptions& options, ErrorCallback error, ResponseCallback success)
{
    auto request = NewRequest("POST", "analytics_events");
    request->ignoreFrozenRequestsFlag = true;
    request->retryRequestFromDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), nullptr);
}

std::string PostcardsRequest::GetPostcards(const BaseOptions& options, HitSearch hit, ErrorCallback error,
                                           ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "/postcards");
    request->hitCacheSearch = std::move(hit);
    // The reply may be kept on disk, and the caller's hit search is what looks through the cached
    // objects.
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Cloud storage

void GameStorage::StorageSaveOptions::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    // The whole table is sent as one value under a single key, so its own keys cannot collide with
    // those the base class writes.
    args.Set("stored_data", JsonValue(m_storeData));
}

// The legacy storage is not divided into buckets: no action is set, whereas LoadPlayerGameStorage
// puts the bucket name there.
std::string GameStorage::LoadLegacyPlayerGameStorage(const BaseOptions& options, ErrorCallback error,
                                                     ResponseCallback success)
{
    auto request = NewRequest("GET", LEGACY_ENDPOINT);
    request->ignoreFrozenRequestsFlag = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), nullptr);
}

// Clears by overwriting and not by deleting: it PUTs a table whose one entry is LEGACY_CLEARED_KEY
// set to true. A later LoadLegacyPlayerGameStorage should therefore expect that marker rather than
// an empty reply, and code that reads the legacy data has to check for it.
std::string GameStorage::ClearLegacyPlayerGameStorage(ErrorCallback error, ResponseCallback success)
{
    auto request = NewRequest("PUT", LEGACY_ENDPOINT);
    request->ignoreFrozenRequestsFlag = true;
    // A local object is enough, because its table is copied into the args before this function
    // returns. The bucket argument would have no effect, as the action is not set from it here.
    const StorageSaveOptions options(JsonTable{{LEGACY_CLEARED_KEY, JsonValue(true)}}, std::nullopt);
    return QueueWithOptions(request, options, std::move(error), std::move(success), nullptr);
}

std::string GameStorage::LoadPlayerGameStorage(const StorageLoadOptions& options, ErrorCallback error,
                                               ResponseCallback success)
{
    auto request = NewRequest("GET", MULTI_ENDPOINT);
    // The bucket selects what is loaded through the action, so it has to match the one given to
    // SavePlayerGameStorage for the same data.
    request->action = options.GetBucketName();
    request->ignoreFrozenRequestsFlag = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), nullptr);
}

// The bucket name goes into the action and the data into the args as stored_data, both taken from
// the same options. The frozen flag is set on the load and the save alike.
std::string GameStorage::SavePlayerGameStorage(const StorageSaveOptions& options, ErrorCallback error,
                                               ResponseCallback success)
{
    auto request = NewRequest("PUT", MULTI_ENDPOINT);
    request->action = options.GetBucketName();
    request->ignoreFrozenRequestsFlag = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), nullptr);
}

// Leaderboards, upgrades, debug

void Leaderboard::GetLeaderboard::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    args.Set("code", TextList(m_code));
}

// One score is sent along with the whole list of codes, not a score per code. With score 1200 and
// codes "daily" and "weekly", the args hold the number once and a list of two texts.
void Leaderboard::PostLeaderboard::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    args.Set("score", JsonValue(m_score));
    args.Set("code", TextList(m_code));
}

std::string Leaderboard::RequestLeaderboardScore(const GetLeaderboard& options, ErrorCallback error,
                                                 ResponseCallback success, ResponseCallback cache)
{
    // Reading and posting share ENDPOINT, so the method alone tells the backend which of the two
    // is meant.
    auto request = NewRequest("GET", ENDPOINT);
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Sends a PUT despite the name. The reply is not marked for storing on disk, and neither is that
// of the read above.
std::string Leaderboard::PostLeaderboardScore(const PostLeaderboard& options, ErrorCallback error,
                                              ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("PUT", ENDPOINT);
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Follows the pattern of GetCurrencies: a hit search and disk caching, with no helper searches and
// the frozen flag at its default.
std::string Upgrades::GetUpgrades(const BaseOptions& options, HitSearch hit, ErrorCallback error,
                                  ResponseCallback success, ResponseCallback cache)
{
    auto request = NewRequest("GET", "upgrades");
    request->hitCacheSearch = std::move(hit);
    request->cacheToDisk = true;
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

// Both keys are written even when their text is empty, so the backend can count on finding them.
void Debug::DebugDumpOptions::UpdateArgs(JsonTable& args) const
{
    BaseOptions::UpdateArgs(args);
    args.Set("log_text", JsonValue(m_logText));
    args.Set("log_category", JsonValue(m_logCategory));
}

std::string Debug::DebugDump(const DebugDumpOptions& options, ErrorCallback error, ResponseCallback success,
                             ResponseCallback cache)
{
    // No cache, retry or frozen flag is changed, so a dump is handled with the defaults of
    // Request.
    auto request = NewRequest("POST", "debug-dump");
    return QueueWithOptions(request, options, std::move(error), std::move(success), std::move(cache));
}

} // namespace Grovik::GrovikRequests
