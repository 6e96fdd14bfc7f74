#pragma once

#include "backend/objects/ServerObjectBase.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <string>

namespace Grovik
{

// The options every endpoint call starts from: paging and sorting arguments sent with the
// request, and the cache time-out and request group handed to the queue.
class BaseOptions
{
public:
    static constexpr int32_t DEFAULT_LIMIT = 1000;
    static constexpr const char* DEFAULT_SORT_BY = "new";

    BaseOptions() = default;
    virtual ~BaseOptions() = default;

    // Adds "limit", then "sort_by", "hits_size", "order_size", "query_text" and "filter_by"
    // where set. Subclasses call this first and then add their own keys.
    virtual void UpdateArgs(JsonTable& args) const;

    int32_t limit = DEFAULT_LIMIT;
    // Sent only when 0 or more.
    int32_t hitsSize = -1;
    int32_t orderSize = -1;
    ServerString sortBy = std::string(DEFAULT_SORT_BY);
    ServerString queryText;
    ServerString filterBy;
    // Not sent: the cache time-out (milliseconds) and the request group of the queue.
    int32_t cacheTimeOut = 0;
    std::string requestGroupId;
};

} // namespace Grovik
