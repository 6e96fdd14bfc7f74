/*
 * Checks how the client treats each kind of reply: content codes, malformed bodies, special HTTP
 * statuses, redirects, lost connections, time-outs and oversized bodies. Each test scripts the
 * backend, queues a request for the stored player and pumps frames until a callback, an item
 * status or a queue pause shows the outcome. Tests that expect no callback hold on to the queue
 * item and watch its status instead. Loops that reuse an endpoint pump or reset between cases, so
 * that one case's item and replies do not reach the next.
 */
#include "BackendFixture.h"

#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"

#include <cmath>
#include <stdexcept>

using Grovik::QueueStatus;
using Grovik::Server;
using TestSupport::BackendCall;
using TestSupport::ContentReply;
using TestSupport::TestBackend;
using TestSupport::TestReply;

namespace
{

// Typed form of the hits made by Resources, registered under the same "reply_document" name. Its
// value tells a test which scripted reply an object came from.
class ReplyDocument : public Grovik::ServerObjectDocument
{
public:
    int32_t value = 0;

protected:
    void AddMappings() override
    {
        // Keeps the base document's mappings; the cache checks below rely on the object id a hit
        // brings along.
        ServerObjectDocument::AddMappings();
        AddMapping("value", &ReplyDocument::value);
    }
};

// Builds the resources of a reply with a single hit. The id serves as the key in "hits" and as the
// only entry in "order", so GetHitFromIndex(0) finds the hit.
JsonTable Resources(const std::string& id, int value, int64_t updatedOn = 10)
{
    JsonTable hit{{"object_type", JsonValue("reply_document")},
                  {"object_id", JsonValue(id)},
                  {"updated_on", JsonValue(updatedOn)},
                  {"value", JsonValue(value)}};
    return JsonTable{{"hits", JsonValue(JsonTable{{id, JsonValue(hit)}})}, {"order", JsonValue(JsonList{JsonValue(id)})}};
}

class ServerReplyTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        Grovik::ServerObjectFactory::RegisterType<ReplyDocument>("reply_document");
        // With a stored player, requests are signed and sent instead of being limited to the
        // cache.
        StoreIdentity();
    }

    void TearDown() override
    {
        // The subscription's callback holds this fixture, so it has to go before the fixture does.
        // 0 means that the test never subscribed.
        if (m_networkSubscription != 0)
        {
            Grovik::Utils::GrovikEvents::NetworkStatusChanged.Unsubscribe(m_networkSubscription);
        }
        BackendFixture::TearDown();
    }

    // Queues with a time-out of 0, so a cached view never settles the request by itself, and
    // returns the item so its status can be followed after the queue drops it. Null means the key
    // was not found.
    std::shared_ptr<Grovik::QueueItem> QueueAndHold(const std::string& endpoint, CallbackLog& log, float responseTimeout = -1.0f)
    {
        const std::string key = Queue(MakeRequest(endpoint), log, 0, responseTimeout);
        const auto* item = Client()->GetRequestQueue().Find(key);
        return item != nullptr ? *item : nullptr;
    }

    void RecordNetworkEvents()
    {
        m_networkSubscription = Grovik::Utils::GrovikEvents::NetworkStatusChanged.Subscribe(
            [this](bool networkLoss) { m_networkEvents.push_back(networkLoss); });
    }

    // 0 until RecordNetworkEvents is called; TearDown uses that to decide whether to unsubscribe.
    Core::Events::SubscriptionId m_networkSubscription = 0;
    // One entry for each reported change, in order: true when the network is lost, false when it
    // is back.
    std::vector<bool> m_networkEvents;
};

} // namespace

TEST_F(ServerReplyTest, SuccessCodesAnswerTheCallersAndOtherContentCodesAreErrors)
{
    struct Case
    {
        int code;
        bool success;
    };
    // These codes stand in the reply's own status block, not in the HTTP status line. 205 counts
    // as a success like 200, while 424 is an error.
    const Case cases[] = {{200, true},  {201, true},  {203, true},  {205, true},  {401, false},
                          {403, false}, {404, false}, {409, false}, {424, false}, {500, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        JsonTable resources = Resources("doc-" + std::to_string(c.code), c.code);
        // Id, message and value all contain the code, so an answer left over from an earlier case
        // could not pass for this one.
        s_live->Enqueue("GET", "inventory", ContentReply::Code(c.code, "message " + std::to_string(c.code), resources));
        CallbackLog log;
        Queue(MakeRequest("inventory"), log);
        ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
        if (c.success)
        {
            ASSERT_EQ(log.finished.size(), 1u);
            auto hit = log.finished[0]->GetHitFromIndex<ReplyDocument>(0);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->value, c.code);
            EXPECT_TRUE(Client()->GetObjectFromCache<ReplyDocument>(*hit->objectID));
        }
        else
        {
            ASSERT_EQ(log.errors.size(), 1u);
            EXPECT_EQ(log.ErrorCode(), c.code);
            EXPECT_EQ(log.ErrorStatus(), "message " + std::to_string(c.code));
            // An error hands the resources on to the caller. They are compared as encoded JSON so
            // the whole nested table is covered.
            EXPECT_EQ(JSON::JsonEncode(log.errors[0].Get("resources")), JSON::JsonEncode(JsonValue(resources)));
        }
        // Gives the settled item time to leave the queue before the next case asks for the same
        // endpoint.
        PumpFor(1.0);
    }
}

