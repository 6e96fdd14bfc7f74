/*
 * Wraps the social SDK's login, graph, app request and share calls in plain success and failure
 * callbacks. Values that come from callers and go into a graph path are checked first; a bad one
 * is logged by Refuse and the request is not sent. Graph answers then mostly pass through
 * IsFailed, which picks the callback to run. Callbacks are moved into the closure handed to the
 * SDK, which owns them until the answer comes, and they are tested before being called, so callers
 * may pass empty ones except where an app request demands one.
 */
#include "services/FacebookHelper.h"

#include "backend/Server.h"
#include "core/JSON.h"
#include "core/WebImage.h"

#include "platform/Log.h"
#include "platform/Texture.h"

#include <algorithm>
#include <utility>

namespace Core::Facebook
{

namespace
{

using Platform::SocialSdk;

// Accepts ASCII letters, digits and underscore only, by explicit ranges so that the locale has no
// say. Since '/', '?', '&', '.' and '%' are excluded, a word stays one path segment and cannot add
// a query. Empty text is no word, as it would leave the segment out.
bool IsWord(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A query pair with its value escaped.
std::string QueryPair(const std::string& name, const std::string& value)
{
    return name + "=" + Grovik::Server::EscapeQueryText(value);
}

// A graph answer that was never asked for: the call had a part that may not stand in a path.
SocialSdk::GraphResult RefusedResult(const std::string& what)
{
    // Filled like a real failure, with both the error field and a graph-style error body, so a
    // callback that looks at either one sees it. The reason is put into the JSON unescaped, so it
    // must hold no quotes or backslashes; the caller passes fixed text.
    SocialSdk::GraphResult result;
    result.error = "refused: " + what;
    result.rawResult = "{\"error\":{\"message\":\"" + result.error + "\",\"code\":-1}}";
    return result;
}

void Refuse(const std::string& what)
{
    Platform::Log::Warning("Social network request not sent: " + what);
}

bool LoginFailed(const SocialSdk::LoginResult& result)
{
    // A cancelled login counts as failed even though it carries no error text.
    return result.cancelled || !result.error.empty();
}

void Login(bool publish, const std::vector<std::string>& permissions, FacebookHelper::Action failCallback,
           FacebookHelper::Action sucessCallback)
{
    auto answer = [failCallback = std::move(failCallback), sucessCallback = std::move(sucessCallback)](const SocialSdk::LoginResult& result) {
        // One answer leads to at most one of the two actions, and an empty one is skipped, so a
        // caller interested only in success can leave the other out.
        const FacebookHelper::Action& action = LoginFailed(result) ? failCallback : sucessCallback;
        if (action)
        {
            action();
        }
    };
    if (publish)
    {
        SocialSdk::LogInWithPublishPermissions(permissions, std::move(answer));
    }
    else
    {
        SocialSdk::LogInWithReadPermissions(permissions, std::move(answer));
    }
}

// A GET whose raw text goes to gotText, or error on failure.
void GetText(const std::string& path, FacebookHelper::TextAction gotText, FacebookHelper::Action error)
{
    // Hands on the raw text undecoded; parsing is the receiver's work. The failure action gets no
    // reason, so the cause of an error is lost at this point.
    SocialSdk::GraphRequest(path, SocialSdk::HttpMethod::Get,
                            [gotText = std::move(gotText), error = std::move(error)](const SocialSdk::GraphResult& result) {
                                if (FacebookHelper::IsFailed(result))
                                {
                                    if (error)
                                    {
                                        error();
                                    }
                                    return;
                                }
                                if (gotText)
                                {
                                    gotText(result.rawResult);
                                }
                            });
}

} // namespace

bool FacebookHelper::IsLoggedIn()
{
    return SocialSdk::IsLoggedIn();
}

bool FacebookHelper::IsInitialized()
{
    return SocialSdk::IsInitialized();
}

bool FacebookHelper::IsGraphId(const std::string& id)
{
    // An id follows the same rule as a word, so compound ids with an underscore pass: "123_456" is
    // accepted, "me/scores" is not.
    return IsWord(id);
}

bool FacebookHelper::IsPictureSize(const std::string& size)
{
    return size == "small" || size == "normal" || size == "large" || size == "square" || size == "album";
}

bool FacebookHelper::IsFailed(const SocialSdk::GraphResult& result)
{
    // The SDK's own error decides first and saves decoding the body.
    if (!result.error.empty())
    {
        return true;
    }
    // No error and no text is a success; callers that need content have to check for it
    // themselves.
    if (result.rawResult.empty())
    {
        return false;
    }
    bool ok = false;
    JsonValue table = JSON::JsonDecode(result.rawResult, ok);
    // A graph error can arrive as a normal answer, so the body is searched for a top-level "error"
    // member. {"error": {"code": 190}} is a failure, while {"data": []}, a bare true or text that
    // is no JSON is not.
    return ok && table.IsTable() && table.AsTable().Contains("error");
}

void FacebookHelper::LoginRead(Action failCallback, Action sucessCallback, const std::vector<std::string>& permissions)
{
    Login(false, permissions, std::move(failCallback), std::move(sucessCallback));
}

void FacebookHelper::LoginPublish(Action failCallback, Action sucessCallback)
{
    Login(true, {PUBLISH_PERMISSION}, std::move(failCallback), std::move(sucessCallback));
}

void FacebookHelper::GetLeaderboard(TextAction gotLeaderboard, Action error)
{
    // The app id becomes the first path segment, as in "123/scores". An empty or odd id would
    // address something else, so error is run at once, before this method returns.
    const std::string appId = SocialSdk::AppId();
    if (!IsGraphId(appId))
    {
        Refuse("the app id is no graph id");
        if (error)
        {
            error();
        }
        return;
    }
    GetText(appId + "/scores", std::move(gotLeaderboard), std::move(error));
}

void FacebookHelper::GetMyLeaderboardScore(TextAction gotScore, Action error)
{
    GetText("me/scores", std::move(gotScore), std::move(error));
}

void FacebookHelper::PostLeaderboardScore(int score, Action success)
{
    // The score travels as a form parameter, not in the path. A failed post is silent: success is
    // the only callback.
    SocialSdk::GraphRequest("/me/scores", SocialSdk::HttpMethod::Post,
                            [success = std::move(success)](const SocialSdk::GraphResult& result) {
                                if (!IsFailed(result) && success)
                                {
                                    success();
                                }
                            },
                            {{"score", std::to_string(score)}});
}

void FacebookHelper::RequestFriends(const std::string& friendsURI, GraphAction callback, GraphAction failCallback, int amount)
{
    // The edge name is joined into the path, so it must be one word; "friends" with 25 asks for
    // "/me/friends?limit=25". An amount of 0 or less is refused too. On refusal failCallback runs
    // before this method returns, so the caller must be ready for it by then.
    if (!IsWord(friendsURI) || amount <= 0)
    {
        Refuse("friends of \"" + friendsURI + "\", " + std::to_string(amount) + " of them");
        if (failCallback)
        {
            failCallback(RefusedResult("a friends edge must be one word and the amount above 0"));
        }
        return;
    }
    SocialSdk::GraphRequest("/me/" + friendsURI + "?" + QueryPair("limit", std::to_string(amount)), SocialSdk::HttpMethod::Get,
                            [callback = std::move(callback), failCallback = std::move(failCallback)](const SocialSdk::GraphResult& result) {
                                const GraphAction& action = IsFailed(result) ? failCallback : callback;
                                if (action)
                                {
                                    action(result);
                                }
                            });
}

void FacebookHelper::RequestInvitableFriends(GraphAction callback, GraphAction failCallback)
{
    RequestFriends("invitable_friends", std::move(callback), std::move(failCallback), INVITABLE_FRIENDS_AMOUNT);
}

void FacebookHelper::RequestImage(const std::string& id, const std::string& size, ImageAction callback)
{
    // Both parts are checked because both end up in the request. A refusal answers null right
    // away, inside this call, whereas a sent request answers through the SDK.
    if (!IsGraphId(id) || !IsPictureSize(size))
    {
        Refuse("the picture of \"" + id + "\" in size \"" + size + "\"");
        if (callback)
        {
            callback(nullptr);
        }
        return;
    }
    SocialSdk::GraphRequest(id + "/picture?" + QueryPair("type", size), SocialSdk::HttpMethod::Get,
                            [callback = std::move(callback)](const SocialSdk::GraphResult& result) {
                                if (callback)
                                {
                                    // Failure and refusal look the same to the receiver: a null
                                    // texture.
                                    callback(IsFailed(result) ? nullptr : result.texture);
                                }
                            });
}

void FacebookHelper::RequestImageNormal(const std::string& id, ImageAction callback)
{
    RequestImage(id, "normal", std::move(callback));
}

void FacebookHelper::RequestImageLarge(const std::string& id, ImageAction callback)
{
    RequestImage(id, "large", std::move(callback));
}

void FacebookHelper::RequestCover(const std::string& id, ImageAction callback)
{
    if (!IsGraphId(id))
    {
        Refuse("the cover of \"" + id + "\"");
        return;
    }
    // Works in two steps: the graph answers with a record about the cover, whose address is then
    // loaded as an image. For id 123 the path is "123/?fields=cover".
    SocialSdk::GraphRequest(id + "/?" + QueryPair("fields", "cover"), SocialSdk::HttpMethod::Get,
                            [callback = std::move(callback)](const SocialSdk::GraphResult& result) {
                                bool ok = false;
                                JsonValue answer = JSON::JsonDecode(result.rawResult, ok);
                                // IsFailed is not needed here, since an error body has no "cover"
                                // member and stops at this test. The callback is not run in that
                                // case.
                                if (!ok || !answer.IsTable() || !answer.AsTable().Contains("cover"))
                                {
                                    return;
                                }
                                const JsonValue& cover = answer.AsTable().Get("cover");
                                // A cover that is no table becomes the null value, so the single
                                // string test below handles both that and an absent source.
                                const JsonValue& source = cover.IsTable() ? cover.AsTable().Get("source") : JsonValue::NullValue();
                                if (!source.IsString())
                                {
                                    return;
                                }
                                WebImage::Request(
                                    source.AsString(),
                                    [callback](const WebImage::ServerImage& image) {
                                        if (callback)
                                        {
                                            callback(image.texture);
                                        }
                                    },
                                    nullptr, nullptr, WebImage::DEFAULT_URL_CANCEL_KEY, -1.0f);
                            });
}

std::string FacebookHelper::GetImageMediumUrl(const std::string& id)
{
    // Only builds the address and sends nothing; an invalid id gives an empty string. No separator
    // is added after the base, which therefore has to end with one.
    return IsGraphId(id) ? SocialSdk::GraphBaseUrl() + id + "/picture?type=med" : std::string();
}

std::string FacebookHelper::GetImageLargeUrl(const std::string& id)
{
    return IsGraphId(id) ? SocialSdk::GraphBaseUrl() + id + "/picture?type=large" : std::string();
}

void FacebookHelper::GetAppRequests(GraphAction callback, Action failcallback)
{
    SocialSdk::GraphRequest("me/apprequests", SocialSdk::HttpMethod::Get,
                            [callback = std::move(callback), failcallback = std::move(failcallback)](const SocialSdk::GraphResult& result) {
                                // Failure is reported without details, while success passes on the
                                // whole result, undecoded.
                                if (IsFailed(result))
                                {
                                    if (failcallback)
                                    {
                                        failcallback();
                                    }
                                    return;
                                }
                                if (callback)
                                {
                                    callback(result);
                                }
                            });
}

void FacebookHelper::DeleteAppRequests(const std::string& appRequest)
{
    // The id is the entire path of a delete, so this check keeps the call to one plain object:
    // "123_456" passes, "123/likes" does not. No answer is listened for, so callers do not learn
    // how the deletion ended.
    if (!IsGraphId(appRequest))
    {
        Refuse("deleting \"" + appRequest + "\", which is no plain request id");
        return;
    }
    SocialSdk::GraphRequest(appRequest, SocialSdk::HttpMethod::Delete, nullptr);
}

void FacebookHelper::AppRequest(const char* data, const std::string& actionType, const std::string& openGraphId,
                                const std::string& recipienteMessage, const std::string& clientMessage,
                                const std::vector<std::string>& facebookIds, AppRequestAction callback,
                                AppRequestAction errorCallback, bool needsCallback)
{
    // Checked before anything is built. On refusal neither callback runs, only the log tells.
    // Since data is appended to a string here, it must not be null.
    if (needsCallback && !callback)
    {
        Refuse(std::string("the app request \"") + data + "\" without a callback");
        return;
    }
    SocialSdk::AppRequestDef request;
    request.message = recipienteMessage;
    request.to = facebookIds;
    request.data = data;
    request.title = clientMessage;
    request.actionType = actionType;
    // An object id goes out only together with an action type; without one it is dropped, whatever
    // the caller passed.
    request.objectId = actionType.empty() ? std::string() : openGraphId;
    SocialSdk::AppRequest(request, [callback = std::move(callback), errorCallback = std::move(errorCallback)](
                                       const SocialSdk::AppRequestResult& result) {
        // The error text alone chooses the callback, and the chosen one gets the full result
        // either way.
        const AppRequestAction& action = result.error.empty() ? callback : errorCallback;
        if (action)
        {
            action(result);
        }
    });
}

void FacebookHelper::AppRequestGameInvite(const std::string& recipienteMessage, const std::string& clientMessage,
                                          const std::vector<std::string>& facebookIds, AppRequestAction callback,
                                          AppRequestAction errorCallback)
{
    AppRequest(GAMEREQUEST_APPREQUEST, "", "", recipienteMessage, clientMessage, facebookIds, std::move(callback),
               std::move(errorCallback), true);
}

void FacebookHelper::AppRequestGift(const std::string& openGraphId, const std::string& recipienteMessage,
                                    const std::string& clientMessage, const std::vector<std::string>& facebookIds,
                                    AppRequestAction callback, AppRequestAction errorCallback)
{
    // The same constant serves as data and as action type. The non-empty action type is what lets
    // openGraphId through in AppRequest.
    AppRequest(GAMEREQUEST_SEND, GAMEREQUEST_SEND, openGraphId, recipienteMessage, clientMessage, facebookIds,
               std::move(callback), std::move(errorCallback), true);
}

void FacebookHelper::AppRequestAskFor(const std::string& openGraphId, const std::string& recipienteMessage,
                                      const std::string& clientMessage, const std::vector<std::string>& facebookIds,
                                      AppRequestAction callback, AppRequestAction errorCallback)
{
    (void)openGraphId; // an ask goes out as a plain request
    AppRequest(GAMEREQUEST_ASKFOR, "", "", recipienteMessage, clientMessage, facebookIds, std::move(callback),
               std::move(errorCallback), true);
}

void FacebookHelper::AppRequestYourTurn(const std::string& recipienteMessage, const std::string& clientMessage,
                                        const std::vector<std::string>& facebookIds, AppRequestAction callback,
                                        AppRequestAction errorCallback)
{
    // Passes false for needsCallback, so unlike the invite, gift and ask requests this one may be
    // sent with no callbacks at all.
    AppRequest(GAMEREQUEST_TURN, "", "", recipienteMessage, clientMessage, facebookIds, std::move(callback),
               std::move(errorCallback), false);
}

void FacebookHelper::ShareLink(const std::string& contentURL, const std::string& photoURL, BoolAction callback)
{
    SocialSdk::ShareLinkDef share;
    share.contentUrl = contentURL;
    share.photoUrl = photoURL;
    SocialSdk::ShareLink(share, [callback = std::move(callback)](const SocialSdk::ShareResult& result) {
        // True means neither cancelled nor failed; the receiver cannot tell those two apart when
        // it gets false.
        if (callback)
        {
            callback(!result.cancelled && result.error.empty());
        }
    });
}

} // namespace Core::Facebook
