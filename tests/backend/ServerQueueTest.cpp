/*
 * Runs the client's request queue against test backends and checks what goes over the wire, which
 * callers are answered and what ends up stored. A typical test stores an identity, scripts replies
 * on the backend, queues requests with a CallbackLog, pumps frames until an answer arrives and
 * then reads the calls the backend recorded. Replies have to be scripted before the frames that
 * send the request are pumped. Client, preferences, clock and backend are shared within a test, so
 * tests that need a new start reset the engine and fetch the client again through Client().
 */
#include "BackendFixture.h"

#include "ads/Dispatcher.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/Application.h"
#include "core/JSON.h"
#include "core/debugging/Debugger.h"
#include "platform/Log.h"

#include <fstream>
#include <sstream>

using Grovik::QueueStatus;
using Grovik::Server;
using TestSupport::BackendCall;
using TestSupport::ContentReply;
using TestSupport::TestReply;

namespace
{

// Typed form of the hits built by LevelHit. It is registered under "queue_level", the object_type
// those hits carry, which lets GetHit and GetObjectFromCache hand them back as QueueLevel.
class QueueLevel : public Grovik::ServerObjectDocument
{
public:
    Grovik::ServerString categoryId;
    int32_t index = 0;

protected:
    void AddMappings() override
    {
        // The base class adds its own mappings first; leaving this call out would drop whatever
        // the base document reads from a hit.
        ServerObjectDocument::AddMappings();
        AddMapping("category_id", &QueueLevel::categoryId);
        AddMapping("index", &QueueLevel::index);
    }
};

JsonTable LevelHit(const std::string& id, int64_t updatedOn, int index = 0)
{
    return JsonTable{{"object_type", JsonValue("queue_level")}, {"object_id", JsonValue(id)},
                     {"updated_on", JsonValue(updatedOn)},     {"category_id", JsonValue("spiral")},
                     {"index", JsonValue(index)}};
}

// The id goes in twice, as the key inside "hits" and as the entry in "order", and both must agree.
// LevelResources("level-1", 1000) gives hits with the one key "level-1" and order ["level-1"].
JsonTable LevelResources(const std::string& id, int64_t updatedOn, int index = 0)
{
    return JsonTable{{"hits", JsonValue(JsonTable{{id, JsonValue(LevelHit(id, updatedOn, index))}})},
                     {"order", JsonValue(JsonList{JsonValue(id)})}};
}

// Opened in binary mode so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string instead of an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the table's iteration order, so comparing the result with an expected vector checks the
// order of the payload entries as well as their names.
std::vector<std::string> Keys(const JsonTable& table)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : table)
    {
        keys.push_back(key);
    }
    return keys;
}

class ServerQueueTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // Registration comes before the test body makes its first client, so the replies of every
        // test here can be turned into QueueLevel objects.
        Grovik::ServerObjectFactory::RegisterType<QueueLevel>("queue_level");
    }

    // Returns a shared pointer of its own, or null when the key is not queued. Holding it lets a
    // test read the item's status after the queue has dropped the entry.
    std::shared_ptr<Grovik::QueueItem> Item(const std::string& key)
    {
        const auto* item = Client()->GetRequestQueue().Find(key);
        return item != nullptr ? *item : nullptr;
    }

    // The user-creation call as the player account makes it.
    std::shared_ptr<Grovik::Request> CreateUserRequest()
    {
        auto request = std::make_shared<Grovik::Request>();
        request->method = "POST";
        request->endpoint = "users";
        // Set by hand because MakeRequest produces cache-only requests while there is no player,
        // and this call has to go out to create one.
        request->onlyUseCache = false;
        // These entries are sent at the top level of the payload, after "request_data", and not
        // inside it.
        request->unAuthPayload = JsonTable{{"locale", JsonValue("en_GB")}, {"vendor_id", JsonValue("vendor-1")}};
        return request;
    }
};

} // namespace