TEST_F(ServerReplyTest, ErrorTablesNameWhereTheFailureCameFrom)
{
    TestReply gateway = TestReply::Text(502, "<html>down</html>", "text/html");
    // The reason differs from the usual phrase for 502, which shows that the client reports what
    // the server sent and not a text of its own.
    gateway.reason = "Gateway Down";
    // The outer body is valid JSON, but the string inside "response" is not, so the failure
    // appears only in the second parse.
    TestReply badContent = TestReply::Text(200, R"({"response": "not json"})", "application/json");
    ContentReply noCode = ContentReply::Ok();
    noCode.omitCode = true;
    noCode.message = "no code here";
    struct Case
    {
        const char* name;
        TestReply reply;
        int code;
        const char* status;
        bool resources;
    };
    // Where no usable content can be read, code and status come from the HTTP line: 500 gives
    // "Internal Server Error", and the broken content gives 200 with "OK" although it is an error.
    // A status block without a code gives -1 but keeps its message and its resources.
    const Case cases[] = {
        {"a body that is not JSON", TestReply::Text(500, "oops"), 500, "Internal Server Error", false},
        {"a reason phrase of the server's own", gateway, 502, "Gateway Down", false},
        {"an error before the backend's handling", TestBackend::MessageError(403, "Forbidden here"), 403, "Forbidden here", false},
        {"content that is not JSON", badContent, 200, "OK", false},
        {"a status block without a code", TestBackend::Content(noCode, 1), -1, "no code here", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_live->Enqueue("GET", "currencies", c.reply);
        CallbackLog log;
        Queue(MakeRequest("currencies"), log);
        ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.ErrorCode(), c.code);
        EXPECT_EQ(log.ErrorStatus(), c.status);
        EXPECT_EQ(log.errors[0].Contains("resources"), c.resources);
        PumpFor(1.0);
    }
}

TEST_F(ServerReplyTest, AnIgnoredReplySettlesItsItemSilentlyAndFreesTheKey)
{
    // Code 0 is neither a success nor an error for the callers: the item finishes and nobody is
    // called.
    s_live->Enqueue("GET", "products", ContentReply::Code(0, "nothing"));
    CallbackLog log;
    // The item is held because its status is the only sign that the reply was handled.
    auto item = QueueAndHold("products", log);
    ASSERT_TRUE(item);
    ASSERT_TRUE(PumpUntil([&] { return item->status == QueueStatus::FINISHED; }));
    EXPECT_EQ(log.Answers(), 0u);
    PumpFor(1.0);
    EXPECT_TRUE(Client()->GetRequestQueue().Empty());

    s_live->Enqueue("GET", "products", ContentReply::Ok(Resources("product-1", 1)));
    CallbackLog again;
    // The same request under the same key is sent anew, so the silent reply left no entry behind
    // that would absorb it.
    Queue(MakeRequest("products"), again);
    ASSERT_TRUE(PumpUntil([&] { return again.Answers() > 0; }));
    EXPECT_EQ(again.finished.size(), 1u);
    EXPECT_EQ(s_live->CallsTo("products").size(), 2u);
}

