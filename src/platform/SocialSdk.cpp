/*
 * Answers logins, request dialogs, shares and graph queries from scripted state held in the
 * process. A login, app request or share takes the next queued outcome, Settle turns it into a
 * cancel, a failure or a completion, and Deliver queues the callback; a graph request is worked
 * out by AnswerGraph, which reads and may change the scripted graph. State changes take effect
 * inside the call, but those callbacks run from a frame system, so the loop has to turn before the
 * caller hears back. Init and hide callbacks run at once. An outcome must be scripted before the
 * call it is meant for.
 */
#include "platform/SocialSdk.h"

#include "platform/Engine.h"
#include "platform/JsonNode.h"
#include "platform/Texture.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace Platform
{

namespace
{

// One queued answer for a login, app request or share. The defaults matter: Next returns them when
// nothing is queued, so an unscripted call completes.
struct Scripted
{
    SocialSdk::Outcome outcome = SocialSdk::Outcome::Complete;
    std::string error;
};

// Everything the SDK remembers between calls. ResetForTesting replaces it whole, so a field added
// here is reset without further work, while a static kept elsewhere survives.
struct SdkState
{
    bool initialized = false;
    int activations = 0;
    SocialSdk::HideCallback onHide;
    std::deque<SocialSdk::AppEvent> appEvents;
    bool loggedIn = false;
    std::vector<std::string> permissions;
    SocialSdk::ScriptedGraph graph;
    std::deque<Scripted> logins;
    std::deque<Scripted> appRequests;
    std::deque<Scripted> shares;
    std::vector<SocialSdk::Call> calls;
    // Answers for the next frame; a new state (a reset) drops those not given.
    std::vector<std::function<void()>> answers;
    // Shared by logins, app requests and shares, so a number is not reused between them: a login
    // that takes 1 is followed by post_2, not post_1. Cancels and failures use none up.
    int nextId = 1;
};

// Built on first use. A reset assigns into this same object, so references to it and to its
// members stay valid and then show the new contents.
SdkState& State()
{
    static SdkState state;
    return state;
}

// Answers arrive from the loop, a frame after the question, as the SDK's would.
void Later(std::function<void()> answer)
{
    // The static's initialiser runs once, on the first answer queued, so one frame system serves
    // the whole run. It is kept outside SdkState because a reset would otherwise attach a second
    // one.
    static const bool attached = [] {
        Engine::Get().AddFrameSystem([] {
            // The list is taken out before any callback runs. A callback that asks another
            // question adds to State().answers, which would otherwise grow under the loop; its
            // answer comes on the next pass.
            std::vector<std::function<void()>> due = std::move(State().answers);
            State().answers.clear();
            for (auto& call : due)
            {
                Engine::Guard(nullptr, "social SDK callback", call);
            }
        });
        return true;
    }();
    (void)attached;
    State().answers.push_back(std::move(answer));
}

// Takes outcomes in the order they were scripted, each used once. With one Cancel queued, the
// first call is cancelled and the second completes.
Scripted Next(std::deque<Scripted>& queue)
{
    if (queue.empty())
    {
        return {};
    }
    Scripted next = std::move(queue.front());
    queue.pop_front();
    return next;
}

// Fills a login's or dialog's result for a cancel or a failure; true when it completes.
template <class Result>
bool Settle(const Scripted& next, Result& result, const char* failure)
{
    // On completion the result is left untouched, since the fields to fill differ by call; the
    // caller writes them when this returns true.
    if (next.outcome == SocialSdk::Outcome::Complete)
    {
        return true;
    }
    if (next.outcome == SocialSdk::Outcome::Cancel)
    {
        result.cancelled = true;
        result.rawResult = "{\"cancelled\":true}";
        return false;
    }
    // The scripted text wins and the caller's default stands in for an empty one, so a failed
    // result has a message as long as that default is not empty.
    result.error = next.error.empty() ? failure : next.error;
    result.rawResult = "{\"error\":" + JsonNode::Quoted(result.error) + "}";
    return false;
}

// Holds the callback and the finished result by value until the next frame, because the caller's
// own objects are gone by then. An empty callback is accepted: its answer is queued and does
// nothing.
template <class Callback, class Result>
void Deliver(Callback callback, Result result)
{
    Later([callback = std::move(callback), result = std::move(result)] {
        if (callback)
        {
            callback(result);
        }
    });
}

// For the call log only, so items are not escaped: two items a and b give a,b and an empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
    {
        out += (i == 0 ? "" : ",") + items[i];
    }
    return out;
}

// A JSON array with each item escaped; an empty list gives [].
std::string QuotedList(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
    {
        out += (i == 0 ? "" : ",") + JsonNode::Quoted(items[i]);
    }
    return out + "]";
}

std::string PersonJson(const SocialSdk::Person& person)
{
    return "{\"name\":" + JsonNode::Quoted(person.name) + ",\"id\":" + JsonNode::Quoted(person.id) + "}";
}

// The query's values, percent-decoded ("+" a space); nothing for a broken escape.
std::optional<std::map<std::string, std::string>> ParseQuery(const std::string& query)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    // An empty query skips the loop and gives an empty map, which is different from the nullopt of
    // a broken escape.
    while (start < query.size())
    {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
        {
            end = query.size();
        }
        const std::string pair = query.substr(start, end - start);
        const size_t equals = pair.find('=');
        std::string decoded[2];
        // Splits at the first equals sign, before decoding, so an encoded %3D stays part of its
        // key or value. "a=b=c" gives key a and value b=c; "a" alone gives key a and an empty
        // value.
        const std::string parts[2] = {pair.substr(0, equals), equals == std::string::npos ? "" : pair.substr(equals + 1)};
        for (int p = 0; p < 2; ++p)
        {
            for (size_t i = 0; i < parts[p].size(); ++i)
            {
                const char c = parts[p][i];
                if (c == '+')
                {
                    decoded[p].push_back(' ');
                }
                else if (c == '%')
                {
                    // Both digits must lie inside this part. In "%4" i is 0 and the size 2, so 2
                    // >= 2 refuses it; "%41" has size 3 and passes.
                    if (i + 2 >= parts[p].size())
                    {
                        return std::nullopt;
                    }
                    unsigned int byte = 0;
                    const char* digits = parts[p].data() + i + 1;
                    // The parse has to consume both characters: "%41" becomes the byte 0x41, while
                    // "%4g" stops after one digit and is refused.
                    if (std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2)
                    {
                        return std::nullopt;
                    }
                    decoded[p].push_back(static_cast<char>(byte));
                    // Skips the two digits; the loop's own increment steps past the percent sign.
                    i += 2;
                }
                else
                {
                    decoded[p].push_back(c);
                }
            }
        }
        // A key given twice keeps its last value.
        values[decoded[0]] = decoded[1];
        start = end + 1;
    }
    return values;
}

