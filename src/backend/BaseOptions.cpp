/*
 * Turns the options into request arguments, leaving out the keys of unset ones.
 */
#include "backend/BaseOptions.h"

namespace Grovik
{

void BaseOptions::UpdateArgs(JsonTable& args) const
{
    args.Set("limit", JsonValue(limit));
    if (sortBy)
    {
        args.Set("sort_by", JsonValue(*sortBy));
    }
    // Zero counts as set: 0 is sent as 0, while the default -1 leaves the key out.
    if (hitsSize >= 0)
    {
        args.Set("hits_size", JsonValue(hitsSize));
    }
    if (orderSize >= 0)
    {
        args.Set("order_size", JsonValue(orderSize));
    }
    if (queryText)
    {
        args.Set("query_text", JsonValue(*queryText));
    }
    if (filterBy)
    {
        args.Set("filter_by", JsonValue(*filterBy));
    }
}

} // namespace Grovik