TEST_F(ServerReplyTest, SpecialStatusesPauseTheQueueBeforeTheBodyIsRead)
{
    struct Case
    {
        int status;
        QueueStatus itemAfter;
        // Seconds of engine time after which the queue runs again; 0: not in this run.
        double resumesAfter;
    };
    // After 202, 428 and 503 the item waits in REPEAT to be sent again; after 426 and 423 it stays
    // IN_PROGRESS. Only the pause after 202 ends by itself, after 30 seconds.
    const Case cases[] = {
        {202, QueueStatus::REPEAT, 30.0},
        {428, QueueStatus::REPEAT, 0.0},
        {503, QueueStatus::REPEAT, 0.0},
        {426, QueueStatus::IN_PROGRESS, 0.0},
        {423, QueueStatus::IN_PROGRESS, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // A pause lasts as long as the client does, so each case starts with a new client and a
        // backend that knows the player again.
        Platform::Engine::Get().Reset();
        s_live->Reset();
        s_live->AddPlayer("player-7", "creation-key-7");
        // The body would be a success: it must not be read.
        ContentReply reply = ContentReply::Ok(Resources("special", 1));
        // Only the HTTP status changes; the body still says success, so any answer or cached
        // object would show that it had been read.
        reply.httpStatus = c.status;
        s_live->Enqueue("GET", "bank", reply);
        // Meant for the resend after the pause. Its value is 2 where the first body has 1, which
        // tells the two apart.
        s_live->Enqueue("GET", "bank", ContentReply::Ok(Resources("special", 2)));
        CallbackLog log;
        auto item = QueueAndHold("bank", log);
        ASSERT_TRUE(item);
        ASSERT_TRUE(PumpUntil([&] { return Client()->IsQueuePaused(); }));
        EXPECT_EQ(item->status, c.itemAfter);
        EXPECT_EQ(log.Answers(), 0u);
        EXPECT_FALSE(Client()->GetObjectFromCache("special"));

        // Paused: neither the item nor a later request goes out.
        CallbackLog later;
        // A different endpoint, to show that the pause holds back the whole queue and not just the
        // item that caused it.
        Queue(MakeRequest("currencies"), later);
        PumpFor(5.0, 0.1);
        EXPECT_EQ(s_live->CallCount(), 1u);

        if (c.resumesAfter > 0.0)
        {
            // Five seconds have already gone by in the check above, so with these 30 the wait of
            // 30 seconds is certainly over.
            PumpFor(c.resumesAfter, 0.1);
            ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
            ASSERT_EQ(log.finished.size(), 1u);
            EXPECT_EQ(log.finished[0]->GetHitFromIndex<ReplyDocument>(0)->value, 2);
            EXPECT_EQ(s_live->CallsTo("bank").size(), 2u);
        }
        else
        {
            // A full minute is twice the longest timed wait in the table, so a queue that resumed
            // on its own would be noticed.
            PumpFor(60.0, 0.5);
            EXPECT_TRUE(Client()->IsQueuePaused());
            EXPECT_EQ(s_live->CallCount(), 1u);
        }
    }
}

TEST_F(ServerReplyTest, ALiveRedirectMovesToTheTestEnvironmentForGoodAndIsFollowedOnce)
{
    // A 421 from the live backend tells the client to switch environments; the same item is then
    // sent again to the test backend.
    s_live->Enqueue("GET", "cross-promotion", TestReply::Text(421, "moved"));
    s_test->Enqueue("GET", "cross-promotion", ContentReply::Ok(Resources("promo", 5)));
    CallbackLog log;
    Queue(MakeRequest("cross-promotion"), log);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
    ASSERT_EQ(log.finished.size(), 1u);
    EXPECT_EQ(s_live->CallCount(), 1u);
    ASSERT_EQ(s_test->CallCount(), 1u);
    EXPECT_FALSE(Client()->IsCurrentEnvironmentLive());
    EXPECT_EQ(Client()->GetBaseURI(), s_test->BaseUrl());

    // The retried send is signed over its new text, which names the new address.
    const BackendCall retried = s_test->Calls()[0];
    EXPECT_TRUE(retried.signatureValid);
    // The signed text contains the full address, so the move needs a new signature; sending the
    // old hash again would fail at the test backend.
    EXPECT_EQ(retried.requestDataTable.Get("uri").AsString(), s_test->BaseUrl() + "cross-promotion");
    EXPECT_NE(retried.PayloadText("request_data_hash"), s_live->Calls()[0].PayloadText("request_data_hash"));

    // Stored for the next start.
    Platform::Engine::Get().Reset();
    // 2 is a stored value that selects the test address, so the next start does not go back to the
    // live one.
    EXPECT_EQ(Platform::Preferences::Shared().GetInt("currentServerEnviroment"), 2);
    EXPECT_EQ(Client()->GetBaseURI(), s_test->BaseUrl());

    // A redirect while already on the test environment is an ordinary reply: no loop.
    s_test->Enqueue("GET", "cross-promotion", TestReply::Text(421, "moved again"));
    CallbackLog second;
    Queue(MakeRequest("cross-promotion"), second);
    ASSERT_TRUE(PumpUntil([&] { return second.Answers() > 0; }));
    // Two more seconds give a repeated redirect time to show up as extra calls.
    PumpFor(2.0);
    ASSERT_EQ(second.errors.size(), 1u);
    EXPECT_EQ(second.ErrorCode(), 421);
    // One call is the followed redirect from before the restart, the other is this request.
    EXPECT_EQ(s_test->CallCount(), 2u);
    EXPECT_EQ(s_live->CallCount(), 1u);
}

TEST_F(ServerReplyTest, ASecondRedirectForTheSameItemIsAnOrdinaryReply)
{
    s_live->Enqueue("GET", "quests", TestReply::Text(421, "moved"));
    // Here the second 421 comes while the redirected item is still being handled. Its JSON message
    // becomes the error status, where a plain text body would leave the HTTP reason.
    s_test->Enqueue("GET", "quests", TestBackend::MessageError(421, "moved too"));
    CallbackLog log;
    Queue(MakeRequest("quests"), log);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.ErrorCode(), 421);
    EXPECT_EQ(log.ErrorStatus(), "moved too");
    // One send to each backend: the item is moved once and then reported.
    EXPECT_EQ(TotalCalls(), 2u);
}

