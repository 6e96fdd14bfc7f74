#pragma once

#include "backend/BaseOptions.h"
#include "backend/CacheSearchCriteria.h"
#include "backend/QueueItem.h"
#include "backend/Request.h"
#include "core/JsonValue.h"
#include "meta/MutationHistoryManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Grovik
{

class ServerObjectBase;

// One static call per backend endpoint. Each builds its Request (method, path, arguments,
// flags and cache searches), lets the options fill the arguments and hands it to
// Server::QueueRequest with the options' request group and cache time-out. Each answers the
// queue key ("" when no backend client runs).
namespace GrovikRequests
{

using HitSearch = std::shared_ptr<CacheSearchCriteria>;
using HelperSearches = std::vector<CacheSearchCriteria>;

// The last step of every call: fills the arguments from the options and queues the request.
std::string QueueWithOptions(const std::shared_ptr<Request>& request, const BaseOptions& options,
                             ErrorCallback error, ResponseCallback success, ResponseCallback cache);

class Users
{
public:
    class UsersOptions : public BaseOptions
    {
    public:
        explicit UsersOptions(std::vector<std::string> playerIDs = {}) : m_playerIDs(std::move(playerIDs)) {}
        void UpdateArgs(JsonTable& args) const override;

        std::vector<std::string> m_playerIDs;
    };

    class UpdateOptions : public BaseOptions
    {
    public:
        UpdateOptions(std::string countryCode = {}, std::string facebookAuthCode = {},
                      std::string facebookBusinessToken = {}, std::string name = {}, std::string facebookID = {},
                      std::string notificationToken = {}, std::string advertisingID = {}, std::string vendorID = {});
        // Only the members that are not empty.
        void UpdateArgs(JsonTable& args) const override;

        std::string m_countryCode;
        std::string m_facebookAuthCode;
        std::string m_facebookBusinessToken;
        std::string m_name;
        std::string m_facebookID;
        std::string m_notificationToken;
        std::string m_advertisingID;
        std::string m_vendorID;
    };

    class UpdatePlayerAcquisitionDataOptions : public BaseOptions
    {
    public:
        UpdatePlayerAcquisitionDataOptions(std::string playerID, std::shared_ptr<ServerObjectBase> acquisition)
            : m_playerID(std::move(playerID)), m_acquisition(std::move(acquisition))
        {
        }
        // "acquisition": every mapped key of the entry.
        void UpdateArgs(JsonTable& args) const override;
        const std::string& GetPlayerID() const { return m_playerID; }

        std::string m_playerID;
        std::shared_ptr<ServerObjectBase> m_acquisition;
    };

    class FBAuthOptions : public BaseOptions
    {
    public:
        FBAuthOptions(std::string authPlayer, std::string facebookID, std::string businessToken, std::string authToken,
                      std::string installID, std::string locale, std::string gameID, std::string gameEditionID,
                      std::string gameEditionVersion);
        // The entries that stand in for the auth payload's own.
        JsonTable GeneratePayload() const;

        std::string m_authPlayer;
        std::string m_facebookID;
        std::string m_businessToken;
        std::string m_authToken;
        std::string m_installID;
        std::string m_locale;
        std::string m_gameID;
        std::string m_gameEditionID;
        std::string m_gameEditionVersion;
    };

    // POST "users", sent before a player exists; no arguments, the locale, A/B groups and the
    // device's vendor id travel in the auth payload.
    static std::string CreateUser(const std::string& locale, ErrorCallback error, ResponseCallback success,
                                  ResponseCallback cache, const std::optional<JsonTable>& abGroups = std::nullopt);
    // GET "users/<stored player id>".
    static std::string GetUsers(const UsersOptions& options, ErrorCallback error, ResponseCallback success,
                                ResponseCallback cache);
    // PUT "users/<stored player id>".
    static std::string UpdateUser(const UpdateOptions& options, ErrorCallback error, ResponseCallback success,
                                  ResponseCallback cache);
    // PUT "users/<the options' player id>".
    static std::string UpdatePlayerAcquisitionData(const UpdatePlayerAcquisitionDataOptions& options,
                                                   ErrorCallback error, ResponseCallback success);
    // POST "users/facebook-authenticate".
    static std::string FacebookaAuthenticate(const FBAuthOptions& options, ErrorCallback error,
                                             ResponseCallback success, ResponseCallback cache);

private:
    static ServerString StoredPlayerId();
};

class Quests
{
public:
    class QuestsOptions : public BaseOptions
    {
    };

    // GET "quests", cached to disk.
    static std::string GetQuests(const QuestsOptions& options, HitSearch hit, HelperSearches helpers,
                                 ErrorCallback error, ResponseCallback success, ResponseCallback cache);
};

class GameSettings
{
public:
    static constexpr const char* SETTINGS_OBJECT_ID = "settings";

    // GET "games-settings", cached to disk, answered from the cached object "settings".
    static std::string RequestGameSettings(const BaseOptions& options, ErrorCallback error, ResponseCallback success,
                                           ResponseCallback cache);
};

class CrossPromotion
{
public:
    // GET "cross-promotion", cached to disk.
    static std::string RequestCrossPromotion(const BaseOptions& options, ErrorCallback error, ResponseCallback success,
                                             ResponseCallback cache);
};

class Economy
{
public:
    // GET "bank", cached to disk, sent while frozen.
    static std::string GetBank(const BaseOptions& options, HitSearch hit, HelperSearches helpers, ErrorCallback error,
                               ResponseCallback success, ResponseCallback cache);
    // GET "currencies", cached to disk.
    static std::string GetCurrencies(const BaseOptions& options, HitSearch hit, ErrorCallback error,
                                     ResponseCallback success, ResponseCallback cache);
    // GET "inventory", cached to disk, sent while frozen.
    static std::string GetInventory(const BaseOptions& options, HitSearch hit, HelperSearches helpers,
                                    ErrorCallback error, ResponseCallback success, ResponseCallback cache);
    // GET "inventory-items", cached to disk.
    static std::string GetInventoryItems(const BaseOptions& options, HitSearch hit, HelperSearches helpers,
                                         ErrorCallback error, ResponseCallback success, ResponseCallback cache);
    // GET "products", cached to disk.
    static std::string GetProducts(const BaseOptions& options, HitSearch hit, ErrorCallback error,
                                   ResponseCallback success, ResponseCallback cache);
    // POST "products/<product code>/purchase", sent while frozen.
    static std::string RequestPurchase(const std::string& productCode, const BaseOptions& options, ErrorCallback error,
                                       ResponseCallback success);
};

class ProductRequests
{
public:
    class GetProductsOptions : public BaseOptions
    {
    };

    // GET "products", cached to disk.
    static std::string GetProducts(const GetProductsOptions& options, HitSearch hit, HelperSearches helpers,
                                   ErrorCallback error, ResponseCallback success, ResponseCallback cache);
};

class PartialOnlineData
{
public:
    class PartialOnlineDataOptions : public BaseOptions
    {
    public:
        PartialOnlineDataOptions(std::vector<MutationHistoryManager::Mutation> data,
                                 std::optional<std::vector<std::string>> returnedTypes = std::nullopt)
            : m_data(std::move(data)), m_returnedTypes(std::move(returnedTypes))
        {
        }
        // "queue": one record per pending change in list order (a change without a description
        // sends null for it); "returned_object_types" when given.
        void UpdateArgs(JsonTable& args) const override;

        std::vector<MutationHistoryManager::Mutation> m_data;
        std::optional<std::vector<std::string>> m_returnedTypes;
    };

    // POST "partial-online-data".
    static std::string SendPartialOnlineData(const PartialOnlineDataOptions& options, ErrorCallback error,
                                             ResponseCallback success);
};

class GDPR
{
public:
    class GDPROptions : public BaseOptions
    {
    public:
        explicit GDPROptions(std::vector<std::shared_ptr<ServerObjectBase>> consentList)
            : m_consentList(std::move(consentList))
        {
        }
        // "consent_list": the uploadable keys of each element, in order.
        void UpdateArgs(JsonTable& args) const override;

        std::vector<std::shared_ptr<ServerObjectBase>> m_consentList;
    };

    // PUT "gdpr/consent": sent while frozen and before a player exists, kept until delivered.
    static std::string Update(const GDPROptions& options, ErrorCallback error, ResponseCallback success,
                              ResponseCallback cache);
};

class GrovikAnalytics
{
public:
    class AnalyticsOptions : public BaseOptions
    {
    public:
        explicit AnalyticsOptions(std::vector<JsonTable> events, bool forceRecordAnalytics = false)
            : m_events(std::move(events)), m_forceRecordAnalytics(forceRecordAnalytics)
        {
        }
        // "events"; "force_record_analytics" only when set.
        void UpdateArgs(JsonTable& args) const override;

        std::vector<JsonTable> m_events;
        bool m_forceRecordAnalytics = false;
    };

    // POST "analytics_events": sent while frozen, kept until delivered.
    static std::string Send(const AnalyticsOptions& options, ErrorCallback error = {}, ResponseCallback success = {});
};

class PostcardsRequest
{
public:
    // GET "/postcards", cached to disk.
    static std::string GetPostcards(const BaseOptions& options, HitSearch hit, ErrorCallback error,
                                    ResponseCallback success, ResponseCallback cache);
};

class GameStorage
{
public:
    static constexpr const char* LEGACY_ENDPOINT = "player-game_storage";
    static constexpr const char* MULTI_ENDPOINT = "player-game-multi-storage";
    static constexpr const char* LEGACY_CLEARED_KEY = "LECACY_DATA_CLEARED";

    class StorageLoadOptions : public BaseOptions
    {
    public:
        explicit StorageLoadOptions(std::string bucketName) : m_bucketName(std::move(bucketName)) {}
        const std::string& GetBucketName() const { return m_bucketName; }

        std::string m_bucketName;
    };

    class StorageSaveOptions : public BaseOptions
    {
    public:
        StorageSaveOptions(JsonTable storeData, ServerString bucketName)
            : m_storeData(std::move(storeData)), m_bucketName(std::move(bucketName))
        {
        }
        // "stored_data": the table.
        void UpdateArgs(JsonTable& args) const override;
        const ServerString& GetBucketName() const { return m_bucketName; }

        JsonTable m_storeData;
        ServerString m_bucketName;
    };

    // GET "player-game_storage", sent while frozen.
    static std::string LoadLegacyPlayerGameStorage(const BaseOptions& options, ErrorCallback error,
                                                   ResponseCallback success);
    // PUT "player-game_storage" with the marker that the old copy was taken over.
    static std::string ClearLegacyPlayerGameStorage(ErrorCallback error = {}, ResponseCallback success = {});
    // GET "player-game-multi-storage/<bucket>", sent while frozen.
    static std::string LoadPlayerGameStorage(const StorageLoadOptions& options, ErrorCallback error,
                                             ResponseCallback success);
    // PUT "player-game-multi-storage/<bucket>", sent while frozen.
    static std::string SavePlayerGameStorage(const StorageSaveOptions& options, ErrorCallback error = {},
                                             ResponseCallback success = {});
};

class Leaderboard
{
public:
    static constexpr const char* ENDPOINT = "/high-score";

    class GetLeaderboard : public BaseOptions
    {
    public:
        GetLeaderboard() = default;
        explicit GetLeaderboard(std::vector<std::string> codes) : m_code(std::move(codes)) {}
        // "code": the codes.
        void UpdateArgs(JsonTable& args) const override;

        std::vector<std::string> m_code;
    };

    class PostLeaderboard : public BaseOptions
    {
    public:
        PostLeaderboard(int32_t score, std::vector<std::string> codes) : m_score(score), m_code(std::move(codes)) {}
        // "score", then "code".
        void UpdateArgs(JsonTable& args) const override;

        int32_t m_score = 0;
        std::vector<std::string> m_code;
    };

    // GET "/high-score".
    static std::string RequestLeaderboardScore(const GetLeaderboard& options, ErrorCallback error,
                                               ResponseCallback success, ResponseCallback cache);
    // PUT "/high-score".
    static std::string PostLeaderboardScore(const PostLeaderboard& options, ErrorCallback error,
                                            ResponseCallback success, ResponseCallback cache);
};

class Upgrades
{
public:
    // GET "upgrades", cached to disk.
    static std::string GetUpgrades(const BaseOptions& options, HitSearch hit, ErrorCallback error,
                                   ResponseCallback success, ResponseCallback cache);
};

class Debug
{
public:
    class DebugDumpOptions : public BaseOptions
    {
    public:
        DebugDumpOptions(std::string logText, std::string logCategory)
            : m_logText(std::move(logText)), m_logCategory(std::move(logCategory))
        {
        }
        // "log_text", "log_category".
        void UpdateArgs(JsonTable& args) const override;

        std::string m_logText;
        std::string m_logCategory;
    };

    // POST "debug-dump".
    static std::string DebugDump(const DebugDumpOptions& options, ErrorCallback error, ResponseCallback success,
                                 ResponseCallback cache);
};

} // namespace GrovikRequests

} // namespace Grovik
