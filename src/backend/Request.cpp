/*
 * Builds a request's signed data, converts it to and from a JSON table, and fills a new request
 * from the running client's state.
 */
#include "backend/Request.h"

#include "backend/Server.h"
#include "core/Date.h"
#include "core/JSON.h"

namespace Grovik
{

RequestData::RequestData() : time(Core::Utils::Date::GetEpochTimeMills())
{
}

JsonTable RequestData::GenerateHashTable() const
{
    JsonTable table;
    table.Set("args", JsonValue(args));
    table.Set("time", JsonValue(time));
    table.Set("uri", uri ? JsonValue(*uri) : JsonValue());
    return table;
}

std::string RequestData::GetJson() const
{
    return JSON::JsonEncode(JsonValue(GenerateHashTable())).value_or(std::string());
}

RequestData RequestData::FromHashtable(const JsonTable& table)
{
    RequestData data;
    if (const JsonTable* args = table.Get("args").TryTable())
    {
        data.args = *args;
    }
    const JsonValue& time = table.Get("time");
    // Fractions are cut, 12.9 becoming 12, and a missing or non-numeric time becomes 0, replacing
    // the current time the constructor set.
    data.time = time.IsInteger() ? time.AsLong() : (time.IsNumber() ? static_cast<int64_t>(time.AsDouble()) : 0);
    if (const std::string* uri = table.Get("uri").TryString())
    {
        data.uri = *uri;
    }
    else
    {
        data.uri.reset();
    }
    return data;
}

Request::Request()
{
    // Both values are read once, so a player created later does not lift onlyUseCache here.
    // Without a running client the defaults stay.
    if (Server::IsInitialised() && !Server::IsQuittingType())
    {
        if (Server* server = Server::Instance())
        {
            utcOffset = server->GetUTCOffset();
            onlyUseCache = server->GetAuthDetails().authPlayerId.empty();
        }
    }
}

Request::Request(Detached)
{
}

} // namespace Grovik