TEST_F(ServerReplyTest, TransportFailuresAreRetriedTwiceAtTheSlowPaceThenReported)
{
    RecordNetworkEvents();
    // The transfer layer may itself repeat a request once on a kept-alive connection that died,
    // so sends are counted on the client: each move of the item into IN_PROGRESS.
    s_live->SetHandler("GET", "inventory-items", [](const BackendCall&) { return TestReply::Drop(); });
    CallbackLog log;
    auto item = QueueAndHold("inventory-items", log);
    std::vector<double> sends;
    // Starting from the item's present status keeps a send from being counted unless it happens
    // while watch is running.
    QueueStatus last = item->status;
    // Called again and again by PumpUntil. It notes the engine time each time the status changes
    // to IN_PROGRESS, so a send that spans many frames is counted once.
    auto watch = [&] {
        if (item->status == QueueStatus::IN_PROGRESS && last != QueueStatus::IN_PROGRESS)
        {
            sends.push_back(Platform::Time::TimeSinceStart());
        }
        last = item->status;
        return log.Answers() > 0;
    };
    ASSERT_TRUE(PumpUntil(watch, std::chrono::seconds(20)));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.ErrorCode(), -101);
    EXPECT_EQ(log.ErrorStatus(), "Max retries exceeded");
    EXPECT_EQ(item->status, QueueStatus::ERROR);
    // The first send plus two retries; after the third failure the item ends in ERROR.
    ASSERT_EQ(sends.size(), 3u);
    // The wait after the first send was chosen before the loss was known; from then on 5 s.
    EXPECT_NEAR(sends[1] - sends[0], 0.5, 0.05);
    // The network loss is known by the second send, so the next wait is the slow one of 5 seconds
    // instead of 0.5.
    EXPECT_NEAR(sends[2] - sends[1], 5.0, 0.05);
    EXPECT_TRUE(Client()->NetworkLoss());
    // Three sends failed but there is one entry, because the event reports a change of state and
    // not each failure.
    EXPECT_EQ(m_networkEvents, std::vector<bool>{true});

    // The first send that gets a reply ends the loss and the fast pace returns.
    s_live->Enqueue("GET", "inventory", ContentReply::Ok());
    s_live->Enqueue("GET", "bank", ContentReply::Ok());
    CallbackLog recovered;
    Queue(MakeRequest("inventory"), recovered);
    ASSERT_TRUE(PumpUntil([&] { return recovered.Answers() > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(recovered.finished.size(), 1u);
    EXPECT_FALSE(Client()->NetworkLoss());
    EXPECT_EQ(m_networkEvents, (std::vector<bool>{true, false}));
    // The wait running when the reply came was chosen during the loss; the ones after are short.
    CallbackLog next;
    // This request takes up what is left of the slow wait, so the measurement after it starts at
    // the fast pace.
    Queue(MakeRequest("bank"), next);
    ASSERT_TRUE(PumpUntil([&] { return next.Answers() > 0; }));
    s_live->Enqueue("GET", "products", ContentReply::Ok());
    CallbackLog fast;
    Queue(MakeRequest("products"), fast);
    const double queuedAt = Platform::Time::TimeSinceStart();
    ASSERT_TRUE(PumpUntil([&] { return fast.Answers() > 0; }));
    // Compares the time of the last recorded call with the moment of queueing: at the fast pace a
    // send starts within 0.5 seconds, with 0.05 allowed for frame steps.
    EXPECT_LE(m_callTimes.back() - queuedAt, 0.5 + 0.05);
}

TEST_F(ServerReplyTest, AHangingConnectionTimesOutAndFollowsTheRetryRule)
{
    // The total time-out leaves room for the TLS handshake on a loaded machine, so every send
    // reaches the backend before it expires; the reply comes far later.
    Server::SetTransferTimeouts(std::chrono::seconds(3), std::chrono::milliseconds(1000));
    TestReply hang = TestBackend::Content(ContentReply::Ok(), 1);
    // 4000 ms is beyond the total limit of 3 seconds, so each send is given up before its reply is
    // due.
    hang.delay = std::chrono::milliseconds(4000);
    // One hanging reply for the first send and one for each of the two retries.
    for (int i = 0; i < 3; ++i)
    {
        s_live->Enqueue("GET", "palettes", hang);
    }
    CallbackLog log;
    Queue(MakeRequest("palettes"), log);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }, std::chrono::seconds(20)));
    ASSERT_EQ(log.errors.size(), 1u);
    // An expired transfer ends with the same code as a dropped connection, so callers see one kind
    // of failure for both.
    EXPECT_EQ(log.ErrorCode(), -101);
    EXPECT_EQ(s_live->CallsTo("palettes").size(), 3u);
    EXPECT_TRUE(log.finished.empty());
}

