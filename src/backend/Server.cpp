/*
 * Carries the client's requests to the backend and hands the replies to the callers' callbacks.
 * QueueRequest answers from the cache where it may; otherwise it stores an item under a key made
 * from address and arguments, so equal requests share one transfer. A timed routine runs
 * CheckQueue, which sends whatever is waiting, and a reply routine decodes each answer and
 * finishes, fails or repeats the item. Item status is the shared state: a retry merely sets REPEAT
 * and leaves the sending to a later pass. Init has to come first, because it settles the address,
 * the identity and the registered object types before the cache is loaded.
 */
#include "backend/Server.h"

#include "ads/Dispatcher.h"
#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/objects/GameStorage.h"
#include "backend/objects/Player.h"
#include "backend/objects/ServerObjectBase.h"
#include "backend/objects/ServerObjectDocument.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/Application.h"
#include "core/BuildConfig.h"
#include "core/Date.h"
#include "core/JSON.h"
#include "core/debugging/Debugger.h"
#include "meta/objects/EconomyServerObjects.h"
#include "services/GDPRConsentRecord.h"
#include "services/PostcardData.h"
#include "ads/CrossPromotionAd.h"
#include "ads/CrossPromotionLocationInfo.h"
#include "core/utils/CoroutineHelper.h"
#include "core/utils/Crypto.h"
#include "game/GameSettingsManager.h"
#include "platform/Assets.h"
#include "platform/Preferences.h"
#include "platform/Random.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

namespace Grovik
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;
using Utils::GrovikEvents;

namespace
{

// These values live outside the Server object, so they outlast it. New time-outs count from the
// next send, but a new address takes effect when SetURLForEnviroment next runs.
struct ClientSettings
{
    std::string liveAddress = Core::BuildConfig::BACKEND_LIVE_BASE_URL;
    std::string testAddress = Core::BuildConfig::BACKEND_TEST_BASE_URL;
    // Empty means no override; any other text wins over both addresses, whatever the environment.
    std::string overrideAddress;
    std::chrono::milliseconds connectTimeout = Platform::HttpRequest::DEFAULT_CONNECT_TIMEOUT;
    std::chrono::milliseconds totalTimeout = Platform::HttpRequest::DEFAULT_TOTAL_TIMEOUT;
};

// A function-local static is built on first use, so the settings are ready regardless of the order
// in which other static objects are initialised.
ClientSettings& Settings()
{
    static ClientSettings settings;
    return settings;
}

int64_t Now()
{
    return Core::Utils::Date::GetEpochTimeMills();
}

void LogError(const std::string& text)
{
    Debugger::Log(text, Debugger::ERROR, SharedSystems::GROVIK);
}

// Runs one caller's callback; what it throws is logged and goes no further.
template <class F>
void Guarded(const char* what, F&& call)
{
    try
    {
        call();
    }
    catch (const std::exception& error)
    {
        LogError(std::string("A backend ") + what + " callback failed: " + error.what());
    }
    catch (...)
    {
        LogError(std::string("A backend ") + what + " callback failed");
    }
}

JsonTable ErrorTable(int code, JsonValue status)
{
    JsonTable error;
    error.Set("code", JsonValue(code));
    error.Set("status", std::move(status));
    return error;
}

// An integer JSON value as an int; absent for anything else.
std::optional<int> IntegerCode(const JsonValue& value)
{
    // The range check below keeps a long from wrapping: 404 held as a long gives 404, while
    // 3000000000 is above INT32_MAX and gives no value, so callers fall back to their own code.
    if (value.IsInt())
    {
        return value.AsInt();
    }
    if (value.IsLong() && value.AsLong() >= INT32_MIN && value.AsLong() <= INT32_MAX)
    {
        return static_cast<int>(value.AsLong());
    }
    return std::nullopt;
}

// The text of a payload value in the query string.
std::string PayloadValueText(const JsonValue& value)
{
    // Strings go out without JSON quotes. Kinds not listed here are written as JSON text, and one
    // that cannot be encoded becomes empty text.
    switch (value.GetKind())
    {
    case JsonValue::Kind::Null:
        return "null";
    case JsonValue::Kind::String:
        return value.AsString();
    case JsonValue::Kind::Bool:
        return value.AsBool() ? "true" : "false";
    case JsonValue::Kind::Int:
        return std::to_string(value.AsInt());
    case JsonValue::Kind::Long:
        return std::to_string(value.AsLong());
    default:
        return JSON::JsonEncode(value).value_or(std::string());
    }
}

// A dotted version number ("1.2.10"); absent for anything else.
std::optional<std::vector<long long>> ParseDottedVersion(std::string_view text)
{
    // InitialiseCache splits its list at '\n', so a line may still end in '\r'; without this trim
    // the last component would fail to parse.
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    {
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    if (text.empty())
    {
        return std::nullopt;
    }
    std::vector<long long> parts;
    size_t start = 0;
    // The bound is inclusive so that a trailing dot is noticed: for "1.2." start reaches 4, the
    // size of the text, the part is empty and the whole text is rejected.
    while (start <= text.size())
    {
        size_t dot = text.find('.', start);
        std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        long long number = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        // from_chars stops at the first character it cannot read, so "10b" leaves end short of the
        // part's end. Overflow arrives as an error, and negative numbers are refused because
        // VersionGreater uses -1 for a missing component.
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || number < 0)
        {
            return std::nullopt;
        }
        parts.push_back(number);
        if (dot == std::string_view::npos)
        {
            break;
        }
        start = dot + 1;
    }
    return parts;
}

// Component by component; a missing component counts lower than 0.
bool VersionGreater(const std::vector<long long>& a, const std::vector<long long>& b)
{
    // Numbers are compared, not text: 1.2.10 is greater than 1.2.9 because 10 > 9. Likewise 1.2.0
    // is greater than 1.2, because 0 > -1. Equal versions give false.
    const size_t count = std::max(a.size(), b.size());
    for (size_t i = 0; i < count; ++i)
    {
        const long long left = i < a.size() ? a[i] : -1;
        const long long right = i < b.size() ? b[i] : -1;
        if (left != right)
        {
            return left > right;
        }
    }
    return false;
}

// Null while the shared preferences are not open, so callers must test the result before they read
// or write.
Platform::Preferences* SharedPreferences()
{
    return Platform::Preferences::IsSharedOpen() ? &Platform::Preferences::Shared() : nullptr;
}

} // namespace