TEST_F(ServerQueueTest, FirstLaunchCreatesAnInstallIdentityAndSavesItWithTheRunningVersion)
{
    // Cleared first so that the last event read further down belongs to this launch.
    Core::Analytics::Dispatcher::ClearSentEvents();
    int initialised = 0;
    // Subscribed before Client() is called, since the event is raised while the client is being
    // created; a later subscriber would count 0.
    const auto subscription = Grovik::Utils::GrovikEvents::GrovikHasBeenInitialized.Subscribe([&] { ++initialised; });
    Server* client = Client();
    Grovik::Utils::GrovikEvents::GrovikHasBeenInitialized.Unsubscribe(subscription);
    EXPECT_EQ(initialised, 1);
    const Grovik::AuthDetails& identity = client->GetAuthDetails();
    EXPECT_TRUE(identity.authPlayerId.empty());
    EXPECT_EQ(identity.authInstallId.size(), 44u);
    EXPECT_EQ(identity.authGameEditionId, "android");
    EXPECT_TRUE(client->IsNewInstallation());
    EXPECT_TRUE(client->IsCurrentEnvironmentLive());
    EXPECT_EQ(client->GetBaseURI(), s_live->BaseUrl());

    const std::string version = Core::Utils::Application::GetApplicationVersion();
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    // 3 is one of the stored values that select the live address;
    // StoredEnvironmentSelectsTheBaseAddress lists the others.
    EXPECT_EQ(preferences.GetInt("currentServerEnviroment"), 3);
    EXPECT_EQ(preferences.GetString("authGameEditionVersion"), version);
    EXPECT_EQ(preferences.GetString("installed_on_version_key"), version);
    EXPECT_EQ(preferences.GetString("authInstallId"), identity.authInstallId);
    EXPECT_FALSE(preferences.HasKey("authCreationKey"));

    Frames(2);
    const auto& events = Core::Analytics::Dispatcher::GetSentEvents();
    // Stops the test here when nothing was sent, because back() on an empty list is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "new_game_installation");

    // Every start before the player exists draws a new install id; it is no new installation.
    const std::string firstInstallId = identity.authInstallId;
    // The install id was copied into a string beforehand, since identity is a reference into the
    // client that this reset ends.
    Platform::Engine::Get().Reset();
    Server* restarted = Client();
    EXPECT_NE(restarted->GetAuthDetails().authInstallId, firstInstallId);
    EXPECT_FALSE(restarted->IsNewInstallation());
}

TEST_F(ServerQueueTest, WithoutAPlayerOnlyTheUserCreationLeavesTheDeviceAndItsKeyStaysProtected)
{
    // Development output is switched on and every log line is collected, so the search for the key
    // at the end covers the most talkative setting.
    Core::Debugging::Debugger::SetDevelopmentOutput(true);
    std::vector<std::string> logLines;
    const uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel, const std::string& line) { logLines.push_back(line); });

    Client();
    CallbackLog cacheOnly;
    auto playerless = MakeRequest("games-settings");
    // Without a player a request from MakeRequest is marked cache-only, which is why it is
    // expected to stay on the device.
    EXPECT_TRUE(playerless->onlyUseCache);
    Queue(playerless, cacheOnly);

    CallbackLog created;
    auto createUser = CreateUserRequest();
    // SaveAuth runs before the view is recorded. Once the wait below sees an answer, the new
    // player and key are therefore already stored, and the checks that follow can rely on them.
    Client()->QueueRequest(createUser, "", created.Error(),
                           [&](const std::shared_ptr<Grovik::ResponseObjectHandler>& view)
                           {
                               Client()->GetAuthDetails().SaveAuth(*view);
                               created.finished.push_back(view);
                           },
                           nullptr, 0);
    ASSERT_TRUE(PumpUntil([&] { return created.Answers() > 0; }));
    ASSERT_EQ(created.finished.size(), 1u) << (created.errors.empty() ? "" : created.ErrorStatus());
    // One more second of frames gives the cache-only request a chance to be sent, so that a count
    // of one call means something.
    PumpFor(1.0);

    const std::vector<BackendCall> calls = s_live->Calls();
    ASSERT_EQ(calls.size(), 1u) << "the cache-only request never left the device";
    const BackendCall& creation = calls[0];
    EXPECT_EQ(creation.http.method, "POST");
    EXPECT_EQ(creation.http.target, "/users");
    // Compared with a signed call, the list has neither "auth_player_id" nor "request_data_hash":
    // there is no player to name and no key to sign with.
    EXPECT_EQ(Keys(creation.payload),
              (std::vector<std::string>{"install_id", "game_id", "game_edition_id", "game_edition_version",
                                        "auth_resource_variant", "utc_offset", "request_data", "locale", "vendor_id"}));
    EXPECT_FALSE(creation.signedCall);
    EXPECT_TRUE(cacheOnly.finished.empty() && cacheOnly.errors.empty() && cacheOnly.cached.empty());

    const Grovik::AuthDetails& identity = Client()->GetAuthDetails();
    ASSERT_FALSE(identity.authPlayerId.empty());
    const std::string key = s_live->CreationKeyOf(identity.authPlayerId);
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(identity.authCreationKey, key);
    // The key belongs in the credential store alone. The preferences are checked twice, by entry
    // name and by searching the raw file, because the key could also have been written under
    // another name.
    EXPECT_EQ(Platform::CredentialStore::Shared().GetString("authCreationKey"), key);
    EXPECT_FALSE(Platform::Preferences::Shared().HasKey("authCreationKey"));
    EXPECT_EQ(ReadFile(Platform::Preferences::Shared().File()).find(key), std::string::npos);

    // From now on requests are sent, carry the player and are signed.
    CallbackLog signedLog;
    auto afterCreation = MakeRequest("games-settings");
    EXPECT_FALSE(afterCreation->onlyUseCache);
    Queue(afterCreation, signedLog);
    ASSERT_TRUE(PumpUntil([&] { return signedLog.Answers() > 0; }));
    const BackendCall last = s_live->Calls().back();
    EXPECT_EQ(last.playerId, identity.authPlayerId);
    EXPECT_TRUE(last.signedCall);
    EXPECT_TRUE(last.signatureValid);

    // Removed before the lines are walked, so nothing logged meanwhile can grow the vector under
    // the loop; the listener also refers to a local.
    Platform::Log::RemoveListener(listener);
    Core::Debugging::Debugger::ResetForTesting();
    // The lines are searched only now because the key was not known while the first of them were
    // written.
    for (const std::string& line : logLines)
    {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
    }
}