TEST_F(ServerReplyTest, AResponseTimeOutEndsTheItemAndALateReplyIsIgnored)
{
    // Cleared here and in the test with the game stopped, the two places where a response time-out
    // has to fire while a reply is still on its way.
    m_holdTimeInFlight = false;
    ContentReply slow = ContentReply::Ok(Resources("slow", 1));
    slow.delay = std::chrono::milliseconds(500);
    s_live->Enqueue("GET", "games-settings", slow);
    CallbackLog log;
    // The 1.0 is the request's own response time-out in seconds, separate from the transfer limits
    // used in the test above.
    auto item = QueueAndHold("games-settings", log, 1.0f);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
    ASSERT_EQ(log.errors.size(), 1u);
    // -100 marks a response time-out, as opposed to -101 for retries used up. The item ends as
    // TIMEOUT and not as ERROR.
    EXPECT_EQ(log.ErrorCode(), -100);
    EXPECT_EQ(log.ErrorStatus(), "Max specified timeout reached");
    EXPECT_EQ(item->status, QueueStatus::TIMEOUT);
    // Whatever comes later reaches nobody.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    // Runs on real time because the backend's delay of 500 ms does too; after 700 ms the late
    // reply has had time to arrive. Frames continue throughout, so a reply that was still accepted
    // would reach its callback.
    while (std::chrono::steady_clock::now() < until)
    {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(log.Answers(), 1u);
    EXPECT_FALSE(Client()->GetObjectFromCache("slow"));
}

TEST_F(ServerReplyTest, TheServerClockOffsetFollowsTheRepliesThatCarryATime)
{
    const int64_t device = 1700000000000;
    Core::Utils::Date::SetClockForTesting([&] { return device; });
    s_live->SetClock([&] { return device + 60000; });
    CallbackLog first;
    Queue(MakeRequest("bank"), first);
    ASSERT_TRUE(PumpUntil([&] { return first.Answers() > 0; }));
    // The offset is server time minus device time: the backend runs 60000 ms ahead, and adding the
    // offset to the device clock gives server time.
    EXPECT_EQ(Client()->GetUTCOffset(), 60000);
    EXPECT_EQ(Client()->GetServerAdjustedEpochTimeMills(), device + 60000);

    // A new request carries the offset; a reply without "time" leaves it as it is.
    ContentReply untimed = ContentReply::Ok();
    untimed.omitTime = true;
    s_live->Enqueue("GET", "inventory", untimed);
    auto request = MakeRequest("inventory");
    // The offset is copied into the request when it is made, so the first reply has to be handled
    // before this point.
    EXPECT_EQ(request->utcOffset, 60000);
    CallbackLog second;
    Queue(request, second);
    ASSERT_TRUE(PumpUntil([&] { return second.Answers() > 0; }));
    EXPECT_EQ(s_live->Calls().back().PayloadText("utc_offset"), "60000");
    EXPECT_EQ(Client()->GetUTCOffset(), 60000);

    // An error reply's time counts too.
    ContentReply behind = ContentReply::Code(404, "missing");
    // The server is now 1000 ms behind the device, which turns the offset negative: device - 1000
    // - device = -1000.
    behind.time = device - 1000;
    s_live->Enqueue("GET", "products", behind);
    CallbackLog third;
    Queue(MakeRequest("products"), third);
    ASSERT_TRUE(PumpUntil([&] { return third.Answers() > 0; }));
    EXPECT_EQ(Client()->GetUTCOffset(), -1000);
}

TEST_F(ServerReplyTest, EveryCallerIsAnsweredEvenWhenAnotherCallbackFails)
{
    struct Case
    {
        const char* name;
        ContentReply reply;
        bool success;
    };
    const Case cases[] = {
        {"finished callbacks", ContentReply::Ok(Resources("guarded", 1)), true},
        {"error callbacks", ContentReply::Code(409, "conflict"), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_live->Enqueue("GET", "quests", c.reply);
        int answered = 0;
        auto throwingError = [](const JsonTable&) { throw std::runtime_error("caller failed"); };
        auto throwingFinished = [](const std::shared_ptr<Grovik::ResponseObjectHandler>&) { throw std::runtime_error("caller failed"); };
        // The throwing caller is queued first, so the counting caller behind it is reached only if
        // the exception is held back.
        Client()->QueueRequest(MakeRequest("quests"), "", throwingError, throwingFinished, nullptr, 0);
        Client()->QueueRequest(MakeRequest("quests"), "", [&](const JsonTable&) { ++answered; },
                               [&](const std::shared_ptr<Grovik::ResponseObjectHandler>&) { ++answered; }, nullptr, 0);
        ASSERT_TRUE(PumpUntil([&] { return answered > 0; }));
        EXPECT_EQ(answered, 1);
        // The count runs across both cases. The error case sends a second call although the first
        // left a view, because a time-out of 0 does not accept it.
        EXPECT_EQ(s_live->CallsTo("quests").size(), c.success ? 1u : 2u);
        PumpFor(1.0);
    }

    // A fresh cached answer runs the finished callback inside QueueRequest, guarded the same way.
    auto throwingFinished = [](const std::shared_ptr<Grovik::ResponseObjectHandler>&) { throw std::runtime_error("caller failed"); };
    std::string key;
    // The view stored by the success case is still there after the 409, and with a time-out of
    // 600000 ms it counts as fresh. The exception stays inside QueueRequest, which still returns
    // the key.
    EXPECT_NO_THROW(key = Client()->QueueRequest(MakeRequest("quests"), "", nullptr, throwingFinished, nullptr, 600000));
    EXPECT_FALSE(key.empty());
    CallbackLog fresh;
    Queue(MakeRequest("quests"), fresh, 600000);
    EXPECT_EQ(fresh.finished.size(), 1u);
}

TEST_F(ServerReplyTest, ARedirectIsAnOrdinaryFailedReplyAndIsNeverFollowed)
{
    // To the test environment's address, over https and over plain http.
    const std::string testPort = s_test->BaseUrl().substr(s_test->BaseUrl().rfind(':'));
    // testPort runs from the last colon to the end of the address and so includes the closing
    // slash: ":8443/" plus "users" gives ":8443/users".
    const std::string targets[] = {s_test->BaseUrl() + "users", "http://127.0.0.1" + testPort + "users"};
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        // By the HTTP standard a 307 repeats the same method and body at the new place, so
        // following it would hand this payload to another server.
        TestReply moved = TestReply::Text(307, "temporarily elsewhere");
        moved.headers = {{"Location", target}};
        s_live->Enqueue("POST", "users", moved);
        CallbackLog log;
        auto request = MakeRequest("users", "POST");
        request->requestData.args.Set("secret", JsonValue("first-launch payload"));
        Queue(request, log);
        ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.ErrorCode(), 307);
        // The status is the HTTP reason phrase, since the body is plain text and holds no message
        // the client could read.
        EXPECT_EQ(log.ErrorStatus(), "Temporary Redirect");
        PumpFor(1.0);
        EXPECT_EQ(s_test->CallCount(), 0u);
    }
    EXPECT_EQ(s_live->CallsTo("users").size(), 2u);
}

