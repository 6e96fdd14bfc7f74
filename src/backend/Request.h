#pragma once

#include "backend/CacheSearchCriteria.h"
#include "backend/objects/ServerObjectBase.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Grovik
{

// The signed part of a request: its arguments, when it was made and the address it goes to.
struct RequestData
{
    JsonTable args;
    // Device epoch milliseconds when the request data was made.
    int64_t time = 0;
    // The URL prefix; set when the request is sent.
    ServerString uri;

    // time = now.
    RequestData();

    // {"args", "time", "uri"}.
    JsonTable GenerateHashTable() const;
    // The JSON text of GenerateHashTable; empty when some argument has no JSON form.
    std::string GetJson() const;
    static RequestData FromHashtable(const JsonTable& table);
};

// One call to the backend.
class Request
{
public:
    // Takes the server clock offset known now and, while no player exists, limits the request
    // to the cache.
    Request();
    // A request with no link to the running client: offset 0, not limited to the cache.
    struct Detached
    {
    };
    explicit Request(Detached);

    std::string method = "GET";
    // Path under the base address ("users", "zorblit/levels", "/postcards").
    std::string endpoint;
    // Optional path segments after the endpoint.
    ServerString uriObject;
    ServerString action;
    // The signature of the request data as last sent (or restored from disk).
    std::string requestHash;
    // Server clock offset (server minus device, ms) when the request was made.
    int64_t utcOffset = 0;
    RequestData requestData;
    // Entries added to the auth payload, replacing same keys.
    std::optional<JsonTable> unAuthPayload;

    // What the cache may answer the request from.
    std::optional<std::vector<std::string>> cacheObjectIDs;
    bool requireCacheDependencies = true;
    std::shared_ptr<CacheSearchCriteria> hitCacheSearch;
    std::vector<CacheSearchCriteria> helperCacheSearch;

    // The reply's view and objects are kept in the cache snapshot.
    bool cacheToDisk = false;
    // Probe with HEAD first.
    bool doHeadRequest = false;
    // Creation time of the cached answer last offered to this request.
    int64_t cachedTimestamp = 0;
    // Kept in the snapshot while queued and queued again at the next start.
    bool retryRequestFromDisk = false;
    // Answered from the cache only, never sent.
    bool onlyUseCache = false;
    // Sent and answered normally while requests are frozen.
    bool ignoreFrozenRequestsFlag = false;
};

} // namespace Grovik