TEST_F(ServerQueueTest, WireFormsCarryThePayloadInOrderWithTheQueryEscaping)
{
    // The id holds a space and a slash, so both escapes show up in paths and queries: "p 7/x"
    // becomes "p+7%2fx".
    StoreIdentity("p 7/x", "key-7");
    // Client and backend clocks are pinned to the same instant, which makes "time" exact and keeps
    // "utc_offset" at 0.
    Core::Utils::Date::SetClockForTesting([] { return int64_t{1700000000000}; });
    struct Case
    {
        const char* method;
        const char* endpoint;
        Grovik::ServerString object;
        Grovik::ServerString action;
        const char* path;       // as sent on the request line, before the query
        const char* queryStart; // the first entry of the query
    };
    // A GET carries the whole payload in its query, so it starts with install_id; PUT and POST
    // carry only the player id there and the rest in the body. "/postcards" becomes "//postcards"
    // because the endpoint is appended unchanged to an address that already ends in a slash.
    const Case cases[] = {
        {"GET", "zorblit/levels", std::nullopt, std::nullopt, "/zorblit/levels", "install_id=install-7&game_id=zorblit&"},
        {"GET", "users", std::string("p 7/x"), std::nullopt, "/users/p+7%2fx", "install_id="},
        {"GET", "/postcards", std::nullopt, std::nullopt, "//postcards", "install_id="},
        {"PUT", "gdpr", std::nullopt, std::string("consent"), "/gdpr/consent", "auth_player_id=p+7%2fx"},
        {"POST", "analytics_events", std::nullopt, std::nullopt, "/analytics_events", "auth_player_id=p+7%2fx"},
    };
    // One list serves the query form and the body form alike: the order is the same in both, with
    // the request's own extra entry "note" last.
    const std::vector<std::string> expectedKeys = {"install_id",   "game_id",           "game_edition_id",
                                                   "game_edition_version", "auth_resource_variant", "utc_offset",
                                                   "request_data", "request_data_hash", "auth_player_id",
                                                   "note"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + " " + c.endpoint);
        // Each case starts with an empty call list so that exactly one call can be expected. The
        // player and the clock are set again after the reset.
        s_live->Reset();
        s_live->AddPlayer("p 7/x", "key-7");
        s_live->SetClock([] { return int64_t{1700000000000}; });
        CallbackLog log;
        auto request = MakeRequest(c.endpoint, c.method);
        request->uriObject = c.object;
        request->action = c.action;
        // The value contains "&", "=" and a space, which would break up the query if they were
        // sent unescaped.
        request->requestData.args.Set("category_id", JsonValue("a&b=c d"));
        request->unAuthPayload = JsonTable{{"note", JsonValue("\xc3\xa9 \xc3\xbc")}};
        Queue(request, log);
        ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
        ASSERT_EQ(s_live->CallCount(), 1u);
        const BackendCall call = s_live->Calls()[0];
        const std::string& target = call.http.target;
        const std::string expectedStart = std::string(c.path) + "?" + c.queryStart;
        // Only the start of the target is compared here, as a GET continues with the rest of the
        // payload. For the users case the start is "/users/p+7%2fx?install_id=".
        EXPECT_EQ(target.substr(0, expectedStart.size()), expectedStart) << target;
        EXPECT_EQ(Keys(call.payload), expectedKeys);
        EXPECT_EQ(call.playerId, "p 7/x");
        EXPECT_TRUE(call.signatureValid);

        // The signed text names the escaped address actually used.
        const std::string signedUri = call.requestDataTable.Get("uri").AsString();
        // The base address ends in a slash and c.path begins with one, so the last character of
        // the base is cut off before they are joined.
        EXPECT_EQ(signedUri, s_live->BaseUrl().substr(0, s_live->BaseUrl().size() - 1) + c.path);
        EXPECT_EQ(call.requestDataTable.Get("time").AsLong(), 1700000000000);
        EXPECT_EQ(call.requestDataTable.Get("args").AsTable().Get("category_id").AsString(), "a&b=c d");
        EXPECT_EQ(call.PayloadText("game_edition_version"), Core::Utils::Application::GetApplicationVersion());
        EXPECT_EQ(call.PayloadText("utc_offset"), "0");
        if (std::string(c.method) == "GET")
        {
            // This is the JSON text "category_id":"a&b=c d" after escaping: quotes become %22, the
            // colon %3a, "&" %26, "=" %3d and the space a plus, with lower-case hex digits.
            EXPECT_NE(target.find("%22category_id%22%3a%22a%26b%3dc+d%22"), std::string::npos) << target;
            // Each UTF-8 byte is escaped on its own, so the two bytes c3 a9 become %c3%a9.
            EXPECT_NE(target.find("&note=%c3%a9+%c3%bc"), std::string::npos) << target;
            EXPECT_TRUE(call.http.body.empty());
            EXPECT_FALSE(call.http.HasHeader("Content-Type"));
        }
        else
        {
            // Here the whole target is compared, which shows that nothing but the player id is in
            // the query of a PUT or POST.
            EXPECT_EQ(target, std::string(c.path) + "?" + c.queryStart);
            EXPECT_EQ(call.http.Header("Content-Type"), "application/json");
            EXPECT_EQ(call.PayloadText("note"), "\xc3\xa9 \xc3\xbc");
        }
    }
}