// Gives the failure twice, as plain text in error and as a JSON body in rawResult, so callers
// reading either one see it.
SocialSdk::GraphResult GraphError(const std::string& message, int code)
{
    SocialSdk::GraphResult result;
    result.error = message;
    result.rawResult = "{\"error\":{\"message\":" + JsonNode::Quoted(message) + ",\"type\":\"GraphMethodException\",\"code\":" +
                       std::to_string(code) + "}}";
    return result;
}

SocialSdk::GraphResult GraphAnswer(std::string raw)
{
    SocialSdk::GraphResult result;
    result.rawResult = std::move(raw);
    return result;
}

// Empty parts are kept: "me/" gives "me" and "", and an empty path gives one empty part.
// AnswerGraph relies on this, as the cover query is recognised by its empty edge.
std::vector<std::string> Split(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
        {
            return parts;
        }
        start = slash + 1;
    }
}

// Everyone the graph knows, by id.
const SocialSdk::Person* FindPerson(const SocialSdk::ScriptedGraph& graph, const std::string& id)
{
    // The player comes first, so "me" and the player's own id lead to the same record even when a
    // score or friend list holds another copy. The pointer returned points into the graph and
    // lasts only until the list holding it changes.
    if (id == "me" || id == graph.player.id)
    {
        return &graph.player;
    }
    for (const SocialSdk::Score& score : graph.scores)
    {
        if (score.user.id == id)
        {
            return &score.user;
        }
    }
    // The last place searched. Someone who appears only as the sender of an app request is not
    // found.
    for (const auto& [edge, people] : graph.friendLists)
    {
        for (const SocialSdk::Person& person : people)
        {
            if (person.id == id)
            {
                return &person;
            }
        }
    }
    return nullptr;
}