TEST_F(ServerReplyTest, AReplyOverTheBodyCapIsAnErrorOfItsOwnAndIsNotSentAgain)
{
    RecordNetworkEvents();
    // The cap of 65536 bytes belongs to the shared HTTP client, so it affects every transfer until
    // it is put back.
    Platform::HttpClient::Shared().SetMaxBodyBytes(64 * 1024);
    JsonTable resources = Resources("huge", 1);
    // 262144 bytes of padding are four times the cap, so the reply goes over it whatever the rest
    // of the body adds.
    resources.Set("padding", JsonValue(std::string(256 * 1024, 'p')));
    // A handler rather than a queued reply, so that a second send would get the same oversized
    // body and be counted.
    s_live->SetHandler("GET", "zorblit/levels", [&](const BackendCall&) { return TestBackend::Content(ContentReply::Ok(resources), 1); });
    CallbackLog log;
    auto item = QueueAndHold("zorblit/levels", log);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
    // Put back straight after the wait, before the assertions that follow can end the test early.
    Platform::HttpClient::Shared().SetMaxBodyBytes(Platform::HttpClient::DEFAULT_MAX_BODY_BYTES);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.ErrorCode(), Server::REPLY_TOO_LARGE);
    EXPECT_EQ(log.ErrorStatus(), "Reply larger than the limit");
    EXPECT_EQ(item->status, QueueStatus::ERROR);
    EXPECT_FALSE(Client()->GetObjectFromCache("huge"));
    // The server answered: no network loss, and no second send.
    EXPECT_FALSE(Client()->NetworkLoss());
    EXPECT_TRUE(m_networkEvents.empty());
    // Six seconds is more than the slow retry wait of 5, so a resend at either pace would show up
    // in the count.
    PumpFor(6.0, 0.1);
    EXPECT_EQ(s_live->CallsTo("zorblit/levels").size(), 1u);
}