TEST_F(ServerQueueTest, SignaturesCoverTheExactTextOfEachSend)
{
    StoreIdentity();
    // Two dropped connections force at least one retry of the same text by the client.
    s_live->Enqueue("GET", "quests", TestReply::Drop());
    s_live->Enqueue("GET", "quests", TestReply::Drop());
    s_live->Enqueue("GET", "quests", ContentReply::Ok());
    CallbackLog log;
    auto request = MakeRequest("quests");
    Queue(request, log);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
    ASSERT_EQ(log.finished.size(), 1u);
    const std::vector<BackendCall> calls = s_live->Calls();
    // Two dropped sends and the answered one make three calls, while the caller hears a single
    // success.
    ASSERT_EQ(calls.size(), 3u);
    for (const BackendCall& call : calls)
    {
        EXPECT_TRUE(call.signedCall);
        EXPECT_TRUE(call.signatureValid);
        // The hash is computed again from the text as it was received, using the key StoreIdentity
        // sets when called without arguments.
        EXPECT_EQ(call.PayloadText("request_data_hash"), TestSupport::TestBackend::Sign("creation-key-7", call.requestData));
    }
    EXPECT_EQ(calls[0].requestData, calls[2].requestData);
    EXPECT_EQ(calls[0].PayloadText("request_data_hash"), calls[2].PayloadText("request_data_hash"))
        << "a retry of the same text keeps its hash";
    // The request object keeps the hash of its latest send.
    EXPECT_EQ(request->requestHash, calls[2].PayloadText("request_data_hash"));

    // A signature that does not match the text is refused by the server.
    s_live->AddPlayer("player-7", "another-key");
    CallbackLog refused;
    Queue(MakeRequest("bank"), refused);
    ASSERT_TRUE(PumpUntil([&] { return refused.Answers() > 0; }));
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.ErrorCode(), 401);
    EXPECT_FALSE(s_live->Calls().back().signatureValid);
}