std::string ScoresJson(const std::vector<SocialSdk::Score>& scores)
{
    std::string out = "{\"data\":[";
    for (size_t i = 0; i < scores.size(); ++i)
    {
        out += (i == 0 ? "" : ",") + std::string("{\"score\":") + std::to_string(scores[i].score) +
               ",\"user\":" + PersonJson(scores[i].user) + "}";
    }
    return out + "]}";
}

// Works out the answer at once and applies any change to the graph. The order of the checks
// decides which error is seen: login first, then the query text, then the path. Specific edges are
// matched before the general lookup of a person.
SocialSdk::GraphResult AnswerGraph(const std::string& query, SocialSdk::HttpMethod method, const SocialSdk::FormData& form)
{
    using Method = SocialSdk::HttpMethod;
    SocialSdk::ScriptedGraph& graph = State().graph;
    if (!State().loggedIn)
    {
        return GraphError("An active access token must be used to query information about the current user.", 2500);
    }
    std::string path = query;
    std::string queryText;
    if (const size_t mark = path.find('?'); mark != std::string::npos)
    {
        queryText = path.substr(mark + 1);
        path.resize(mark);
    }
    // Makes "/me/friends" and "me/friends" the same; a leading slash would otherwise give Split an
    // empty first part.
    while (!path.empty() && path.front() == '/')
    {
        path.erase(path.begin());
    }
    // Parsed before any branch acts, so a malformed query is refused without deleting a request or
    // writing a score.
    std::optional<std::map<std::string, std::string>> values = ParseQuery(queryText);
    if (!values)
    {
        return GraphError("Malformed query string", 100);
    }
    const std::vector<std::string> parts = Split(path);
    const auto unsupported = [&] { return GraphError("Unsupported request: " + query, 100); };
    if (method == Method::Delete)
    {
        auto& requests = graph.appRequests;
        // Only a path that is nothing but a request's id can be deleted; "me/apprequests" has two
        // parts and matches none.
        auto found = std::find_if(requests.begin(), requests.end(), [&](const auto& r) { return parts.size() == 1 && r.id == parts[0]; });
        if (found == requests.end())
        {
            return unsupported();
        }
        requests.erase(found);
        return GraphAnswer("{\"success\":true}");
    }
    if (parts.size() != 2)
    {
        return unsupported();
    }
    const std::string& id = parts[0];
    const std::string& edge = parts[1];
    if (edge == "scores" && id == graph.appId && method == Method::Get)
    {
        // Sorts a copy, highest first, so the order in the graph stays as scripted. The stable
        // sort keeps equal scores in that order.
        std::vector<SocialSdk::Score> sorted = graph.scores;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
        return GraphAnswer(ScoresJson(sorted));
    }
    if (edge == "scores" && id == "me")
    {
        // The player's row is found by id and may not exist yet: a read then answers an empty list
        // and a write adds the row.
        auto mine = std::find_if(graph.scores.begin(), graph.scores.end(), [&](const auto& s) { return s.user.id == graph.player.id; });
        if (method == Method::Get)
        {
            return GraphAnswer(ScoresJson(mine == graph.scores.end() ? std::vector<SocialSdk::Score>() : std::vector<SocialSdk::Score>{*mine}));
        }
        auto score = form.find("score");
        int value = 0;
        if (score == form.end() || std::from_chars(score->second.data(), score->second.data() + score->second.size(), value).ptr !=
                                       score->second.data() + score->second.size())
        {
            return GraphError("(#100) Param score must be an integer", 100);
        }
        // The permission has to come from a completed login that asked for it, and LogOut takes it
        // away again. The check stands before the write, so a refusal leaves the score as it was.
        if (std::find(State().permissions.begin(), State().permissions.end(), "publish_actions") == State().permissions.end())
        {
            return GraphError("(#200) Requires extended permission: publish_actions", 200);
        }
        if (mine == graph.scores.end())
        {
            graph.scores.push_back({graph.player, value});
        }
        else
        {
            // The new value replaces the old one even when it is lower; no best score is kept.
            mine->score = value;
        }
        return GraphAnswer("{\"success\":true}");
    }
    // Deletes and score writes have returned by now, so everything below only reads.
    if (method != Method::Get)
    {
        return unsupported();
    }
    if (id == "me" && edge == "apprequests")
    {
        std::string out = "{\"data\":[";
        for (size_t i = 0; i < graph.appRequests.size(); ++i)
        {
            const SocialSdk::Request& r = graph.appRequests[i];
            out += (i == 0 ? "" : ",") + std::string("{\"id\":") + JsonNode::Quoted(r.id) + ",\"message\":" + JsonNode::Quoted(r.message) +
                   ",\"data\":" + JsonNode::Quoted(r.data) + ",\"from\":" + PersonJson(r.from) + "}";
        }
        return GraphAnswer(out + "]}");
    }
    // The edge is itself the key of a friend list, so scripting a new list makes a new edge.
    // Testing count first also keeps the [] lookups below from inserting an empty list.
    if (id == "me" && graph.friendLists.count(edge) > 0)
    {
        auto limit = values->find("limit");
        size_t count = graph.friendLists[edge].size();
        if (limit != values->end())
        {
            size_t asked = 0;
            auto [stop, error] = std::from_chars(limit->second.data(), limit->second.data() + limit->second.size(), asked);
            // The whole value must be a number; an empty one, "-1" or "5x" is refused.
            if (error != std::errc() || stop != limit->second.data() + limit->second.size())
            {
                return GraphError("(#100) Param limit must be a number", 100);
            }
            // The limit can only shorten the list: of three friends, limit 2 gives two, limit 10
            // gives three and limit 0 gives none.
            count = std::min(count, asked);
        }
        std::string out = "{\"data\":[";
        for (size_t i = 0; i < count; ++i)
        {
            out += (i == 0 ? "" : ",") + PersonJson(graph.friendLists[edge][i]);
        }
        return GraphAnswer(out + "]}");
    }
    const SocialSdk::Person* person = FindPerson(graph, id);
    if (person == nullptr)
    {
        return GraphError("(#803) Some of the aliases you requested do not exist: " + id, 803);
    }
    if (edge == "picture")
    {
        static const std::map<std::string, int> SIDES = {{"small", SocialSdk::PICTURE_SMALL}, {"square", SocialSdk::PICTURE_SMALL},
                                                         {"normal", SocialSdk::PICTURE_NORMAL}, {"large", SocialSdk::PICTURE_LARGE},
                                                         {"album", SocialSdk::PICTURE_ALBUM}};
        auto type = values->find("type");
        // No type means small, and square is the same size as small. An unknown type is an error
        // rather than a fallback.
        auto side = SIDES.find(type == values->end() ? std::string("small") : type->second);
        if (side == SIDES.end())
        {
            return GraphError("(#100) type must be one of small, normal, album, large, square", 100);
        }
        SocialSdk::GraphResult result;
        // The only answer that carries a texture; rawResult is not filled in. The person's real id
        // is used, so "me" and the player's id give the same picture.
        result.texture = SocialSdk::PictureOf(person->id, side->second);
        return result;
    }
    // Only a path with a trailing slash gets here, such as "me/?fields=cover"; "me?fields=cover"
    // has a single part and was refused above. The field list must be exactly "cover".
    if (edge.empty() && values->count("fields") > 0 && (*values)["fields"] == "cover")
    {
        std::string out = "{\"id\":" + JsonNode::Quoted(person->id);
        // A person without a cover still gets an answer, holding the id alone.
        if (auto cover = graph.covers.find(person->id); cover != graph.covers.end())
        {
            out += ",\"cover\":{\"source\":" + JsonNode::Quoted(cover->second) + "}";
        }
        return GraphAnswer(out + "}");
    }
    return unsupported();
}

