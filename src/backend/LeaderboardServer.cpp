/*
 * Sends leaderboard reads and posts and hands the outcome to the delegate. The overloads taking
 * one code or none build a list and call the list version, so request options and callbacks are
 * set up in one place per kind of request. Replies come back through guarded callbacks; a good one
 * is gathered into a list sorted by score, a failed one is passed on as its error table.
 */
#include "backend/LeaderboardServer.h"

#include "backend/RequestBaseBehaviour.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/requests/GrovikRequests.h"

#include <algorithm>

namespace Grovik
{

namespace
{

RequestBaseBehaviour* OwnerOf(LeaderboardServer::IDelegate* delegate)
{
    // The cast yields null for a null delegate or one that is not a RequestBaseBehaviour; the base
    // server is then built without an owner.
    return dynamic_cast<RequestBaseBehaviour*>(delegate);
}

} // namespace

LeaderboardServer::LeaderboardServer(IDelegate* delegate) : BaseServer(OwnerOf(delegate)), m_delegate(delegate) {}

std::string LeaderboardServer::GetLeaderboard(const std::vector<std::string>& codes)
{
    GrovikRequests::Leaderboard::GetLeaderboard options(codes);
    options.cacheTimeOut = CACHE_TIMEOUT_MS;
    options.requestGroupId = GetRequestGroup();
    return GrovikRequests::Leaderboard::RequestLeaderboardScore(
        options, Guard(ErrorCallback([this](const JsonTable& error) { GetLeaderboardFailedCallback(error); })),
        Guard(ResponseCallback([this](const std::shared_ptr<ResponseObjectHandler>& handler)
                               { GetLeaderboardSuccessCallback(handler); })),
        nullptr);
}

std::string LeaderboardServer::GetLeaderboard(const std::string& code)
{
    return GetLeaderboard(std::vector<std::string>{code});
}

std::string LeaderboardServer::GetLeaderboard()
{
    return GetLeaderboard(std::vector<std::string>());
}

std::string LeaderboardServer::PostLeaderboardData(int32_t score, const std::vector<std::string>& codes)
{
    GrovikRequests::Leaderboard::PostLeaderboard options(score, codes);
    options.cacheTimeOut = CACHE_TIMEOUT_MS;
    options.requestGroupId = GetRequestGroup();
    return GrovikRequests::Leaderboard::PostLeaderboardScore(
        options, Guard(ErrorCallback([this](const JsonTable& error) { UpdateFailedCallback(error); })),
        Guard(ResponseCallback([this](const std::shared_ptr<ResponseObjectHandler>& handler)
                               { UpdateSuccessCallback(handler); })),
        nullptr);
}

std::string LeaderboardServer::PostLeaderboardData(int32_t score, const std::string& code)
{
    return PostLeaderboardData(score, std::vector<std::string>{code});
}

std::string LeaderboardServer::PostLeaderboardData(int32_t score)
{
    return PostLeaderboardData(score, std::vector<std::string>());
}

LeaderboardServer::Scores LeaderboardServer::CollectScores(const ResponseObjectHandler& handler)
{
    Scores scores;
    for (const std::shared_ptr<HighScoreObject>& entry : handler.GetHelperObjects<HighScoreObject>())
    {
        // Null entries are dropped here because the sort reads each entry's score without
        // checking.
        if (entry)
        {
            scores.push_back(entry);
        }
    }
    if (handler.GetNumHits() > 0)
    {
        if (std::shared_ptr<HighScoreObject> own = handler.GetHitFromIndex<HighScoreObject>(0))
        {
            // Added after the helper entries, so on a tie the own entry ranks behind them: helpers
            // with 50 and 30 and an own 30 give 50, the helper's 30, the own 30.
            scores.push_back(own);
        }
    }
    SortByScore(scores);
    return scores;
}

void LeaderboardServer::SortByScore(Scores& scores)
{
    // The stable sort keeps equal scores in their incoming order, and the strict comparison is
    // what the algorithm requires. Entries must not be null.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const std::shared_ptr<HighScoreObject>& a, const std::shared_ptr<HighScoreObject>& b)
                     { return a->score > b->score; });
}

void LeaderboardServer::GetLeaderboardSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    if (m_delegate != nullptr && handler)
    {
        m_delegate->LeaderboardSuccess(CollectScores(*handler));
    }
}

void LeaderboardServer::GetLeaderboardFailedCallback(const JsonTable& error)
{
    if (m_delegate != nullptr)
    {
        m_delegate->LeaderboardFail(error);
    }
}

void LeaderboardServer::UpdateSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    // A post is answered like a read: the delegate gets the sorted scores through the same method
    // and cannot tell from the call which request it belongs to.
    GetLeaderboardSuccessCallback(handler);
}

void LeaderboardServer::UpdateFailedCallback(const JsonTable& error)
{
    GetLeaderboardFailedCallback(error);
}

} // namespace Grovik