TEST_F(ServerQueueTest, IdenticalRequestsWithinATickShareOneSendAndAnswerEveryCallerInOrder)
{
    StoreIdentity();
    // Two replies are enough for the three requests below, since two of them share a send.
    s_live->Enqueue("GET", "zorblit/levels", ContentReply::Ok(LevelResources("level-1", 1000)));
    s_live->Enqueue("GET", "zorblit/levels", ContentReply::Ok(LevelResources("level-2", 1000)));
    std::vector<std::string> order;
    // Makes a finished callback that notes its caller's name, so the order of the answers can be
    // read from one list.
    auto callback = [&](const char* name) {
        return [&order, name](const std::shared_ptr<Grovik::ResponseObjectHandler>&) { order.push_back(name); };
    };
    auto first = MakeRequest("zorblit/levels");
    first->requestData.args.Set("category_id", JsonValue("spiral"));
    // A separate object with the same content as first: sharing goes by what is asked, not by
    // which request object is passed. other differs only in its category_id and gets its own key.
    auto second = MakeRequest("zorblit/levels");
    second->requestData.args.Set("category_id", JsonValue("spiral"));
    auto other = MakeRequest("zorblit/levels");
    other->requestData.args.Set("category_id", JsonValue("other"));
    const std::string key = Client()->QueueRequest(first, "", nullptr, callback("first"), nullptr, 0);
    EXPECT_EQ(Client()->QueueRequest(second, "", nullptr, callback("second"), nullptr, 0), key);
    const std::string otherKey = Client()->QueueRequest(other, "", nullptr, callback("other"), nullptr, 0);
    EXPECT_NE(otherKey, key);
    EXPECT_EQ(key.size(), 44u);
    // The item is held here so its status can still be read after the queue has been cleared.
    const std::shared_ptr<Grovik::QueueItem> item = Item(key);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->callbacks.size(), 2u);

    ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(s_live->CallsTo("zorblit/levels").size(), 2u);
    // The answer to other may fall anywhere in the list; only the order of the two callers sharing
    // one send is fixed.
    const auto firstAt = std::find(order.begin(), order.end(), "first");
    const auto secondAt = std::find(order.begin(), order.end(), "second");
    EXPECT_LT(firstAt, secondAt);
    EXPECT_EQ(item->status, QueueStatus::FINISHED);

    // Settled items stay until a check finds nothing pending, then the map is cleared.
    PumpFor(1.0);
    EXPECT_TRUE(Client()->GetRequestQueue().Empty());
}

