#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Core::Facebook
{

// The shape of a scores answer of the social graph: {"data": [{"score", "user": {"name", "id"}}]}.
struct FBLeaderboardData
{
    struct User
    {
        std::string name;
        std::string id;
    };
    struct Data
    {
        int score = 0;
        User user;
    };

    std::vector<Data> data;

    // The record of a scores answer; nothing when the text is no JSON object. Entries and
    // members of another shape are left at their defaults.
    static std::optional<FBLeaderboardData> FromJson(const std::string& text);
};

} // namespace Core::Facebook