TEST_F(ServerReplyTest, BackendWaitsRunOnRealTimeWhileTheGameIsStopped)
{
    m_holdTimeInFlight = false;
    // At scale 0 game time stands still, so each wait below can end only if it is measured in
    // unscaled time.
    Platform::Time::SetTimeScale(0.0f);
    auto realSeconds = [] { return Platform::Time::UnscaledTimeSinceStart(); };

    // The ticker sends and the reply arrives.
    s_live->Enqueue("GET", "bank", ContentReply::Ok(Resources("stopped", 1)));
    CallbackLog sent;
    Queue(MakeRequest("bank"), sent);
    ASSERT_TRUE(PumpUntil([&] { return sent.Answers() > 0; }));
    EXPECT_EQ(sent.finished.size(), 1u);

    // A response time-out fires.
    ContentReply slow = ContentReply::Ok();
    // The reply takes 2500 ms and the response time-out is 0.5 seconds, so the time-out comes
    // first.
    slow.delay = std::chrono::milliseconds(2500);
    s_live->Enqueue("GET", "inventory", slow);
    CallbackLog timed;
    Queue(MakeRequest("inventory"), timed, 0, 0.5f);
    ASSERT_TRUE(PumpUntil([&] { return timed.Answers() > 0; }));
    ASSERT_EQ(timed.errors.size(), 1u);
    EXPECT_EQ(timed.ErrorCode(), -100);

    // The wait after a 202 ends and the item is sent again.
    ContentReply busy = ContentReply::Ok();
    busy.httpStatus = 202;
    s_live->Enqueue("GET", "products", busy);
    s_live->Enqueue("GET", "products", ContentReply::Ok());
    CallbackLog processed;
    Queue(MakeRequest("products"), processed);
    ASSERT_TRUE(PumpUntil([&] { return Client()->IsQueuePaused(); }));
    const double pausedAt = realSeconds();
    ASSERT_TRUE(PumpUntil([&] { return processed.Answers() > 0; }, std::chrono::seconds(20), 0.25));
    EXPECT_EQ(processed.finished.size(), 1u);
    // The constant is in milliseconds and the clock in seconds, hence the division. The item must
    // not go out before the full wait is over.
    EXPECT_GE(realSeconds() - pausedAt, Server::QUEUE_REFRESH_TIME_PROCESSING_FALLBACK / 1000.0);
    EXPECT_EQ(Platform::Time::TimeSinceStart(), 0.0) << "no game time passed";
    // The scale is global, so it goes back to 1 for the tests that run after this one.
    Platform::Time::SetTimeScale(1.0f);
}

