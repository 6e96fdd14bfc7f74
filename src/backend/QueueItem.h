#pragma once

#include "backend/Request.h"
#include "core/JsonValue.h"
#include "platform/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Grovik
{

class ResponseObjectHandler;
class ServerObjectBase;

enum class QueueStatus
{
    NEW_REQUEST = 0,
    IN_PROGRESS = 1,
    CANCELED = 2,
    TIMEOUT = 3,
    ERROR = 4,
    REPEAT = 5,
    FINISHED = 6,
    REFRESH = 7,
};

// Declared for progress reports; nothing produces them.
struct ProgressDetail
{
    std::string status;
    float completion = 0.0f;
    JsonTable partialData;
};

using ErrorCallback = std::function<void(const JsonTable&)>;
using ResponseCallback = std::function<void(const std::shared_ptr<ResponseObjectHandler>&)>;
using ProgressCallback = std::function<void(const ProgressDetail&)>;

// The callbacks of one caller of Server::QueueRequest.
struct QueueCallbacks
{
    ProgressCallback progress;
    ResponseCallback finished;
    ErrorCallback error;
    ResponseCallback cache;
    // The caller's request group; empty for none.
    std::string group;
};

// One entry of the request queue, under its queue key.
struct QueueItem
{
    int64_t creationTimeStamp = 0;
    QueueStatus status = QueueStatus::NEW_REQUEST;
    // The URL prefix, then the full address once sent.
    std::string uri;
    std::shared_ptr<Request> request;
    std::shared_ptr<ServerObjectBase> dependantObject;
    // Seconds; no time-out when not above 0.
    float responseTimeout = -1.0f;
    int64_t cacheTimeout = 0;
    std::vector<QueueCallbacks> callbacks;
    std::string cacheKey;
    bool ditchRequestIfCanceled = false;
    int numRetries = 0;
    // The running response time-out routine, if any.
    Platform::RoutineId timeoutRoutine = 0;
    // The transfer in flight, if any.
    uint64_t transferId = 0;
    // Live redirects (421) this item has followed.
    int liveRedirects = 0;

    // Neither finished, failed, cancelled nor timed out.
    bool IsActive() const
    {
        return status != QueueStatus::FINISHED && status != QueueStatus::ERROR && status != QueueStatus::CANCELED &&
               status != QueueStatus::TIMEOUT;
    }
};

} // namespace Grovik
