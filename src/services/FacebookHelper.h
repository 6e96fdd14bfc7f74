#pragma once

#include "platform/SocialSdk.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class Texture2D;
}

namespace Core::Facebook
{

// The game's calls of the social network: login, the app's leaderboard on the graph, friends,
// profile pictures and covers, app requests and link sharing. Each call builds the SDK call
// from its arguments and turns the SDK's answer into the caller's success or failure action,
// later, on the main thread.
//
// Graph paths are built only from safe parts: ids of letters, digits and "_" ("me" as it is),
// a friends edge of one such word, a picture size of the graph's size words (small, normal,
// large, square, album) and amounts above 0; query values are escaped. A call with any other
// part sends nothing and fails at once through its failure action (a picture request through
// its callback with no image; a cover request or a deletion only in the log).
//
// A graph answer failed when its table holds "error"; a login or share when it carries an
// error or was cancelled; an app request when its error is not empty.
class FacebookHelper
{
public:
    static constexpr const char* GAMEREQUEST_APPREQUEST = "apprequest";
    static constexpr const char* GAMEREQUEST_ASKFOR = "askfor";
    static constexpr const char* GAMEREQUEST_SEND = "send";
    static constexpr const char* GAMEREQUEST_TURN = "turn";
    // The app's link address on the network (configuration).
    static constexpr const char* APP_LINK_ID = "https://social.zorblit.example/app/zorblit";
    static constexpr const char* PUBLISH_PERMISSION = "publish_actions";
    static constexpr int INVITABLE_FRIENDS_AMOUNT = 5000;

    using Action = std::function<void()>;
    using TextAction = std::function<void(const std::string&)>;
    using GraphAction = std::function<void(const Platform::SocialSdk::GraphResult&)>;
    using ImageAction = std::function<void(std::shared_ptr<Platform::Texture2D>)>;
    using BoolAction = std::function<void(bool)>;
    using AppRequestAction = std::function<void(const Platform::SocialSdk::AppRequestResult&)>;

    static bool IsLoggedIn();
    static bool IsInitialized();

    static void LoginRead(Action failCallback, Action sucessCallback, const std::vector<std::string>& permissions);
    static void LoginPublish(Action failCallback, Action sucessCallback);

    // The app's scores, and the player's own, as the graph's JSON text.
    static void GetLeaderboard(TextAction gotLeaderboard, Action error);
    static void GetMyLeaderboardScore(TextAction gotScore, Action error);
    // success runs (when given) once the score is stored; a failure is silent.
    static void PostLeaderboardScore(int score, Action success);

    // GET "/me/<friendsURI>?limit=<amount>".
    static void RequestFriends(const std::string& friendsURI, GraphAction callback, GraphAction failCallback, int amount);
    static void RequestInvitableFriends(GraphAction callback, GraphAction failCallback);

    // The profile picture of that size; the callback always runs, with no image on failure.
    static void RequestImage(const std::string& id, const std::string& size, ImageAction callback);
    static void RequestImageNormal(const std::string& id, ImageAction callback);
    static void RequestImageLarge(const std::string& id, ImageAction callback);
    // The cover picture, fetched through the web image cache; without a cover (or on any
    // failure) the callback never runs.
    static void RequestCover(const std::string& id, ImageAction callback);
    // The picture addresses on the graph service; empty for an id that is not allowed.
    static std::string GetImageMediumUrl(const std::string& id);
    static std::string GetImageLargeUrl(const std::string& id);

    static void GetAppRequests(GraphAction callback, Action failcallback);
    // Deletes the request of that id (a plain id); the answer is ignored.
    static void DeleteAppRequests(const std::string& appRequest);

    // The app-request dialogs. The invite, gift and ask need a callback (without one nothing
    // is opened); the your-turn notice also goes without. errorCallback (when given) gets the
    // failed result.
    static void AppRequestGameInvite(const std::string& recipienteMessage, const std::string& clientMessage,
                                     const std::vector<std::string>& facebookIds, AppRequestAction callback,
                                     AppRequestAction errorCallback);
    static void AppRequestGift(const std::string& openGraphId, const std::string& recipienteMessage,
                               const std::string& clientMessage, const std::vector<std::string>& facebookIds,
                               AppRequestAction callback, AppRequestAction errorCallback);
    static void AppRequestAskFor(const std::string& openGraphId, const std::string& recipienteMessage,
                                 const std::string& clientMessage, const std::vector<std::string>& facebookIds,
                                 AppRequestAction callback, AppRequestAction errorCallback);
    static void AppRequestYourTurn(const std::string& recipienteMessage, const std::string& clientMessage,
                                   const std::vector<std::string>& facebookIds, AppRequestAction callback,
                                   AppRequestAction errorCallback);

    // callback(true) when shared, false when it failed or the player cancelled.
    static void ShareLink(const std::string& contentURL, const std::string& photoURL, BoolAction callback);

    // Whether the text may stand as an id in a graph path.
    static bool IsGraphId(const std::string& id);
    static bool IsPictureSize(const std::string& size);
    // Whether the graph answer failed (an error from the SDK, or "error" in its table).
    static bool IsFailed(const Platform::SocialSdk::GraphResult& result);

private:
    static void AppRequest(const char* data, const std::string& actionType, const std::string& openGraphId,
                           const std::string& recipienteMessage, const std::string& clientMessage,
                           const std::vector<std::string>& facebookIds, AppRequestAction callback,
                           AppRequestAction errorCallback, bool needsCallback);
};

} // namespace Core::Facebook