// Shared by both kinds of login, which draw on the same queue of outcomes and differ only in the
// name logged. The login state changes here, so IsLoggedIn is already true before the callback
// runs. A cancel or failure leaves an earlier login and its permissions in place.
void LogIn(const char* kind, const std::vector<std::string>& permissions, SocialSdk::LoginCallback callback)
{
    State().calls.push_back({kind, Joined(permissions)});
    Scripted next = Next(State().logins);
    SocialSdk::LoginResult result;
    if (Settle(next, result, "The login failed"))
    {
        State().loggedIn = true;
        for (const std::string& permission : permissions)
        {
            // Permissions add up over logins without duplicates: a and b, then b and c, leave a, b
            // and c. The result lists all of them, not just those asked for this time.
            if (std::find(State().permissions.begin(), State().permissions.end(), permission) == State().permissions.end())
            {
                State().permissions.push_back(permission);
            }
        }
        result.accessToken = "stand-in-token-" + std::to_string(State().nextId++);
        result.grantedPermissions = State().permissions;
        result.rawResult = "{\"access_token\":" + JsonNode::Quoted(result.accessToken) + ",\"granted_permissions\":" +
                           QuotedList(result.grantedPermissions) + "}";
    }
    Deliver(std::move(callback), std::move(result));
}

} // namespace