// The cache gets this pointer while the server is still under construction, so its constructor
// must not depend on server members that are initialised later.
Server::Server() : m_serverCache(std::make_shared<ServerCache>(this))
{
}

Server::~Server() = default;

// Settings of the run.

void Server::SetBaseAddressOverride(const std::string& baseAddress)
{
    // An address already worked out in m_baseURI stays in use until SetURLForEnviroment runs
    // again. Passing an empty string removes the override.
    Settings().overrideAddress = baseAddress;
}

const std::string& Server::BaseAddressOverride()
{
    return Settings().overrideAddress;
}

void Server::SetEnvironmentAddresses(const std::string& liveAddress, const std::string& testAddress)
{
    Settings().liveAddress = liveAddress;
    Settings().testAddress = testAddress;
}

void Server::SetTransferTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total)
{
    Settings().connectTimeout = connect;
    Settings().totalTimeout = total;
}

void Server::ResetSettings()
{
    // A fresh struct brings back the build's addresses and the default time-outs and drops the
    // override.
    Settings() = ClientSettings();
}

// Start-up.

void Server::Init()
{
    IsProjectVersion();
    int environment = 0;
    if (Platform::Preferences* preferences = SharedPreferences())
    {
        environment = preferences->GetInt(CURRENT_SERVER_ENVIRONMENT_KEY, 0);
        // Zero is also what GetInt returns for a missing key, so it is read as no choice made yet,
        // and LIVE is stored for the next start.
        if (environment == 0)
        {
            environment = static_cast<int>(ServerEnviromentID::LIVE);
            preferences->SetInt(CURRENT_SERVER_ENVIRONMENT_KEY, environment);
        }
    }
    else
    {
        environment = static_cast<int>(ServerEnviromentID::LIVE);
        LogError("Preferences are not open: the backend identity is kept for this run only");
    }
    // The stored number is not checked against the enum. Without an override, a value other than
    // LIVE leads to the test address.
    m_currentEnviroment = static_cast<ServerEnviromentID>(environment);
    SetURLForEnviroment();
    // An identity without a player id counts as none, so NewAuthPlayer runs at each start until
    // such an id has been stored.
    if (!LoadFromPlayerPreferences())
    {
        NewAuthPlayer();
    }
    RegisterServerObjects();
    // The ticker waits before its first pass, so starting it ahead of the cache load does not send
    // anything early.
    StartQueue();
    AddObjectsTypesToKeepInCache();
    InitialiseCache();
    GrovikEvents::SendGrovikInitializedEvent();
}

bool Server::IsProjectVersion()
{
    return false;
}

void Server::AddObjectsTypesToKeepInCache()
{
    // The list goes to CleanAndLoadCache when the stored game version differs from the running
    // one; a start on the same version does not use it.
    m_objectTypesToKeepInCache.push_back("base_inventory");
    m_objectTypesToKeepInCache.push_back("bank");
}

