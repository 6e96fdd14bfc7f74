#pragma once

#include "backend/AuthDetails.h"
#include "backend/OrderedMap.h"
#include "backend/QueueItem.h"
#include "backend/ReplyDecoder.h"
#include "backend/Request.h"
#include "backend/ServerCache.h"
#include "core/MonoSingleton.h"
#include "platform/HttpClient.h"
#include "platform/Routine.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Grovik
{

class ResponseObjectHandler;
class ServerObjectBase;

// The backend client: the player identity, the object cache and the one request queue through
// which every call to the backend goes. Requests are answered from the cache where it can,
// otherwise queued and sent, signed, by a ticker every QUEUE_REFRESH_TIME seconds; replies are
// decoded off the main thread and end in the finished or error callbacks of every caller.
class Server : public Core::MonoSingleton<Server>
{
public:
    enum class ServerEnviromentID : int
    {
        UNKNOWN = 0,
        STAGING = 1,
        UAT = 2,
        LIVE = 3,
        NUM = 4,
    };

    using RequestQueue = OrderedMap<std::shared_ptr<QueueItem>>;

    static constexpr float QUEUE_REFRESH_TIME = 0.5f;
    static constexpr float QUEUE_REFRESH_TIME_NO_NETWORK = 5.0f;
    static constexpr double QUEUE_REFRESH_TIME_PROCESSING_FALLBACK = 30000.0;
    static constexpr int MAX_RETRIES = 2;
    static constexpr const char* INSTALLED_ON_VERSION_KEY = "installed_on_version_key";
    static constexpr const char* CURRENT_SERVER_ENVIRONMENT_KEY = "currentServerEnviroment";
    static constexpr const char* GAME_EDITION_ID = "android";

    // Content codes and HTTP statuses.
    static constexpr int NO_CODE_RETURNED = -1;
    static constexpr int NOTHING = 0;
    static constexpr int REQUEST_SUCCESS = 200;
    static constexpr int CREATE_SUCCESS = 201;
    static constexpr int PROCESSING = 202;
    static constexpr int UPDATE_SUCCESS = 203;
    static constexpr int AUTH_SUCCESS = 205;
    static constexpr int UNAUTHORIZED = 401;
    static constexpr int FORBIDDEN = 403;
    static constexpr int NOT_FOUND = 404;
    static constexpr int CONFLICT = 409;
    static constexpr int LIVE_REDIRECT_ERROR = 421;
    static constexpr int LOCKED = 423;
    static constexpr int FAILED_DEPENDENCY = 424;
    static constexpr int VERSION_ERROR = 426;
    static constexpr int SOFT_SERVER_MAINTENANCE = 428;
    static constexpr int MAINTENANCE_ERROR = 503;
    static constexpr int REQUEST_TIMEOUT = -100;
    static constexpr int NETWORK_LOSS = -101;
    // Client-made: the reply's body passed the HTTP layer's body cap (not retried).
    static constexpr int REPLY_TOO_LARGE = -102;

    Server();
    ~Server() override;

    // The only road to the backend: answers from the cache where it can, otherwise queues the
    // request (or joins an identical one already queued). Returns the queue key.
    std::string QueueRequest(std::shared_ptr<Request> request, const std::string& groupId, ErrorCallback error,
                             ResponseCallback finished, ResponseCallback cache, int64_t cacheTimeout,
                             std::shared_ptr<ServerObjectBase> dependantObject = nullptr, float responseTimeout = -1.0f);

    // Base address + endpoint [+ "/" + object id] [+ "/" + action], the two segments escaped.
    std::string CreateAuthURLPrefix(const std::string& endpoint, const ServerString& serverObject,
                                    const ServerString& action) const;
    // Base64 HMAC-SHA256 of the argument text keyed by the item's URL prefix; "" without arguments text.
    std::string CreateQueueKey(const QueueItem& item) const;
    bool KeyExistsAndIsActive(const std::string& key) const;

    // Removes the callbacks of a request group from every item; empty groups are ignored.
    void CancelGroupRequest(const std::string& groupId);
    void UnqueueRequest(const std::string& queueKey);
    void MarkRequestAsTrashable(const std::string& requestId, bool ditch);

    void PauseQueue() { m_queuePaused = true; }
    void UnPauseQueue() { m_queuePaused = false; }
    bool IsQueuePaused() const { return m_queuePaused; }
    // One queue check now, unless paused.
    void FlushQueue();
    void StartQueue();
    void WriteOutCache(bool threaded);

    std::shared_ptr<ServerObjectDocument> GetObjectFromCache(const std::string& key);
    template <class T>
    std::shared_ptr<T> GetObjectFromCache(const std::string& key)
    {
        return std::dynamic_pointer_cast<T>(GetObjectFromCache(key));
    }
    template <class T>
    std::shared_ptr<T> CreateServerObject()
    {
        return m_serverCache->CreateServerObject<T>();
    }
    void RemoveServerObject(const ServerObjectDocument& document);
    void SetCacheItemImportant(const std::string& key, bool important);
    void ClearCache();
    void NukeLocalCache();

    const RequestQueue& GetRequestQueue() const { return m_requestQueue; }
    // Retry-from-disk requests of this run that ended without any answer from the server, by
    // queue key: the snapshots keep them for the next start (they are not sent again now).
    const OrderedMap<std::shared_ptr<Request>>& GetRequestsKeptForNextRun() const { return m_keptForNextRun; }
    ServerCache& GetServerCache() { return *m_serverCache; }
    const std::shared_ptr<ServerCache>& GetServerCachePointer() const { return m_serverCache; }
    bool NetworkLoss() const { return m_networkLoss; }
    int64_t GetUTCOffset() const { return m_lastServerTimeOffset; }
    int64_t GetServerAdjustedEpochTimeMills() const;
    bool IsNewInstallation() const { return m_isNewInstallation; }
    bool IsNewVersion() const { return m_isNewVersion; }
    bool IsCurrentEnvironmentLive() const { return m_currentEnviroment == ServerEnviromentID::LIVE; }
    ServerEnviromentID GetCurrentEnvironment() const { return m_currentEnviroment; }
    const std::string& GetBaseURI() const { return m_baseURI; }

    // Identity.
    AuthDetails& GetAuthDetails() { return m_authDetails; }
    const AuthDetails& GetAuthDetails() const { return m_authDetails; }
    AuthDetails& GetAuthPlayer() { return m_authDetails; }
    bool GetRequestsFrozen() const { return m_authDetails.freezeRequests; }
    // Loads the stored identity; true when it has a player id.
    bool LoadFromPlayerPreferences();
    // A new install identity (install id and edition); nothing is saved.
    virtual void NewAuthPlayer();
    // The auth payload of one send; `uri` is the request's URL prefix.
    JsonTable CreateAuthPayload(Request& request, const std::string& uri);
    // key=value pairs joined by "&", keys and values escaped.
    static std::string SerializePayload(const JsonTable& payload);
    // The query escaping of keys, values and path segments (on UTF-8 bytes).
    static std::string EscapeQueryText(std::string_view text);

    static bool CheckStatusCodeSuccess(int code);
    // Frozen mode follows the presence of "freeze_requests" in a success's "extra_data".
    bool ShouldFreezeRequests(const JsonValue& extraData);
    // For a maintenance popup's button.
    void ProcessMaintenancePopupCallback() { UnPauseQueue(); }

    // Settings of the run, taken when the client starts (and by later environment switches).
    // An override base address replaces the address of whatever environment is current.
    static void SetBaseAddressOverride(const std::string& baseAddress);
    static const std::string& BaseAddressOverride();
    // The addresses of the two environments (normally the build configuration's).
    static void SetEnvironmentAddresses(const std::string& liveAddress, const std::string& testAddress);
    // Connect and total time-outs of each transfer (15 s and 60 s by default).
    static void SetTransferTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
    // Back to the build's addresses and the default time-outs.
    static void ResetSettings();

    void OnStart() override;
    void OnAppPause(bool paused) override;
    void OnDestroy() override;

protected:
    void Init() override;
    virtual bool IsProjectVersion();
    virtual void AddObjectsTypesToKeepInCache();
    virtual void RegisterServerObjects();
    virtual void SetURLForEnviroment();
    virtual void ProcessLiveRedirect();
    virtual void ProcessUpdateAvailable();
    virtual void ProcessServerMaintenance();
    virtual void ProcessUserLocked();
    virtual void ProcessProcessing();

    // Reply handling.
    bool CheckServerKnownErrors(const std::shared_ptr<QueueItem>& item, const Platform::HttpResponse& response);
    void RetryQueueItem(const std::shared_ptr<QueueItem>& item, bool forceRetry);
    void QueueItemError(const std::shared_ptr<QueueItem>& item, const JsonTable& error);
    void KeepForNextRun(const std::shared_ptr<QueueItem>& item);

    std::vector<std::string> m_objectTypesToKeepInCache;

private:
    void InitialiseCache();
    void CheckQueue();
    void AuthRequest(const std::shared_ptr<QueueItem>& item);
    void ReplyArrived(const std::shared_ptr<QueueItem>& item, const std::string& method,
                      Platform::HttpResponse&& response);
    Platform::Routine ProcessResponseRecieved(std::shared_ptr<QueueItem> item, std::string method,
                                              Platform::HttpResponse response);
    void HandleContent(const std::shared_ptr<QueueItem>& item, const JsonValue& content);
    void FinishItem(const std::shared_ptr<QueueItem>& item, const JsonTable& resources);
    Platform::Routine ResponseTimeoutRoutine(std::shared_ptr<QueueItem> item, float seconds);
    double ProcessingWaitMilliseconds() const;
    void SaveEnvironment();

    static Platform::Routine Ticker(Platform::Ref<Server> server);
    static Platform::Routine ProcessingWait(Platform::Ref<Server> server, double seconds);

    RequestQueue m_requestQueue;
    OrderedMap<std::shared_ptr<Request>> m_keptForNextRun;
    bool m_queueActive = false;
    bool m_tickerRunning = false;
    std::string m_baseURI;
    std::shared_ptr<ServerCache> m_serverCache;
    bool m_networkLoss = false;
    bool m_queuePaused = false;
    int64_t m_lastServerTimeOffset = 0;
    bool m_isNewVersion = false;
    bool m_isNewInstallation = false;
    ServerEnviromentID m_currentEnviroment = ServerEnviromentID::UNKNOWN;
    AuthDetails m_authDetails;
    // Replies are decoded here; its thread is joined before the rest of the client goes.
    ReplyDecoder m_replyDecoder;
};

} // namespace Grovik