bool SocialSdk::IsInitialized()
{
    return State().initialized;
}

void SocialSdk::Init(InitCallback onInit, HideCallback onHide)
{
    State().initialized = true;
    // A later Init without a hide handler keeps the one already set.
    if (onHide)
    {
        State().onHide = std::move(onHide);
    }
    if (onInit)
    {
        // Runs inside Init rather than a frame later; the flag is set first, so the callback sees
        // the SDK as initialised.
        Engine::Guard(nullptr, "social SDK init callback", onInit);
    }
}

void SocialSdk::ActivateApp()
{
    // Activations before Init are not counted.
    if (State().initialized)
    {
        ++State().activations;
    }
}

int SocialSdk::ActivationCount()
{
    return State().activations;
}

void SocialSdk::SimulateHide(bool isGameShown)
{
    if (State().onHide)
    {
        // Calls a copy, because the handler may call Init or reset the state, which would replace
        // the stored function while it is running.
        auto handler = State().onHide;
        Engine::Guard(nullptr, "social SDK hide callback", [&] { handler(isGameShown); });
    }
}

void SocialSdk::LogAppEvent(const std::string& name, std::optional<double> valueToSum,
                            std::optional<AppEventParameters> parameters)
{
    auto& events = State().appEvents;
    events.push_back(AppEvent{name, valueToSum, std::move(parameters)});
    // Keeps the newest events and drops the oldest once the limit is passed. Logging does not
    // depend on Init.
    while (events.size() > MAX_LOGGED_APP_EVENTS)
    {
        events.pop_front();
    }
}

const std::deque<SocialSdk::AppEvent>& SocialSdk::AppEvents()
{
    return State().appEvents;
}

void SocialSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback callback)
{
    LogIn("login_read", permissions, std::move(callback));
}

void SocialSdk::LogInWithPublishPermissions(const std::vector<std::string>& permissions, LoginCallback callback)
{
    LogIn("login_publish", permissions, std::move(callback));
}

bool SocialSdk::IsLoggedIn()
{
    return State().loggedIn;
}

const std::vector<std::string>& SocialSdk::GrantedPermissions()
{
    return State().permissions;
}

void SocialSdk::LogOut()
{
    State().loggedIn = false;
    // Permissions go with the session, so the next login starts from none. Scores, requests and
    // friend lists stay in the graph.
    State().permissions.clear();
}

void SocialSdk::GraphRequest(const std::string& query, HttpMethod method, GraphCallback callback, FormData form)
{
    // Indexed by the value of HttpMethod, so the names must stay in the order of that enum.
    static const char* const NAMES[] = {"GET", "POST", "DELETE"};
    State().calls.push_back({"graph", std::string(NAMES[static_cast<int>(method)]) + " " + query});
    // The answer is fixed now and delivered later; a change to the graph made in between does not
    // show in it.
    Deliver(std::move(callback), AnswerGraph(query, method, form));
}