TEST_F(ServerReplyTest, RetriesOfAnItemWithADependantObjectStopAtTheLimit)
{
    // Fills the cache with the document that is passed below as the dependant object.
    s_live->Enqueue("GET", "bank", ContentReply::Ok(Resources("dependant", 1)));
    CallbackLog seed;
    Queue(MakeRequest("bank"), seed);
    ASSERT_TRUE(PumpUntil([&] { return seed.Answers() > 0; }));
    auto dependant = Client()->GetObjectFromCache<ReplyDocument>("dependant");
    ASSERT_TRUE(dependant);

    // Every PUT is dropped, so only the retry limit can end the request; the GET replies are not
    // touched.
    s_live->SetHandler("PUT", "bank", [](const BackendCall&) { return TestReply::Drop(); });
    CallbackLog failing;
    Client()->QueueRequest(MakeRequest("bank", "PUT"), "", failing.Error(), failing.Finished(), nullptr, 0, dependant);
    ASSERT_TRUE(PumpUntil([&] { return failing.Answers() > 0; }, std::chrono::seconds(20)));
    ASSERT_EQ(failing.errors.size(), 1u);
    EXPECT_EQ(failing.ErrorCode(), -101);

    // On success the dependant document leaves the cache.
    s_live->SetHandler("PUT", "bank", [](const BackendCall&) { return TestBackend::Content(ContentReply::Ok(), 1); });
    CallbackLog succeeding;
    Client()->QueueRequest(MakeRequest("bank", "PUT"), "", succeeding.Error(), succeeding.Finished(), nullptr, 0, dependant);
    ASSERT_TRUE(PumpUntil([&] { return succeeding.Answers() > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(succeeding.finished.size(), 1u);
    // The local pointer still holds the document, but the cache no longer returns it once the PUT
    // has succeeded.
    EXPECT_FALSE(Client()->GetObjectFromCache("dependant"));
}

TEST_F(ServerReplyTest, AHeadProbeEndsTheRequestWhenTheCachedAnswerIsCurrent)
{
    struct Case
    {
        const char* timestamp;
        bool fullRequestFollows;
    };
    // The probe's timestamp is compared with the cachedTimestamp of 10: the huge one is newer, so
    // the GET follows, while 5 is older and the cached answer stands.
    const Case cases[] = {{"999999999999999", true}, {"5", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.timestamp);
        TestReply head = TestReply::Text(200, "");
        head.headers.emplace_back("timestamp", c.timestamp);
        s_live->Enqueue("HEAD", "products", head);
        // Scripted in both cases, so that an unwanted GET would be answered and counted; when it
        // is not used, the reset at the end of the loop clears it.
        s_live->Enqueue("GET", "products", ContentReply::Ok());
        auto request = MakeRequest("products");
        request->doHeadRequest = true;
        request->cachedTimestamp = 10;
        CallbackLog log;
        const std::string key = Queue(request, log);
        // Find's result is read without a check, which relies on the item being in the queue right
        // after Queue returns.
        auto item = *Client()->GetRequestQueue().Find(key);
        // Only this case can wait for an answer. In the other nobody is called, so it relies on
        // the fixed three seconds below.
        if (c.fullRequestFollows)
        {
            ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }));
        }
        PumpFor(3.0);
        const std::vector<BackendCall> calls = s_live->CallsTo("products");
        ASSERT_GE(calls.size(), 1u);
        EXPECT_EQ(calls[0].http.method, "HEAD");
        if (c.fullRequestFollows)
        {
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[1].http.method, "GET");
            EXPECT_EQ(log.finished.size(), 1u) ;
        }
        else
        {
            EXPECT_EQ(calls.size(), 1u);
            // When the cached answer is current the item stays IN_PROGRESS and no callback runs; a
            // caller gets no sign that the probe ended the request.
            EXPECT_EQ(item->status, QueueStatus::IN_PROGRESS);
            EXPECT_EQ(log.Answers(), 0u);
        }
        s_live->Reset();
        s_live->AddPlayer("player-7", "creation-key-7");
        // Drops the item that is still in progress, so the next case gets a new client with an
        // empty queue.
        Platform::Engine::Get().Reset();
    }
}

TEST_F(ServerReplyTest, AServerWithACertificateFromAnUnknownAuthorityIsRefused)
{
    // These certificates come from an authority of their own, which the client has not been told
    // to trust.
    TestSupport::TestCertificates rogueCertificates("Zorblit Rogue CA");
    TestBackend rogue(rogueCertificates);
    rogue.Start();
    Platform::Engine::Get().Reset();
    // Only the live address is replaced. It is set after the reset and before the next Client()
    // call, so the new client starts with it.
    Server::SetEnvironmentAddresses(rogue.BaseUrl(), s_test->BaseUrl());
    CallbackLog log;
    Queue(MakeRequest("bank"), log);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }, std::chrono::seconds(20)));
    ASSERT_EQ(log.errors.size(), 1u);
    // A refused certificate ends like any lost connection: the retries are used up and -101 is
    // reported, hence the longer wait above.
    EXPECT_EQ(log.ErrorCode(), -101);
    EXPECT_EQ(rogue.CallCount(), 0u) << "no request reached the server";
    // rogue is a local, so the client is reset and open transfers get up to two seconds to finish
    // before the server is destroyed at the end of the test.
    Platform::Engine::Get().Reset();
    Platform::HttpClient::Shared().WaitAll(std::chrono::seconds(2));
}
