#pragma once

#include "backend/BaseServer.h"
#include "backend/HighScoreObject.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Grovik
{

class ResponseObjectHandler;

// Reads and posts high scores by leaderboard code. The delegate is the request owner when it
// is a request-owning component.
class LeaderboardServer : public BaseServer
{
public:
    static constexpr int32_t CACHE_TIMEOUT_MS = 5000;

    using Scores = std::vector<std::shared_ptr<HighScoreObject>>;

    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        // Highest score first.
        virtual void LeaderboardSuccess(const Scores& scores) = 0;
        virtual void LeaderboardFail(const JsonTable& error) = 0;
    };

    explicit LeaderboardServer(IDelegate* delegate);

    std::string GetLeaderboard(const std::vector<std::string>& codes);
    std::string GetLeaderboard(const std::string& code);
    std::string GetLeaderboard();
    std::string PostLeaderboardData(int32_t score, const std::vector<std::string>& codes);
    std::string PostLeaderboardData(int32_t score, const std::string& code);
    std::string PostLeaderboardData(int32_t score);

    // The reply's helper entries plus its first hit (the player's own entry), highest score first.
    static Scores CollectScores(const ResponseObjectHandler& handler);
    static void SortByScore(Scores& scores);

private:
    void GetLeaderboardSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler);
    void GetLeaderboardFailedCallback(const JsonTable& error);
    void UpdateSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler);
    void UpdateFailedCallback(const JsonTable& error);

    IDelegate* m_delegate = nullptr;
};

} // namespace Grovik