TEST_F(ServerQueueTest, CachedAnswersAreFreshOnlyForReadsWithinAPositiveTimeOut)
{
    StoreIdentity();
    int64_t now = 1700000000000;
    // The clock reads now by reference, so assigning to now moves the client's time from here on.
    Core::Utils::Date::SetClockForTesting([&] { return now; });
    // The replies omit their time so they leave the client's server offset alone; otherwise the
    // ages in the cases below would shift.
    s_live->SetHandler("GET", "*", [&](const BackendCall&) {
        ContentReply reply = ContentReply::Ok(LevelResources("level-1", 1000));
        reply.omitTime = true;
        return TestSupport::TestBackend::Content(reply, 0);
    });
    s_live->SetHandler("POST", "*", [&](const BackendCall&) {
        ContentReply reply = ContentReply::Ok(LevelResources("level-1", 1000));
        reply.omitTime = true;
        return TestSupport::TestBackend::Content(reply, 0);
    });

    // A first answer stores its view under the queue key.
    CallbackLog first;
    Queue(MakeRequest("zorblit/levels"), first, 5000);
    ASSERT_TRUE(PumpUntil([&] { return first.Answers() > 0; }));
    ASSERT_EQ(first.finished.size(), 1u);
    // Nothing was stored yet, so even with a time-out of 5000 the request goes out and the cache
    // callback stays silent.
    EXPECT_TRUE(first.cached.empty());
    ASSERT_EQ(first.finished[0]->GetNumHits(), 1);
    EXPECT_EQ(first.finished[0]->GetHit<QueueLevel>("level-1")->index, 0);

    struct Case
    {
        const char* name;
        const char* method;
        int64_t age;
        int64_t timeout;
        bool fresh;
    };
    // In the last GET case -50 is less than -1, so a plain comparison of age and time-out would
    // call the view fresh; the expected result also needs a time-out above zero. The POST case has
    // age 0 and still goes out.
    const Case cases[] = {
        {"within the time-out", "GET", 1000, 5000, true},
        {"past the time-out", "GET", 6000, 5000, false},
        {"zero time-out", "GET", 0, 0, false},
        {"view ahead of the clock, zero time-out", "GET", -50, 0, false},
        {"view ahead of the clock, negative time-out", "GET", -50, -1, false},
        {"a write is never fresh", "POST", 0, 5000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a stored view made at `now`.
        CallbackLog seed;
        now = 1700000000000;
        // A time-out of -1 never counts as fresh, so the seed is really sent and the stored view
        // is dated at now.
        Queue(MakeRequest("zorblit/levels", c.method), seed, -1);
        ASSERT_TRUE(PumpUntil([&] { return seed.Answers() > 0; }));
        // Lets the settled item leave the queue before the same request is queued again.
        PumpFor(1.0);
        const size_t callsBefore = s_live->CallCount();
        now = 1700000000000 + c.age;

        CallbackLog log;
        Queue(MakeRequest("zorblit/levels", c.method), log, c.timeout);
        if (c.fresh)
        {
            // No frame has been pumped since the call, so the answer can only have come from the
            // cache within QueueRequest itself.
            EXPECT_EQ(log.finished.size(), 1u) << "answered inside QueueRequest";
            EXPECT_TRUE(log.cached.empty());
            PumpFor(1.0);
            EXPECT_EQ(s_live->CallCount(), callsBefore);
        }
        else
        {
            EXPECT_TRUE(log.finished.empty());
            // A stale view is shown at once through the cache callback, and the finished callback
            // follows when the real reply arrives, at the cost of exactly one more call.
            EXPECT_EQ(log.cached.size(), 1u) << "the cache callback runs at once";
            ASSERT_TRUE(PumpUntil([&] { return log.finished.size() == 1; }));
            EXPECT_EQ(s_live->CallCount(), callsBefore + 1);
        }
    }
}

TEST_F(ServerQueueTest, CancellingAGroupSilencesOnlyItsCallersWhileTheReplyStillFillsTheCache)
{
    StoreIdentity();
    s_live->Enqueue("GET", "palettes", ContentReply::Ok(LevelResources("palette-level", 500)));
    CallbackLog cancelled;
    CallbackLog ungrouped;
    CallbackLog kept;
    // The three requests are identical and share one item; they differ only in the group each
    // caller belongs to.
    const std::string key = Queue(MakeRequest("palettes"), cancelled, 0, -1.0f, "PaletteServer0");
    Queue(MakeRequest("palettes"), ungrouped, 0, -1.0f, "");
    Queue(MakeRequest("palettes"), kept, 0, -1.0f, "PaletteServer1");
    Client()->CancelGroupRequest("PaletteServer0");
    // An empty group name cancels nobody, so the caller queued without a group stays. Three
    // callers minus one leaves two.
    Client()->CancelGroupRequest("");
    EXPECT_EQ(Item(key)->callbacks.size(), 2u);

    ASSERT_TRUE(PumpUntil([&] { return kept.Answers() > 0; }));
    EXPECT_EQ(cancelled.Answers(), 0u);
    EXPECT_EQ(ungrouped.finished.size(), 1u);
    EXPECT_EQ(kept.finished.size(), 1u);
    // The reply is stored although one of its callers was cancelled.
    EXPECT_TRUE(Client()->GetObjectFromCache<QueueLevel>("palette-level"));
}

TEST_F(ServerQueueTest, FrozenModeServesFromTheCacheAndSendsOnlyWhatIgnoresIt)
{
    StoreIdentity();
    JsonTable frozenResources = LevelResources("level-f", 100);
    // The key is sent with the value false, and the checks below expect frozen mode to be on after
    // it.
    frozenResources.Set("extra_data", JsonValue(JsonTable{{"freeze_requests", JsonValue(false)}}));
    s_live->Enqueue("GET", "quests", ContentReply::Ok(frozenResources));

    // The success that turns frozen mode on already suppresses its own callbacks.
    CallbackLog freezing;
    const std::string key = Queue(MakeRequest("quests"), freezing);
    // Waits on the item's status because no callback will announce this reply. Item can return
    // null, hence the check before its status is read.
    ASSERT_TRUE(PumpUntil([&] { return Item(key) && Item(key)->status == QueueStatus::FINISHED; }));
    EXPECT_EQ(freezing.Answers(), 0u);
    EXPECT_TRUE(Client()->GetRequestsFrozen());
    EXPECT_FALSE(Client()->GetObjectFromCache("level-f")) << "no cache update either";

    // Frozen: a request without a cached answer is neither sent nor answered...
    CallbackLog frozen;
    Queue(MakeRequest("games-settings"), frozen);
    PumpFor(1.0);
    EXPECT_EQ(s_live->CallsTo("games-settings").size(), 0u);
    EXPECT_EQ(frozen.Answers() + frozen.cached.size(), 0u);

    // ...while one that ignores frozen mode goes out, and its success without the flag ends it.
    CallbackLog ignoring;
    auto bank = MakeRequest("bank");
    bank->ignoreFrozenRequestsFlag = true;
    // This reply has no "extra_data", which is what ends frozen mode, and its view stays stored
    // for the cache check at the end.
    s_live->Enqueue("GET", "bank", ContentReply::Ok(LevelResources("bank-doc", 100)));
    Queue(bank, ignoring);
    ASSERT_TRUE(PumpUntil([&] { return ignoring.Answers() > 0; }));
    EXPECT_EQ(ignoring.finished.size(), 1u);
    EXPECT_FALSE(Client()->GetRequestsFrozen());

    // With a stored view, frozen mode answers through the finished callback whatever its age.
    s_live->Enqueue("GET", "bank", ContentReply::Ok(frozenResources));
    CallbackLog refreeze;
    auto bankAgain = MakeRequest("bank");
    bankAgain->ignoreFrozenRequestsFlag = true;
    Queue(bankAgain, refreeze);
    // Unlike the first freezing reply, this one does answer its caller, because the request
    // ignores frozen mode.
    ASSERT_TRUE(PumpUntil([&] { return refreeze.Answers() > 0; }));
    EXPECT_TRUE(Client()->GetRequestsFrozen());
    const size_t callsBefore = s_live->CallCount();
    CallbackLog fromCache;
    // A time-out of 0 is never fresh in normal mode, so an immediate finished callback here comes
    // from frozen mode alone.
    Queue(MakeRequest("bank"), fromCache, 0);
    EXPECT_EQ(fromCache.finished.size(), 1u);
    PumpFor(1.0);
    EXPECT_EQ(s_live->CallCount(), callsBefore);
}

TEST_F(ServerQueueTest, StoredEnvironmentSelectsTheBaseAddress)
{
    struct Case
    {
        int stored;
        bool live;
    };
    // 0 and 3 select the live address and 1 and 2 the test one; 9 stands for a value outside that
    // range and also falls to the test address.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true}, Case{9, false}})
    {
        SCOPED_TRACE(c.stored);
        // The reset comes first and the value is stored before Client() is called, since the
        // environment is read when the client starts.
        Platform::Engine::Get().Reset();
        Platform::Preferences::Shared().SetInt("currentServerEnviroment", c.stored);
        EXPECT_EQ(Client()->GetBaseURI(), c.live ? s_live->BaseUrl() : s_test->BaseUrl());
    }
    // An override address wins whatever the environment.
    Platform::Engine::Get().Reset();
    Server::SetBaseAddressOverride("https://127.0.0.1:1");
    // The override was given without a closing slash, and the client adds one.
    EXPECT_EQ(Client()->GetBaseURI(), "https://127.0.0.1:1/");
}
