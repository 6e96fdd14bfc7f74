#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Platform
{

class Texture2D;

// The social-network SDK as the game sees it. This build has no network SDK to talk to: the
// layer initialises locally, records activations and app events, and answers logins, graph
// requests and dialogs from a scripted world (ScriptedGraph and the scripted outcomes below),
// so a person or a test can see what the game asked and what it would get back. Nothing is
// sent anywhere.
//
// Logins, graph requests and dialogs answer on the main thread in a later frame (from the
// loop's frame systems), each callback exactly once; ResetForTesting drops answers not yet given.
class SocialSdk
{
public:
    // How the next login or dialog ends.
    enum class Outcome
    {
        Complete,
        Cancel,
        Fail,
    };

    struct LoginResult
    {
        bool cancelled = false;
        // Empty unless the login failed.
        std::string error;
        std::string accessToken;
        std::vector<std::string> grantedPermissions;
        // The SDK's own answer as JSON text.
        std::string rawResult;
    };
    using LoginCallback = std::function<void(const LoginResult&)>;

    enum class HttpMethod
    {
        Get,
        Post,
        Delete,
    };
    using FormData = std::map<std::string, std::string>;
    struct GraphResult
    {
        // Empty unless the request failed; the graph's error then also stands in rawResult as
        // {"error": {"message", "type", "code"}}.
        std::string error;
        bool cancelled = false;
        // The graph's answer as JSON text (empty for a picture).
        std::string rawResult;
        // A picture request's image.
        std::shared_ptr<Texture2D> texture;
    };
    using GraphCallback = std::function<void(const GraphResult&)>;

    // An app request (an invite, a gift, an ask, a turn) as the dialog is opened with it.
    struct AppRequestDef
    {
        std::string message;
        std::vector<std::string> to;
        std::vector<std::string> filters;
        std::vector<std::string> excludeIds;
        std::optional<int> maxRecipients;
        std::string data;
        std::string title;
        // With an action type ("send", "askfor", "turn") the request is about the object.
        std::string actionType;
        std::string objectId;
    };
    struct AppRequestResult
    {
        bool cancelled = false;
        std::string error;
        std::string requestId;
        std::vector<std::string> to;
        std::string rawResult;
    };
    using AppRequestCallback = std::function<void(const AppRequestResult&)>;

    struct ShareLinkDef
    {
        std::string contentUrl;
        std::string contentTitle;
        std::string contentDescription;
        std::string photoUrl;
    };
    struct ShareResult
    {
        bool cancelled = false;
        std::string error;
        std::string postId;
        std::string rawResult;
    };
    using ShareCallback = std::function<void(const ShareResult&)>;

    // The world the stand-in answers from.
    struct Person
    {
        std::string id;
        std::string name;
    };
    struct Score
    {
        Person user;
        int score = 0;
    };
    struct Request
    {
        std::string id;
        std::string message;
        std::string data;
        Person from;
    };
    struct ScriptedGraph
    {
        std::string appId = "zorblit_social_app";
        Person player{"10001", "Zorblit Player"};
        // The app's leaderboard; a posted score of the player replaces the player's entry.
        std::vector<Score> scores;
        // Friend lists by edge name ("friends", "invitable_friends").
        std::map<std::string, std::vector<Person>> friendLists;
        std::vector<Request> appRequests;
        // Cover picture addresses by person id.
        std::map<std::string, std::string> covers;
    };

    // One thing the game asked of the SDK: "login_read", "login_publish", "graph", "app_request"
    // or "share", with what it asked (the graph's method and path, the dialog's data).
    struct Call
    {
        std::string kind;
        std::string detail;
    };

    // Sides of the generated pictures by the graph's size words.
    static constexpr int PICTURE_SMALL = 50;
    static constexpr int PICTURE_NORMAL = 100;
    static constexpr int PICTURE_LARGE = 200;
    static constexpr int PICTURE_ALBUM = 180;

    using InitCallback = std::function<void()>;
    // Called with true when the game is shown again, false when the SDK hides it.
    using HideCallback = std::function<void(bool isGameShown)>;

    // One parameter value of an app event.
    using AppEventValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string>;
    using AppEventParameters = std::map<std::string, AppEventValue>;
    struct AppEvent
    {
        std::string name;
        std::optional<double> valueToSum;
        std::optional<AppEventParameters> parameters;
    };
    // The newest app events kept in the log.
    static constexpr size_t MAX_LOGGED_APP_EVENTS = 256;

    static bool IsInitialized();
    // An empty hide callback keeps the one given before.
    static void Init(InitCallback onInit, HideCallback onHide = {});
    static void ActivateApp();
    static int ActivationCount();
    // Simulates the SDK covering the game (a login dialog) and uncovering it.
    static void SimulateHide(bool isGameShown);

    // Records one app event (oldest dropped beyond MAX_LOGGED_APP_EVENTS).
    static void LogAppEvent(const std::string& name, std::optional<double> valueToSum = std::nullopt,
                            std::optional<AppEventParameters> parameters = std::nullopt);
    static const std::deque<AppEvent>& AppEvents();

    // Logs in asking for read (profile, friends) or publish permissions. Complete grants what
    // was asked and logs in; Cancel and Fail leave the login state as it was.
    static void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback callback);
    static void LogInWithPublishPermissions(const std::vector<std::string>& permissions, LoginCallback callback);
    static bool IsLoggedIn();
    static const std::vector<std::string>& GrantedPermissions();
    static void LogOut();

    // A graph request: the path with its query ("me/scores", "/me/friends?limit=25"). Answered
    // from the scripted graph: "<app id>/scores", "me/scores" (GET; POST with "score"), "me/<list>"
    // with "limit", "<id>/picture" with "type" (small, normal, large, square, album: a generated
    // picture), "<id>/" with "fields=cover", "me/apprequests", DELETE "<request id>". Anything
    // else, and every request while logged out, fails as the graph would.
    static void GraphRequest(const std::string& query, HttpMethod method, GraphCallback callback, FormData form = {});
    static std::string AppId();
    // The graph service's address, ending in "/".
    static std::string GraphBaseUrl();

    static void AppRequest(const AppRequestDef& request, AppRequestCallback callback);
    static void ShareLink(const ShareLinkDef& share, ShareCallback callback);

    // The scripted world and outcomes: each scripted outcome serves the next login or dialog of
    // its kind only (Complete when none is scripted).
    static ScriptedGraph& Graph();
    static void ScriptLogin(Outcome outcome, std::string error = {});
    static void ScriptAppRequest(Outcome outcome, std::string error = {});
    static void ScriptShare(Outcome outcome, std::string error = {});
    static const std::vector<Call>& Calls();
    // The generated picture of a person (deterministic by id and side).
    static std::shared_ptr<Texture2D> PictureOf(const std::string& id, int side);

    static void ResetForTesting();
};

} // namespace Platform