void Server::RegisterServerObjects()
{
    // The document classes of the backend's replies register here, each under its "object_type".
    MakeServerObject<ServerObjectDocument>();
    // The player's record and the cloud copies of its save data, so a packaged or cached copy
    // is typed before the account and the save store first ask for them.
    ServerObjectFactory::RegisterType<GrovikObjects::Player>("player");
    ServerObjectFactory::RegisterType<GrovikObjects::GameStorage>("player_game_storage");
    ServerObjectFactory::RegisterType<GrovikObjects::GameStorage>("player_game_multi_storage");
    ServerObjectFactory::RegisterType<Core::GDPR::GDPRConsentRecord>(Core::GDPR::GDPRConsentRecord::OBJECT_TYPE);
    EconomyServerObjects::RegisterTypes();
    ServerObjectFactory::RegisterType<GrovikObjects::PostcardData>(GrovikObjects::PostcardData::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<GrovikObjects::CrossPromotionAd>(GrovikObjects::CrossPromotionAd::OBJECT_TYPE);
    ServerObjectFactory::RegisterType<GrovikObjects::CrossPromotionLocationInfo>(
        GrovikObjects::CrossPromotionLocationInfo::OBJECT_TYPE);
}

void Server::SetURLForEnviroment()
{
    const ClientSettings& settings = Settings();
    std::string address;
    if (!settings.overrideAddress.empty())
    {
        address = settings.overrideAddress;
    }
    else
    {
        address = m_currentEnviroment == ServerEnviromentID::LIVE ? settings.liveAddress : settings.testAddress;
    }
    // CreateAuthURLPrefix appends the endpoint directly, so a non-empty base has to end in a
    // slash. An empty address stays empty.
    if (!address.empty() && address.back() != '/')
    {
        address.push_back('/');
    }
    m_baseURI = address;
}

void Server::InitialiseCache()
{
    const std::string runningVersion = Core::Utils::Application::GetApplicationVersion();
    const std::string storedVersion = m_authDetails.authGameEditionVersion;
    // On an unchanged version the cache is loaded as it stands, and the new-installation and
    // new-version flags are left alone.
    if (storedVersion == runningVersion)
    {
        m_serverCache->LoadCache();
        return;
    }
    // The version is written at the end of this method, so an empty one means that no earlier
    // start got that far.
    m_isNewInstallation = storedVersion.empty();
    if (Platform::Preferences* preferences = SharedPreferences())
    {
        // The key keeps the earliest version known. A new installation writes the running version;
        // an update without the key falls back on the version stored last; a value already there
        // is not overwritten on an update.
        if (m_isNewInstallation)
        {
            preferences->SetString(INSTALLED_ON_VERSION_KEY, runningVersion);
        }
        else if (!preferences->HasKey(INSTALLED_ON_VERSION_KEY))
        {
            preferences->SetString(INSTALLED_ON_VERSION_KEY, storedVersion);
        }
    }
    std::vector<std::string> changeVersions;
    // The list of versions is read only for an update that happens while requests are frozen. In
    // other cases changeVersions is passed on empty.
    if (!m_isNewInstallation && GetRequestsFrozen())
    {
        const auto stored = ParseDottedVersion(storedVersion);
        if (auto list = Platform::Assets::ReadText("Configs/Diffs/DiffVersions"))
        {
            size_t start = 0;
            while (start <= list->size())
            {
                size_t end = list->find('\n', start);
                std::string line = list->substr(start, end == std::string::npos ? std::string::npos : end - start);
                auto version = ParseDottedVersion(line);
                if (version && (!stored || VersionGreater(*version, *stored)))
                {
                    // ParseDottedVersion trimmed its own view and left the line untouched, so the
                    // line ending has to come off here before the text is handed on.
                    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                    {
                        line.pop_back();
                    }
                    changeVersions.push_back(line);
                }
                if (end == std::string::npos)
                {
                    break;
                }
                start = end + 1;
            }
        }
    }
    m_isNewVersion = true;
    m_serverCache->CleanAndLoadCache(m_objectTypesToKeepInCache, changeVersions);
    // The new version is saved after the cache was cleaned. If the run ends before this point, the
    // stored version still differs and the next start repeats the cleaning.
    m_authDetails.authGameEditionVersion = runningVersion;
    m_authDetails.SaveToPlayerPreferences();
}

void Server::OnStart()
{
    Core::MonoSingleton<Server>::OnStart();
    // InitialiseCache sets this flag, so the event depends on Init having run before OnStart.
    if (m_isNewInstallation)
    {
        Core::Analytics::Dispatcher::SendEvent("new_game_installation");
    }
}

void Server::OnAppPause(bool paused)
{
    Core::MonoSingleton<Server>::OnAppPause(paused);
    if (paused)
    {
        // A cache that did not change since its last snapshot is not written again.
        m_serverCache->WriteOutSerializeCache(false, true);
    }
}

// Running transfers are cancelled and their ids cleared so that none is cancelled twice. Clearing
// m_queueActive lets the ticker end at its next wake-up.
void Server::OnDestroy()
{
    for (auto& [key, item] : m_requestQueue)
    {
        if (item && item->transferId != 0)
        {
            Platform::HttpClient::Shared().Cancel(item->transferId);
            item->transferId = 0;
        }
    }
    m_queueActive = false;
    Core::MonoSingleton<Server>::OnDestroy();
}

// Identity.

bool Server::LoadFromPlayerPreferences()
{
    m_authDetails.LoadFromPlayerPreferences();
    return !m_authDetails.authPlayerId.empty();
}

void Server::NewAuthPlayer()
{
    // A random value of 0.5 gives the seed 50000000. Values up to 1 give at most 100000000, which
    // fits an int.
    const int seed = static_cast<int>(Platform::Random::Shared().Value() * 100000000.0f);
    m_authDetails.initAuthInstallId(seed);
    m_authDetails.authGameEditionId = GAME_EDITION_ID;
}

JsonTable Server::CreateAuthPayload(Request& request, const std::string& uri)
{
    JsonTable payload;
    // Nine is the most this method sets: seven entries that are always present, plus the hash and
    // the player id.
    payload.Reserve(9);
    payload.Set("install_id", JsonValue(m_authDetails.authInstallId));
    payload.Set("game_id", JsonValue(m_authDetails.authGameId));
    payload.Set("game_edition_id", JsonValue(m_authDetails.authGameEditionId));
    payload.Set("game_edition_version", JsonValue(Core::Utils::Application::GetApplicationVersion()));
    payload.Set("auth_resource_variant", JsonValue(m_authDetails.authResourceVariant));
    payload.Set("utc_offset", JsonValue(request.utcOffset));
    // The address has to be in the request data before GetJson runs, because that text is both
    // sent and signed. Building the text first would sign the previous address.
    request.requestData.uri = uri;
    const std::string requestData = request.requestData.GetJson();
    payload.Set("request_data", JsonValue(requestData));
    // The signature always covers the text actually sent, so it also holds after the address changed.
    if (!m_authDetails.authCreationKey.empty())
    {
        request.requestHash = Core::Utils::Crypto::GetHMAC(m_authDetails.authCreationKey, requestData);
        payload.Set("request_data_hash", JsonValue(request.requestHash));
    }
    else if (!request.requestHash.empty())
    {
        // Without a creation key, a hash the request already carries is passed on unchanged. If
        // there is neither, the entry is left out.
        payload.Set("request_data_hash", JsonValue(request.requestHash));
    }
    if (!m_authDetails.authPlayerId.empty())
    {
        payload.Set("auth_player_id", JsonValue(m_authDetails.authPlayerId));
    }
    return payload;
}

std::string Server::EscapeQueryText(std::string_view text)
{
    static constexpr std::string_view RESERVED = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    static constexpr char HEX[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 4);
    for (const char character : text)
    {
        // The unsigned byte matters for text beyond ASCII: a negative char shifted right would
        // index outside HEX. The UTF-8 bytes C3 A9 become "%c3%a9".
        const auto byte = static_cast<unsigned char>(character);
        // A space becomes '+', and a real plus sign is in RESERVED and becomes "%2b", so the two
        // stay distinct. For example, "a b&c" is written as "a+b%26c".
        if (byte == ' ')
        {
            escaped.push_back('+');
        }
        else if (byte < 0x20 || byte > 0x7E || RESERVED.find(character) != std::string_view::npos)
        {
            escaped.push_back('%');
            escaped.push_back(HEX[byte >> 4]);
            escaped.push_back(HEX[byte & 0x0F]);
        }
        else
        {
            escaped.push_back(character);
        }
    }
    return escaped;
}

std::string Server::SerializePayload(const JsonTable& payload)
{
    std::string query;
    for (const auto& [key, value] : payload)
    {
        query += EscapeQueryText(key);
        query += '=';
        query += EscapeQueryText(PayloadValueText(value));
        query += '&';
    }
    // Each pair ends with '&', so the last one is taken off. An empty payload gives an empty
    // string.
    if (!query.empty())
    {
        query.pop_back();
    }
    return query;
}

// The queue.

std::string Server::CreateAuthURLPrefix(const std::string& endpoint, const ServerString& serverObject,
                                        const ServerString& action) const
{
    // Object and action bring their own slash and are skipped when absent or empty, so no double
    // or trailing slash arises from them. Endpoint "player" with object "42" and action "get" ends
    // in "player/42/get".
    std::string prefix = m_baseURI + endpoint;
    if (serverObject && !serverObject->empty())
    {
        prefix += "/" + EscapeQueryText(*serverObject);
    }
    if (action && !action->empty())
    {
        prefix += "/" + EscapeQueryText(*action);
    }
    return prefix;
}

std::string Server::CreateQueueKey(const QueueItem& item) const
{
    if (!item.request)
    {
        return std::string();
    }
    // The key is an HMAC of the arguments' JSON under the item's address, so equal address and
    // arguments give equal keys. The address must still be the bare prefix here, since AuthRequest
    // later appends a query to item->uri.
    const std::optional<std::string> json = JSON::JsonEncode(JsonValue(item.request->requestData.args));
    if (!json || json->empty())
    {
        return std::string();
    }
    return Core::Utils::Crypto::GetHMAC(item.uri, *json);
}

bool Server::KeyExistsAndIsActive(const std::string& key) const
{
    const std::shared_ptr<QueueItem>* item = m_requestQueue.Find(key);
    // Ended items stay in the map until a pass of CheckQueue finds nothing pending, so finding the
    // key is not enough to join its item.
    return item != nullptr && *item && (*item)->IsActive();
}

// Returns the key that UnqueueRequest and MarkRequestAsTrashable take, even when the cache gave
// the answer; a null request gives an empty string. Cached answers are delivered before this
// method returns, so callers must be ready for their callbacks by the time they call it.
std::string Server::QueueRequest(std::shared_ptr<Request> request, const std::string& groupId, ErrorCallback error,
                                 ResponseCallback finished, ResponseCallback cache, int64_t cacheTimeout,
                                 std::shared_ptr<ServerObjectBase> dependantObject, float responseTimeout)
{
    if (!request)
    {
        LogError("QueueRequest without a request");
        return std::string();
    }
    const std::string prefix = CreateAuthURLPrefix(request->endpoint, request->uriObject, request->action);
    QueueCallbacks callbacks;
    callbacks.finished = std::move(finished);
    callbacks.error = std::move(error);
    callbacks.cache = std::move(cache);
    callbacks.group = groupId;

    auto item = std::make_shared<QueueItem>();
    item->creationTimeStamp = Now();
    item->uri = prefix;
    item->request = request;
    item->dependantObject = dependantObject;
    if (dependantObject)
    {
        dependantObject->SetQueueItemDependancy(item);
    }
    const std::string key = CreateQueueKey(*item);
    item->cacheTimeout = cacheTimeout;
    item->cacheKey = key;
    item->responseTimeout = responseTimeout;
    item->callbacks.push_back(callbacks);
    item->status = QueueStatus::NEW_REQUEST;

    // Requests that ignore the freeze still go out, and their cached copies are judged by age as
    // usual.
    const bool frozen = GetRequestsFrozen() && !request->ignoreFrozenRequestsFlag;
    // The lookup receives the whole item, so its address, key and time-out are filled in
    // beforehand.
    if (std::shared_ptr<ResponseObjectHandler> view = m_serverCache->GetCachedObjectHandler(*item))
    {
        // Kept for the HEAD reply, which compares this time with the server's timestamp.
        request->cachedTimestamp = view->GetCreationTime();
        view->SetWriteToDisk(request->cacheToDisk);
        // Only a read can be answered by the cache for good, and only within a positive time-out
        // (or while requests are frozen).
        bool fresh = false;
        if (request->method == "GET")
        {
            // With a time-out of 60000, a copy made 45000 milliseconds ago is fresh and one made
            // exactly 60000 ago is not. The age is taken on the server-adjusted clock, not on the
            // device's own.
            fresh = frozen || (cacheTimeout > 0 && GetServerAdjustedEpochTimeMills() - view->GetCreationTime() < cacheTimeout);
        }
        if (fresh)
        {
            if (callbacks.finished)
            {
                Guarded("finished", [&] { callbacks.finished(view); });
            }
            // This item never enters the queue, but a dependant object may have been given it
            // above, so its status has to show that it is done.
            item->status = QueueStatus::FINISHED;
            return key;
        }
        // An older copy serves as an interim answer: the caller can show it now, and the request
        // carries on below.
        if (callbacks.cache)
        {
            Guarded("cache", [&] { callbacks.cache(view); });
        }
    }
    // No item is queued on this path, so no reply or error follows later.
    if (request->onlyUseCache || frozen)
    {
        return key;
    }
    if (KeyExistsAndIsActive(key))
    {
        std::shared_ptr<QueueItem>& queued = *m_requestQueue.Find(key);
        // The queued item takes over the callbacks alone. The new item is dropped together with
        // its own request and response time-out, so the settings of the first caller stay in
        // force. Joining also works while the transfer is running, since callbacks are read at
        // delivery.
        queued->callbacks.push_back(std::move(callbacks));
        if (dependantObject)
        {
            // The dependant object was linked to the dropped item above and has to be moved to the
            // one that will really be sent.
            dependantObject->SetQueueItemDependancy(queued);
        }
    }
    else
    {
        // A request kept for the next run that is asked for again now travels with this item.
        m_keptForNextRun.Erase(key);
        // Reached when the key is unused or its item has ended, so storing the new item does not
        // displace an active one.
        m_requestQueue.Set(key, item);
    }
    return key;
}

void Server::StartQueue()
{
    m_queueActive = true;
    // A ticker still running picks up m_queueActive by itself; a second one would double the
    // passes. Without a helper the flag stays false, so a later call can try again.
    if (m_tickerRunning)
    {
        return;
    }
    if (Core::Utils::CoroutineHelper* helper = Core::Utils::CoroutineHelper::Instance())
    {
        m_tickerRunning = true;
        // The routine runs on the helper, not on this object, and may outlive the server; that is
        // why it gets a reference it can test rather than a plain pointer.
        helper->Run(Ticker(Platform::Ref<Server>(this)), "GrovikQueue");
    }
}

Platform::Routine Server::Ticker(Platform::Ref<Server> server)
{
    for (;;)
    {
        Server* self = server.Get();
        if (self == nullptr)
        {
            co_return;
        }
        if (!self->m_queueActive)
        {
            // Clearing the flag allows StartQueue to launch a new ticker after this one has ended.
            self->m_tickerRunning = false;
            co_return;
        }
        // The wait is chosen anew each round, so a change in the network state counts from the
        // next round.
        const float wait = self->m_networkLoss ? QUEUE_REFRESH_TIME_NO_NETWORK : QUEUE_REFRESH_TIME;
        // Real time: the queue keeps going while the game's time scale is 0 (a hidden game,
        // the debug overlay).
        co_await Platform::WaitForSecondsRealtime{wait};
        // The server may have been destroyed during the wait, so the pointer taken before it must
        // not be used again.
        self = server.Get();
        if (self == nullptr)
        {
            co_return;
        }
        // A pause skips the pass but keeps the loop alive, so unpausing needs no restart.
        if (!self->m_queuePaused)
        {
            self->CheckQueue();
        }
    }
}

// Sends what is waiting now instead of at the next tick; while the queue is paused it does
// nothing.
void Server::FlushQueue()
{
    if (!m_queuePaused)
    {
        CheckQueue();
    }
}

void Server::CheckQueue()
{
    if (m_requestQueue.Empty())
    {
        return;
    }
    // The pass works on a copy, because AuthRequest can run error callbacks and those may queue
    // requests, which would change the map during iteration. The shared pointers also keep the
    // items alive.
    std::vector<std::shared_ptr<QueueItem>> items;
    items.reserve(m_requestQueue.Size());
    for (const auto& [key, item] : m_requestQueue)
    {
        items.push_back(item);
    }
    bool pending = false;
    for (const auto& item : items)
    {
        switch (item->status)
        {
        case QueueStatus::NEW_REQUEST:
        case QueueStatus::REPEAT:
        case QueueStatus::REFRESH:
            pending = true;
            AuthRequest(item);
            break;
        case QueueStatus::IN_PROGRESS:
            pending = true;
            break;
        default:
            break;
        }
    }
    // Ended items are removed together, once a whole pass has met no waiting or running item. A
    // request queued by a callback during this pass is not lost: that callback came from an item
    // which had already set pending.
    if (!pending)
    {
        m_requestQueue.Clear();
    }
}

void Server::AuthRequest(const std::shared_ptr<QueueItem>& item)
{
    Request& request = *item->request;
    // The prefix is rebuilt for each send, since item->uri holds the query of the previous attempt
    // and a redirect may have changed the base address.
    item->uri = CreateAuthURLPrefix(request.endpoint, request.uriObject, request.action);
    JsonTable payload = CreateAuthPayload(request, item->uri);
    // These entries are set after the identity's, so one with the same key takes its place.
    if (request.unAuthPayload)
    {
        for (const auto& [key, value] : *request.unAuthPayload)
        {
            payload.Set(key, value);
        }
    }

    Platform::HttpRequest http;
    // The HEAD request asks for the timestamp first; the payload still travels according to
    // request.method, so a GET keeps it in the query.
    http.method = request.doHeadRequest ? "HEAD" : request.method;
    http.connectTimeout = Settings().connectTimeout;
    http.totalTimeout = Settings().totalTimeout;
    if (request.method == "GET")
    {
        item->uri += "?" + SerializePayload(payload);
    }
    else
    {
        // For other methods the payload is the JSON body, and the player id, once known, is also
        // put in the address.
        if (!m_authDetails.authPlayerId.empty())
        {
            item->uri += "?auth_player_id=" + EscapeQueryText(m_authDetails.authPlayerId);
        }
        std::optional<std::string> body = JSON::JsonEncode(JsonValue(payload));
        // A payload that cannot be encoded ends the item with an error at once: no transfer starts
        // and no retry follows.
        if (!body)
        {
            item->status = QueueStatus::IN_PROGRESS;
            QueueItemError(item, ErrorTable(NO_CODE_RETURNED, JsonValue("The request cannot be written as JSON")));
            return;
        }
        http.body = std::move(*body);
        http.headers.emplace_back("Content-Type", "application/json");
    }
    http.url = item->uri;
    // The status changes before Send, so the next pass does not send the item a second time.
    item->status = QueueStatus::IN_PROGRESS;
    // The limit is counted from each send, not from the moment of queueing. A reply stops the
    // timer and a retry starts a new one.
    if (item->responseTimeout > 0.0f)
    {
        item->timeoutRoutine = StartRoutine(ResponseTimeoutRoutine(item, item->responseTimeout));
    }
    Platform::Ref<Server> self(this);
    const std::string method = http.method;
    // The callback owns a share of the item but holds the server by a testable reference, so a
    // reply that comes after the server is gone is dropped.
    item->transferId = Platform::HttpClient::Shared().Send(std::move(http),
                                                           [self, item, method](Platform::HttpResponse& response)
                                                           {
                                                               if (Server* server = self.Get())
                                                               {
                                                                   server->ReplyArrived(item, method, std::move(response));
                                                               }
                                                           });
}

void Server::ReplyArrived(const std::shared_ptr<QueueItem>& item, const std::string& method,
                          Platform::HttpResponse&& response)
{
    // Zero means that no transfer is running, so neither the time-out nor OnDestroy tries to
    // cancel this one.
    item->transferId = 0;
    // The body moves on into the reply routine: a large reply is never held twice.
    StartRoutine(ProcessResponseRecieved(item, method, std::move(response)), "GrovikReply");
}

// Replies.

Platform::Routine Server::ProcessResponseRecieved(std::shared_ptr<QueueItem> item, std::string method,
                                                  Platform::HttpResponse response)
{
    // The time-out has already told the callers of the failure; going on would give them a second
    // answer.
    if (item->status == QueueStatus::TIMEOUT)
    {
        co_return;
    }
    // Stopped before decoding starts, so the time-out cannot fire while a reply that has arrived
    // is being read.
    if (item->responseTimeout > 0.0f && item->timeoutRoutine != 0)
    {
        StopRoutine(item->timeoutRoutine);
        item->timeoutRoutine = 0;
    }
    if (item->status == QueueStatus::CANCELED || CheckServerKnownErrors(item, response))
    {
        co_return;
    }
    if (method == "HEAD")
    {
        if (!response.noResponse)
        {
            if (const std::string* stamp = Platform::FindHttpHeader(response.headers, "timestamp"))
            {
                // from_chars leaves the value untouched on failure, so an unreadable timestamp
                // stays 0 and the full request is sent.
                int64_t timestamp = 0;
                std::from_chars(stamp->data(), stamp->data() + stamp->size(), timestamp);
                if (timestamp != 0 && item->request->cachedTimestamp >= timestamp)
                {
                    co_return;
                }
            }
        }
        // With the flag off, the next pass sends the real request. The switch goes through
        // RetryQueueItem and so counts as one retry.
        item->request->doHeadRequest = false;
        RetryQueueItem(item, false);
        co_return;
    }
    if (response.failure == Platform::HttpFailure::BodyTooLarge)
    {
        // The server answered, with more than a reply may hold: an error of its own, not a
        // transport failure to send again.
        if (m_networkLoss)
        {
            m_networkLoss = false;
            GrovikEvents::SendNetworkStatusChangedEvent(false);
        }
        LogError("The reply to " + item->request->method + " " + item->request->endpoint + " was refused: " +
                 response.error);
        QueueItemError(item, ErrorTable(REPLY_TOO_LARGE, JsonValue("Reply larger than the limit")));
        co_return;
    }
    if (response.noResponse)
    {
        // The event is sent when the state changes, so several failures in a row report one loss.
        if (!m_networkLoss)
        {
            m_networkLoss = true;
            GrovikEvents::SendNetworkStatusChangedEvent(true);
        }
        RetryQueueItem(item, false);
        co_return;
    }
    if (m_networkLoss)
    {
        m_networkLoss = false;
        GrovikEvents::SendNetworkStatusChangedEvent(false);
    }

    // Two decodes off the main thread, on the client's decoding thread: the envelope, then the
    // content text it carries.
    struct Decoded
    {
        std::string text;
        JsonValue value;
    };
    // The decoding job and this routine share ownership, so the text and the value stay valid for
    // whichever of them lasts longer.
    auto envelope = std::make_shared<Decoded>();
    envelope->text = std::move(response.body);
    {
        // The wait is named, not awaited as a temporary: GCC 12 destroys a closure inside an
        // awaited expression twice, which freed the decoded value (ReplyDecoder.h).
        Platform::WaitWhile decoded = m_replyDecoder.Run([envelope] { envelope->value = JSON::JsonDecode(envelope->text); });
        co_await std::move(decoded);
    }
    // The item may have been cancelled during the wait, so its status is read again after each
    // decode.
    if (item->status == QueueStatus::CANCELED)
    {
        co_return;
    }
    const JsonTable* body = envelope->value.TryTable();
    if (body == nullptr)
    {
        QueueItemError(item, ErrorTable(response.statusCode, JsonValue(response.reasonPhrase)));
        co_return;
    }
    if (const JsonValue* message = body->Find("message"))
    {
        // A message in the envelope marks a failure. Its "status" wins over the HTTP code if it
        // fits an int: status 404 under HTTP 200 reports 404, and a textual status reports 200.
        const int code = IntegerCode(body->Get("status")).value_or(response.statusCode);
        QueueItemError(item, ErrorTable(code, message->IsString() ? *message : JsonValue(PayloadValueText(*message))));
        co_return;
    }
    const JsonValue& responseMember = body->Get("response");
    auto content = std::make_shared<Decoded>();
    // The content may be a table already or a text that holds JSON, and the latter needs the
    // second decode. Anything else leaves the value empty and ends in the error below.
    if (responseMember.IsTable())
    {
        content->value = responseMember;
    }
    else if (const std::string* text = responseMember.TryString())
    {
        content->text = *text;
        Platform::WaitWhile decoded = m_replyDecoder.Run([content] { content->value = JSON::JsonDecode(content->text); });
        co_await std::move(decoded);
        if (item->status == QueueStatus::CANCELED)
        {
            co_return;
        }
    }
    if (!content->value.IsTable())
    {
        // The envelope holds no readable content.
        QueueItemError(item, ErrorTable(response.statusCode, JsonValue(response.reasonPhrase)));
        co_return;
    }
    HandleContent(item, content->value);
}

// The content must be a table; the caller has checked this. The clock is updated before the status
// is looked at, so failed replies also set it.
void Server::HandleContent(const std::shared_ptr<QueueItem>& item, const JsonValue& content)
{
    const JsonTable& table = content.AsTable();
    const JsonValue& time = table.Get("time");
    if (time.IsInteger())
    {
        // Server time minus local time, in milliseconds: a server time of 1000500 against a local
        // 1000000 stores 500, which GetServerAdjustedEpochTimeMills adds back.
        m_lastServerTimeOffset = time.AsLong() - Now();
    }
    else if (time.IsNumber() && std::isfinite(time.AsDouble()))
    {
        m_lastServerTimeOffset = static_cast<int64_t>(time.AsDouble()) - Now();
    }
    JsonTable status = table.Get("status").IsTable() ? table.Get("status").AsTable() : JsonTable();
    if (!status.Contains("code"))
    {
        status.Set("code", JsonValue(NO_CODE_RETURNED));
    }
    // A code that is text or too large for an int is treated like a missing one.
    const int code = IntegerCode(status.Get("code")).value_or(NO_CODE_RETURNED);
    const JsonValue& resources = table.Get("resources");

    if (CheckStatusCodeSuccess(code))
    {
        // Set before the callbacks run, so a callback that asks for the same request again gets a
        // new item instead of joining this one.
        item->status = QueueStatus::FINISHED;
        const JsonValue extraData = resources.IsTable() ? resources.AsTable().Get("extra_data") : JsonValue();
        // ShouldFreezeRequests must stay on the left: it also stores the flag, and that has to
        // happen for requests that ignore the freeze too. For other requests, a freezing reply
        // ends here without a callback.
        if (ShouldFreezeRequests(extraData) && !item->request->ignoreFrozenRequestsFlag)
        {
            return;
        }
        FinishItem(item, resources.IsTable() ? resources.AsTable() : JsonTable());
        return;
    }
    if (code == NOTHING)
    {
        // Ignored: no caller hears of it, and the key is free again.
        item->status = QueueStatus::FINISHED;
        return;
    }
    JsonTable error = ErrorTable(code, status.Get("message"));
    error.Set("resources", resources);
    QueueItemError(item, error);
}

void Server::FinishItem(const std::shared_ptr<QueueItem>& item, const JsonTable& resources)
{
    const Request& request = *item->request;
    if (item->dependantObject)
    {
        // The cached copy of the object this request depends on is removed before the reply is
        // stored, so the old state is not found afterwards.
        if (ServerString id = item->dependantObject->GetObjectID())
        {
            m_serverCache->RemoveObject(*id);
        }
    }
    std::shared_ptr<ResponseObjectHandler> view = m_serverCache->CreateObjectHandler(resources, *item);
    // The cache search is added to the view before any callback sees it.
    if (request.hitCacheSearch && request.hitCacheSearch->includeInServerResponse)
    {
        view->SearchCache(request.hitCacheSearch.get(), &request.helperCacheSearch);
    }
    // A callback may cancel a group or unqueue this key, which changes item->callbacks, so the
    // loop runs over a copy.
    const std::vector<QueueCallbacks> callbacks = item->callbacks;
    for (const QueueCallbacks& entry : callbacks)
    {
        if (entry.finished)
        {
            Guarded("finished", [&] { entry.finished(view); });
        }
    }
}

bool Server::CheckServerKnownErrors(const std::shared_ptr<QueueItem>& item, const Platform::HttpResponse& response)
{
    // Handles status codes that concern the whole queue; true tells the reply routine to stop. A
    // reply that arrives while the queue is already paused is treated as an ordinary one, so it
    // does not trigger the pause again.
    if (m_queuePaused || response.noResponse)
    {
        return false;
    }
    switch (response.statusCode)
    {
    case PROCESSING:
        ProcessProcessing();
        // Forced, so a long wait on the server does not use up the item's chances. The item stands
        // as REPEAT and goes out once the queue is unpaused.
        RetryQueueItem(item, true);
        return m_queuePaused;
    case LIVE_REDIRECT_ERROR:
        // Followed once per item and only away from the live environment; otherwise the reply
        // is an ordinary one, so a misbehaving server cannot keep an item bouncing.
        if (m_currentEnviroment != ServerEnviromentID::LIVE || item->liveRedirects > 0)
        {
            return false;
        }
        ++item->liveRedirects;
        ProcessLiveRedirect();
        // Repeated after the address has changed, so the next AuthRequest builds its address on
        // the new base.
        RetryQueueItem(item, true);
        return true;
    case VERSION_ERROR:
        ProcessUpdateAvailable();
        return m_queuePaused;
    case SOFT_SERVER_MAINTENANCE:
    case MAINTENANCE_ERROR:
        ProcessServerMaintenance();
        RetryQueueItem(item, true);
        return m_queuePaused;
    case LOCKED:
        ProcessUserLocked();
        return m_queuePaused;
    default:
        return false;
    }
}

void Server::RetryQueueItem(const std::shared_ptr<QueueItem>& item, bool forceRetry)
{
    // Forced retries are never refused but still raise the count, so they leave fewer unforced
    // ones. An item at MAX_RETRIES - 1 gets one more try; at MAX_RETRIES it fails.
    if (forceRetry || item->numRetries < MAX_RETRIES)
    {
        item->status = QueueStatus::REPEAT;
        ++item->numRetries;
        return;
    }
    // Kept before the error callbacks run: if one of them queues the same request again,
    // QueueRequest takes it off the kept list. In the reverse order it would be both kept and
    // queued.
    KeepForNextRun(item);
    QueueItemError(item, ErrorTable(NETWORK_LOSS, JsonValue("Max retries exceeded")));
}

void Server::KeepForNextRun(const std::shared_ptr<QueueItem>& item)
{
    // The server never answered: a request that must outlive the run stays in the snapshots
    // and goes out again at the next start, with the text it was signed over. It is not sent
    // again in this run.
    if (item->request && item->request->retryRequestFromDisk)
    {
        // cacheKey equals the queue key, which is what lets QueueRequest find and erase this
        // entry.
        m_keptForNextRun.Set(item->cacheKey, item->request);
    }
}

void Server::QueueItemError(const std::shared_ptr<QueueItem>& item, const JsonTable& error)
{
    // The item has ended before the callbacks run, so one of them may queue the same request again
    // at once.
    item->status = QueueStatus::ERROR;
    const std::vector<QueueCallbacks> callbacks = item->callbacks;
    for (const QueueCallbacks& entry : callbacks)
    {
        if (entry.error)
        {
            Guarded("error", [&] { entry.error(error); });
        }
    }
}

bool Server::CheckStatusCodeSuccess(int code)
{
    return code == REQUEST_SUCCESS || code == CREATE_SUCCESS || code == UPDATE_SUCCESS || code == AUTH_SUCCESS;
}

bool Server::ShouldFreezeRequests(const JsonValue& extraData)
{
    const JsonTable* table = extraData.TryTable();
    // Besides answering, this stores the flag. The key's presence decides, whatever its value, and
    // a later successful reply without it lifts the freeze.
    m_authDetails.freezeRequests = table != nullptr && table->Contains("freeze_requests");
    return m_authDetails.freezeRequests;
}

Platform::Routine Server::ResponseTimeoutRoutine(std::shared_ptr<QueueItem> item, float seconds)
{
    co_await Platform::WaitForSecondsRealtime{seconds};
    // This routine is about to end, so its id is cleared first and no one tries to stop it
    // afterwards.
    item->timeoutRoutine = 0;
    if (!item->IsActive())
    {
        co_return;
    }
    // Set before the transfer is cancelled, so a reply already on its way is recognised as late
    // and dropped.
    item->status = QueueStatus::TIMEOUT;
    KeepForNextRun(item);
    if (item->transferId != 0)
    {
        Platform::HttpClient::Shared().Cancel(item->transferId);
        item->transferId = 0;
    }
    const JsonTable error = ErrorTable(REQUEST_TIMEOUT, JsonValue("Max specified timeout reached"));
    const std::vector<QueueCallbacks> callbacks = item->callbacks;
    for (const QueueCallbacks& entry : callbacks)
    {
        if (entry.error)
        {
            Guarded("error", [&] { entry.error(error); });
        }
    }
}

// Processing hooks.

void Server::SaveEnvironment()
{
    if (Platform::Preferences* preferences = SharedPreferences())
    {
        preferences->SetInt(CURRENT_SERVER_ENVIRONMENT_KEY, static_cast<int>(m_currentEnviroment));
        // A failed save is logged and goes no further; the environment still holds for the current
        // run.
        try
        {
            preferences->Save();
        }
        catch (const std::exception& error)
        {
            LogError(std::string("Saving the backend environment failed: ") + error.what());
        }
    }
}

void Server::ProcessLiveRedirect()
{
    // The environment has to change first, because both the saved value and the new address are
    // derived from it. As it is saved, the next start begins there as well.
    m_currentEnviroment = ServerEnviromentID::UAT;
    SaveEnvironment();
    PauseQueue();
    SetURLForEnviroment();
    UnPauseQueue();
}

void Server::ProcessUpdateAvailable()
{
    PauseQueue();
}

void Server::ProcessServerMaintenance()
{
    PauseQueue();
}

void Server::ProcessUserLocked()
{
    PauseQueue();
}

void Server::ProcessProcessing()
{
    PauseQueue();
    if (Core::Utils::CoroutineHelper* helper = Core::Utils::CoroutineHelper::Instance())
    {
        // The wait is given in milliseconds and the routine takes seconds, so 1500 becomes 1.5. It
        // resumes the queue through a testable reference, as the server may be gone by then.
        helper->Run(ProcessingWait(Platform::Ref<Server>(this), ProcessingWaitMilliseconds() / 1000.0), "GrovikProcessing");
    }
}

double Server::ProcessingWaitMilliseconds() const
{
    // The settings document's "serverProcessingWaitTime" once the settings manager holds one;
    // the manager is not created for this.
    if (GameSettingsManager::IsInitialised() && !GameSettingsManager::IsQuittingType())
    {
        if (GameSettingsManager* settings = GameSettingsManager::Instance())
        {
            if (std::shared_ptr<GrovikObjects::GameSettings> document = settings->GetGameSettings())
            {
                // A negative setting counts as no wait.
                return static_cast<double>(std::max<int64_t>(0, document->serverProcessingWaitTime));
            }
        }
    }
    return QUEUE_REFRESH_TIME_PROCESSING_FALLBACK;
}

Platform::Routine Server::ProcessingWait(Platform::Ref<Server> server, double seconds)
{
    co_await Platform::WaitForSecondsRealtime{static_cast<float>(seconds)};
    if (Server* self = server.Get())
    {
        self->UnPauseQueue();
    }
}

// Cache access.

void Server::WriteOutCache(bool threaded)
{
    m_serverCache->WriteOutSerializeCache(threaded);
}

std::shared_ptr<ServerObjectDocument> Server::GetObjectFromCache(const std::string& key)
{
    const ServerCache::CacheItem* entry = m_serverCache->GetObject(key);
    // Null covers both an unknown key and an entry without an object.
    if (entry == nullptr || !entry->objectData)
    {
        return nullptr;
    }
    // The document is populated before it is handed out, so callers need not do so themselves.
    entry->objectData->Populate();
    return entry->objectData;
}

void Server::RemoveServerObject(const ServerObjectDocument& document)
{
    // A document without an id leaves the cache untouched.
    if (document.objectID)
    {
        m_serverCache->RemoveObject(*document.objectID);
    }
}

void Server::SetCacheItemImportant(const std::string& key, bool important)
{
    m_serverCache->SetCacheItemImportant(key, important);
}

void Server::ClearCache()
{
    m_serverCache->Clear();
}

void Server::NukeLocalCache()
{
    m_serverCache->NukeLocalCache();
}

int64_t Server::GetServerAdjustedEpochTimeMills() const
{
    return Now() + m_lastServerTimeOffset;
}

// Cancelling.

void Server::CancelGroupRequest(const std::string& groupId)
{
    // Requests queued without a group carry an empty id, so an empty argument would otherwise
    // remove the callbacks of all of them.
    if (groupId.empty())
    {
        return;
    }
    for (auto& [key, item] : m_requestQueue)
    {
        auto& callbacks = item->callbacks;
        // Runs backwards so that erasing does not shift entries still to be visited: with three
        // callbacks i takes 2, 1, 0. The test precedes the decrement, so an empty list ends at
        // once.
        for (size_t i = callbacks.size(); i-- > 0;)
        {
            if (callbacks[i].group == groupId)
            {
                callbacks.erase(callbacks.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // An item is given up when it is marked for it, still active and has no callback left.
        // Otherwise its transfer goes on and the reply still reaches the cache.
        if (item->ditchRequestIfCanceled && callbacks.empty() && item->IsActive())
        {
            // The transfer itself is not stopped; the reply routine drops the answer when it sees
            // this status.
            item->status = QueueStatus::CANCELED;
        }
    }
}

void Server::UnqueueRequest(const std::string& queueKey)
{
    if (!KeyExistsAndIsActive(queueKey))
    {
        return;
    }
    std::shared_ptr<QueueItem>& item = *m_requestQueue.Find(queueKey);
    // Clears the callbacks of all callers who share this key, not just those of the one asking;
    // CancelGroupRequest removes a single group.
    item->callbacks.clear();
    if (item->ditchRequestIfCanceled)
    {
        item->status = QueueStatus::CANCELED;
    }
}

void Server::MarkRequestAsTrashable(const std::string& requestId, bool ditch)
{
    // The id is the key returned by QueueRequest, and an unknown one is ignored. The mark applies
    // to the shared item, so it holds for everyone who joined it.
    if (std::shared_ptr<QueueItem>* item = m_requestQueue.Find(requestId))
    {
        (*item)->ditchRequestIfCanceled = ditch;
    }
}

} // namespace Grovik
