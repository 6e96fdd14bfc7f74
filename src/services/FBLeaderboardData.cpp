/*
 * Turns the text of a scores answer into plain records, checking the shape at each level so odd
 * input gives defaults.
 */
#include "services/FBLeaderboardData.h"

#include "core/JSON.h"

namespace Core::Facebook
{

std::optional<FBLeaderboardData> FBLeaderboardData::FromJson(const std::string& text)
{
    bool ok = false;
    JsonValue document = JSON::JsonDecode(text, ok);
    if (!ok || !document.IsTable())
    {
        return std::nullopt;
    }
    FBLeaderboardData board;
    const JsonValue& entries = document.AsTable().Get("data");
    if (!entries.IsList())
    {
        // A JSON object without a "data" list is an empty board, not a failure.
        return board;
    }
    for (const JsonValue& entry : entries.AsList())
    {
        // A malformed entry still takes its place, keeping positions equal to the answer's: [5,
        // {"score": 7}] gives scores 0 and 7.
        Data data;
        if (entry.IsTable())
        {
            data.score = entry.AsTable().Get("score").AsInt(0);
            const JsonValue& user = entry.AsTable().Get("user");
            if (user.IsTable())
            {
                data.user.name = user.AsTable().Get("name").IsString() ? user.AsTable().Get("name").AsString() : std::string();
                data.user.id = user.AsTable().Get("id").IsString() ? user.AsTable().Get("id").AsString() : std::string();
            }
        }
        board.data.push_back(std::move(data));
    }
    return board;
}

} // namespace Core::Facebook