std::string SocialSdk::AppId()
{
    return State().graph.appId;
}

std::string SocialSdk::GraphBaseUrl()
{
    return "https://graph.social.example/";
}

void SocialSdk::AppRequest(const AppRequestDef& request, AppRequestCallback callback)
{
    // The log entry reads "gift to a,b", or "gift to a,b send 42" when there is an action type
    // send with object 42. It is written before the outcome is known, so cancelled and failed
    // requests are logged too.
    State().calls.push_back({"app_request", request.data + " to " + Joined(request.to) +
                                                (request.actionType.empty() ? "" : " " + request.actionType + " " + request.objectId)});
    Scripted next = Next(State().appRequests);
    AppRequestResult result;
    if (Settle(next, result, "The request could not be sent"))
    {
        // The id is only reported back. Nothing is added to the graph's app requests, so a sent
        // request does not appear under "me/apprequests".
        result.requestId = "request_" + std::to_string(State().nextId++);
        result.to = request.to;
        result.rawResult = "{\"request\":" + JsonNode::Quoted(result.requestId) + ",\"to\":" + QuotedList(result.to) + "}";
    }
    Deliver(std::move(callback), std::move(result));
}

void SocialSdk::ShareLink(const ShareLinkDef& share, ShareCallback callback)
{
    // Logged whatever the outcome; without a photo the entry ends in a space.
    State().calls.push_back({"share", share.contentUrl + " " + share.photoUrl});
    Scripted next = Next(State().shares);
    ShareResult result;
    if (Settle(next, result, "The link could not be shared"))
    {
        result.postId = "post_" + std::to_string(State().nextId++);
        result.rawResult = "{\"postId\":" + JsonNode::Quoted(result.postId) + "}";
    }
    Deliver(std::move(callback), std::move(result));
}

SocialSdk::ScriptedGraph& SocialSdk::Graph()
{
    // Handed out for changing: an edit counts from the next graph request on.
    return State().graph;
}

void SocialSdk::ScriptLogin(Outcome outcome, std::string error)
{
    State().logins.push_back({outcome, std::move(error)});
}

void SocialSdk::ScriptAppRequest(Outcome outcome, std::string error)
{
    State().appRequests.push_back({outcome, std::move(error)});
}

void SocialSdk::ScriptShare(Outcome outcome, std::string error)
{
    State().shares.push_back({outcome, std::move(error)});
}

const std::vector<SocialSdk::Call>& SocialSdk::Calls()
{
    return State().calls;
}

std::shared_ptr<Texture2D> SocialSdk::PictureOf(const std::string& id, int side)
{
    // A disc of a colour made from the id on a light ground.
    uint32_t hash = 2166136261u;
    for (char c : id)
    {
        // An FNV-1a hash, so an id has the same colour in every run. The cast keeps bytes above
        // 127 from being sign-extended where char is signed.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    // Each channel takes seven bits of the hash on top of 64, giving 64 to 191, always darker than
    // the ground of 235.
    const Color32 colour{static_cast<uint8_t>(64 + (hash & 0x7f)), static_cast<uint8_t>(64 + ((hash >> 8) & 0x7f)),
                         static_cast<uint8_t>(64 + ((hash >> 16) & 0x7f)), 255};
    auto picture = std::make_shared<Texture2D>(side, side);
    picture->Fill({235, 235, 235, 255});
    // The middle lies between pixels for an even side, which keeps the disc symmetric: side 50
    // gives centre 24.5 and radius 20, so the disc spans columns 5 to 44.
    const float centre = (static_cast<float>(side) - 1.0f) * 0.5f;
    const float radius = static_cast<float>(side) * 0.4f;
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            const float dx = static_cast<float>(x) - centre;
            const float dy = static_cast<float>(y) - centre;
            if (dx * dx + dy * dy <= radius * radius)
            {
                picture->SetPixel(x, y, colour);
            }
        }
    }
    picture->Apply();
    return picture;
}

void SocialSdk::ResetForTesting()
{
    // Clears the graph, scripts, logs, login, hide handler and undelivered answers, and ids start
    // at 1 again. The frame system stays attached and serves the new state.
    State() = SdkState{};
}

} // namespace Platform
