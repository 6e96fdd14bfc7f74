/*
 * Runs HttpClient against local TLS servers and compares what it reports with what those servers
 * saw. Send only queues a request and the callback runs while the client is polled, so a test
 * sends, waits with WaitAll or PollUntil, and then looks at the response. The fixture gives each
 * test a fresh server and a client that trusts its CA. The later tests use ClosingServer, which
 * breaks kept-alive connections at a chosen moment, and ResendLog, which counts the client's own
 * resends by their log lines.
 */
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "support/TestCertificates.h"
#include "support/SizeCapCases.h"
#include "support/TestHttpsServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Platform::HttpClient;
using Platform::HttpRequest;
using Platform::HttpResponse;
using TestSupport::RecordedRequest;
using TestSupport::TestCertificates;
using TestSupport::TestHttpsServer;
using TestSupport::TestReply;

namespace
{

// The longest a test waits for the client. It has to stay well above the delays used below, such
// as the 300 ms time-out and the 200 ms a handler holds its reply.
constexpr auto WAIT_LIMIT = 5s;

// Lowers both texts before searching, so a test does not depend on how the TLS or transfer library
// capitalises its error messages.
bool ContainsIgnoreCase(const std::string& text, const std::string& part)
{
    auto lower = [](std::string value)
    {
        // Taken as unsigned char because std::tolower is undefined for the negative values a plain
        // char can have.
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return value;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

class HttpClientTest : public ::testing::Test
{
protected:
    // Made once and shared by the tests of the suite. The three authorities are separate, so
    // trusting one says nothing about the others, and the third certificate is issued for a host
    // name that does not fit 127.0.0.1.
    static void SetUpTestSuite()
    {
        s_trusted = std::make_unique<TestCertificates>("Zorblit Test CA");
        s_untrusted = std::make_unique<TestCertificates>("Zorblit Rogue CA");
        s_wrongHost = std::make_unique<TestCertificates>("Zorblit Other Host CA", std::vector<std::string>{"zorblit.invalid"});
    }
    static void TearDownTestSuite()
    {
        // Released here rather than at program exit, where the order in which statics of different
        // source files are destroyed is not fixed.
        s_trusted.reset();
        s_untrusted.reset();
        s_wrongHost.reset();
    }

    void SetUp() override
    {
        m_server = std::make_unique<TestHttpsServer>(*s_trusted);
        m_server->Start();
        m_client = std::make_unique<HttpClient>();
        // Without this file the client refuses the fixture's server, as the case without an extra
        // CA shows below.
        ASSERT_TRUE(m_client->SetExtraCaFile(s_trusted->CaFile()));
    }

    void TearDown() override
    {
        // The client closes its kept-alive connections first, so the server stops at once.
        m_client.reset();
        m_server.reset();
    }

    // Sends one request and polls until its callback ran; checks it ran exactly once.
    HttpResponse SendAndWait(HttpRequest request)
    {
        std::optional<HttpResponse> result;
        int calls = 0;
        m_client->Send(std::move(request), [&](const HttpResponse& response)
                       {
                           result = response;
                           ++calls;
                       });
        // WaitAll covers all requests pending on the client, so callbacks of requests sent earlier
        // by the test may run in here as well.
        EXPECT_TRUE(m_client->WaitAll(WAIT_LIMIT));
        EXPECT_EQ(calls, 1);
        // If the callback never ran, the caller gets a default response instead of an empty
        // optional; the call count has failed the test by then.
        return result.value_or(HttpResponse());
    }

    // Sets the address only. A test that needs another method, headers or a body changes the
    // returned request before sending it.
    HttpRequest Get(const std::string& pathAndQuery) const
    {
        HttpRequest request;
        request.url = m_server->Url(pathAndQuery);
        return request;
    }

    // A server of an untrusted CA and one whose certificate names another host; they and the
    // fixture's server answer "hello" to everything.
    struct Peers
    {
        std::unique_ptr<TestHttpsServer> rogue;
        std::unique_ptr<TestHttpsServer> otherHost;
    };
    // The caller owns the two new servers and has to keep the result for as long as it uses
    // references to them.
    Peers StartPeers()
    {
        Peers peers{std::make_unique<TestHttpsServer>(*s_untrusted), std::make_unique<TestHttpsServer>(*s_wrongHost)};
        for (TestHttpsServer* server : {m_server.get(), peers.rogue.get(), peers.otherHost.get()})
        {
            server->Start();
            // The same answer everywhere means that only the certificate can make one server's
            // result differ from another's.
            server->SetDefaultHandler([](const RecordedRequest&) { return TestReply::Text(200, "hello"); });
        }
        return peers;
    }

    static std::unique_ptr<TestCertificates> s_trusted;
    static std::unique_ptr<TestCertificates> s_untrusted;
    static std::unique_ptr<TestCertificates> s_wrongHost;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<HttpClient> m_client;
};

std::unique_ptr<TestCertificates> HttpClientTest::s_trusted;
std::unique_ptr<TestCertificates> HttpClientTest::s_untrusted;
std::unique_ptr<TestCertificates> HttpClientTest::s_wrongHost;

TEST_F(HttpClientTest, MethodsCarryQueryHeadersAndBody)
{
    // The body names the method the server saw, and one header name comes twice, so the test can
    // tell that both values are kept and in their order.
    m_server->SetDefaultHandler([](const RecordedRequest& request)
                                {
                                    TestReply reply = TestReply::Text(200, "reply to " + request.method);
                                    reply.headers = {{"X-Reply", "one"}, {"X-Reply", "two"}};
                                    return reply;
                                });
    struct Case
    {
        std::string method;
        std::string body;
        // Whether the server should see the body: a body set on a GET is dropped, while an empty
        // one on a POST is still a valid request.
        bool bodySent;
    };
    const Case cases[] = {
        {"GET", "ignored", false},
        {"POST", R"({"args":{"level":3}})", true},
        {"POST", "", true},
        {"PUT", "plain words", true},
        {"HEAD", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method + " with body \"" + c.body + "\"");
        // Cleared per case, so that the count of 1 below stands for this request alone.
        m_server->ClearRequests();
        // The escapes must reach the server as written: %26 becomes "&" only after the query is
        // split, so name reads "a b&c". Decoded too early, it would end at "a b" and leave a stray
        // "c".
        HttpRequest request = Get("/items/7?kind=ring&name=a%20b%26c");
        request.method = c.method;
        request.body = c.body;
        request.headers = {{"Content-Type", "application/json"}, {"X-Zorblit-Test", c.method}};

        const HttpResponse response = SendAndWait(request);
        EXPECT_FALSE(response.noResponse) << response.error;
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.reasonPhrase, "OK");
        // A reply to HEAD carries no body, although the handler supplies one for this method too.
        EXPECT_EQ(response.body, c.method == "HEAD" ? "" : "reply to " + c.method);
        // The header was sent as X-Reply and is asked for in lower case: lookups ignore case.
        EXPECT_EQ(response.HeaderValues("x-reply"), (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(response.Header("CONTENT-TYPE"), "text/plain");

        const auto recorded = m_server->LastRequest();
        ASSERT_TRUE(recorded.has_value());
        EXPECT_EQ(m_server->RequestCount(), 1u);
        EXPECT_EQ(recorded->method, c.method);
        EXPECT_EQ(recorded->path, "/items/7");
        EXPECT_EQ(recorded->Query("kind"), "ring");
        EXPECT_EQ(recorded->Query("name"), "a b&c");
        EXPECT_EQ(recorded->Header("x-zorblit-test"), c.method);
        EXPECT_EQ(recorded->Header("Content-Type"), "application/json");
        // With an Expect header the client would wait for the server's go-ahead before sending a
        // body.
        EXPECT_FALSE(recorded->HasHeader("Expect"));
        EXPECT_EQ(recorded->body, c.bodySent ? c.body : "");
    }
}

TEST_F(HttpClientTest, StatusCodesAndReasonPhrases)
{
    struct Case
    {
        int status;
        std::string sentReason; // empty: the standard phrase
        std::string reason;
    };
    // The last case has two spaces inside its phrase, which must not be folded into one.
    const Case cases[] = {
        {200, "", "OK"},
        {201, "", "Created"},
        {404, "", "Not Found"},
        {500, "", "Internal Server Error"},
        {503, "Down For Maintenance", "Down For Maintenance"},
        {200, "Fine  Thanks", "Fine  Thanks"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.reason);
        TestReply reply = TestReply::Text(c.status, "body of " + std::to_string(c.status));
        reply.reason = c.sentReason;
        reply.headers = {{"Timestamp", "1700000000000"}};
        // Queued for the next GET of this path, so each case gets its own status from the same
        // address.
        m_server->EnqueueReply("GET", "/status", reply);

        const HttpResponse response = SendAndWait(Get("/status"));
        // A 404, 500 or 503 is a reply like any other: noResponse is for transfers that brought
        // none.
        EXPECT_FALSE(response.noResponse) << response.error;
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.reasonPhrase, c.reason);
        EXPECT_EQ(response.body, "body of " + std::to_string(c.status));
        EXPECT_EQ(response.Header("timestamp"), "1700000000000");
    }
}

TEST_F(HttpClientTest, BodiesPassThroughUntouched)
{
    m_server->SetHandler("POST", "/echo", [](const RecordedRequest& request)
                         { return TestReply::Text(200, request.body, "application/octet-stream"); });
    std::string large(300 * 1024, '\0');
    for (size_t i = 0; i < large.size(); ++i)
    {
        // Walks through the values 0 to 250 in steps of 138 (7919 mod 251): 0, 138, 25 and so on.
        // The pattern repeats after 251 bytes, which fits no power-of-two buffer size, so a lost
        // or swapped block shows up.
        large[i] = static_cast<char>((i * 7919) % 251);
    }
    // The explicit length of 17 in the third case keeps the zero byte in the middle, where a C
    // string would end, and takes in the terminating zero as the last byte.
    const std::string cases[] = {
        "not { json",
        "<html><body>Maintenance</body></html>",
        std::string("bin\0ary\xff\xfe\r\n\r\nend", 17),
        "Z\xc3\xb6rblit \xe2\x9c\x93",
        "  \n",
        large,
    };
    for (const std::string& body : cases)
    {
        SCOPED_TRACE("body of " + std::to_string(body.size()) + " bytes");
        HttpRequest request = Get("/echo");
        request.method = "POST";
        request.body = body;
        const HttpResponse response = SendAndWait(request);
        EXPECT_FALSE(response.noResponse) << response.error;
        EXPECT_EQ(response.statusCode, 200);
        // Compared with == inside EXPECT_TRUE so that a mismatch does not print both bodies, which
        // can be 300 KiB each.
        EXPECT_TRUE(response.body == body);
        const auto recorded = m_server->LastRequest();
        ASSERT_TRUE(recorded.has_value());
        EXPECT_TRUE(recorded->body == body);
        EXPECT_FALSE(recorded->HasHeader("Content-Type")) << "no form type is made up for a raw body";
    }
}

TEST_F(HttpClientTest, RedirectsAreNeverFollowed)
{
    // Also not from https to plain http, where a signed request would go out in clear text.
    m_server->SetHandler("GET", "/new", [](const RecordedRequest&) { return TestReply::Text(200, "moved here"); });
    // The new address answers both methods, so a client that followed a redirect would succeed and
    // give itself away by the other body and a second request.
    m_server->SetHandler("POST", "/new", [](const RecordedRequest&) { return TestReply::Text(200, "moved here"); });
    struct Case
    {
        int status;
        std::string method;
        std::string location;
    };
    // Uses the TLS server's own port with the http scheme. Following it could not bring back the
    // expected body, since that port speaks TLS.
    const std::string plainHttp = "http://127.0.0.1:" + std::to_string(m_server->Port()) + "/new";
    // The targets are a bare path, a plain http address and a full https address, as each could be
    // handled differently.
    const Case cases[] = {
        {301, "GET", "/new"},       {302, "GET", "/new"},         {303, "POST", "/new"},
        {307, "POST", plainHttp},   {308, "GET", plainHttp},      {307, "GET", m_server->Url("/new")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method + " to " + c.location);
        m_server->ClearRequests();
        TestReply moved = TestReply::Text(c.status, "see elsewhere");
        moved.headers = {{"Location", c.location}};
        m_server->EnqueueReply(c.method, "/old", moved);
        HttpRequest request = Get("/old?auth_player_id=p-1");
        request.method = c.method;
        request.body = c.method == "POST" ? R"({"secret": 1})" : "";

        const HttpResponse response = SendAndWait(request);
        EXPECT_FALSE(response.noResponse) << response.error;
        // A redirect counts as an ordinary reply: the caller gets the status and the Location
        // header and decides what to do with them.
        EXPECT_EQ(response.failure, Platform::HttpFailure::None);
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.body, "see elsewhere");
        EXPECT_EQ(response.Header("Location"), c.location);
        EXPECT_EQ(m_server->RequestCount(), 1u) << "only the first address is asked";
    }
}

TEST_F(HttpClientTest, BodiesOverTheCapStopTheTransferAsAFailureOfTheirOwn)
{
    EXPECT_EQ(m_client->MaxBodyBytes(), 32ull * 1024 * 1024);
    // Replaces the default of 32 MiB checked above by the small cap that the shared cases are
    // built around.
    m_client->SetMaxBodyBytes(TestSupport::SizeCapCase::CAP);
    for (const TestSupport::SizeCapCase& c : TestSupport::SizeCapCases())
    {
        SCOPED_TRACE(c.name);
        m_server->EnqueueReply("GET", "/big", c.Reply("text/plain"));

        const HttpResponse response = SendAndWait(Get("/big"));
        if (c.accepted)
        {
            EXPECT_FALSE(response.noResponse) << response.error;
            EXPECT_EQ(response.body.size(), c.size);
        }
        else
        {
            // A body over the cap is reported as no response at all: the part that had arrived is
            // dropped, and the failure has its own kind so that it can be told from a broken
            // connection.
            EXPECT_TRUE(response.noResponse);
            EXPECT_EQ(response.failure, Platform::HttpFailure::BodyTooLarge);
            // The error text has to name the cap in force.
            EXPECT_NE(response.error.find("4096"), std::string::npos) << response.error;
            EXPECT_TRUE(response.body.empty());
        }
    }
    // Without a cap the same body comes whole.
    m_client->SetMaxBodyBytes(0);
    m_server->EnqueueReply("GET", "/big", TestReply::Text(200, std::string(10000, 'b')));
    // 10000 bytes are more than twice the 4096 of the cap that was just lifted.
    EXPECT_EQ(SendAndWait(Get("/big")).body.size(), 10000u);
}

TEST_F(HttpClientTest, TransportFailuresGiveNoResponse)
{
    // A port nobody listens on any more.
    int closedPort = 0;
    {
        // Started only to be given a port. The end of the block destroys the server, so a
        // connection to that port finds no listener.
        TestHttpsServer gone(*s_trusted);
        gone.Start();
        closedPort = gone.Port();
    }
    m_server->SetHandler("GET", "/drop", [](const RecordedRequest&) { return TestReply::Drop(); });
    TestReply slow = TestReply::Text(200, "too late");
    // Ten times the 300 ms this request is given, so the time-out ends it long before the reply is
    // due.
    slow.delay = 3s;
    m_server->EnqueueReply("GET", "/slow", slow);

    struct Case
    {
        std::string name;
        std::string url;
        std::chrono::milliseconds totalTimeout;
        std::string errorPart;
    };
    const Case cases[] = {
        {"dropped connection", m_server->Url("/drop"), HttpRequest::DEFAULT_TOTAL_TIMEOUT, ""},
        {"reply slower than the total time-out", m_server->Url("/slow"), 300ms, "timed out"},
        {"nothing listening", "https://127.0.0.1:" + std::to_string(closedPort) + "/", HttpRequest::DEFAULT_TOTAL_TIMEOUT,
         "connect"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.url = c.url;
        request.totalTimeout = c.totalTimeout;
        const HttpResponse response = SendAndWait(request);
        EXPECT_TRUE(response.noResponse);
        EXPECT_FALSE(response.error.empty());
        EXPECT_TRUE(ContainsIgnoreCase(response.error, c.errorPart)) << response.error;
        // A failed transfer leaves the status at 0 and no body or headers, so nothing of it can be
        // mistaken for a reply.
        EXPECT_EQ(response.statusCode, 0);
        EXPECT_TRUE(response.body.empty());
        EXPECT_TRUE(response.headers.empty());
    }
}

TEST_F(HttpClientTest, CertificatesAreAlwaysChecked)
{
    const Peers peers = StartPeers();
    TestHttpsServer& rogue = *peers.rogue;
    TestHttpsServer& otherHost = *peers.otherHost;

    struct Case
    {
        std::string name;
        std::filesystem::path trustedCa; // empty: only the system's
        std::string url;
        bool accepted;
    };
    // In the last case the client trusts the very CA that signed the certificate, so only the host
    // name is left as a reason to refuse it.
    const Case cases[] = {
        {"trusted CA, address by IP", s_trusted->CaFile(), m_server->Url("/"), true},
        {"trusted CA, address by name", s_trusted->CaFile(), m_server->BaseUrl(true) + "/", true},
        {"no extra CA", "", m_server->Url("/"), false},
        {"server of an untrusted CA", s_trusted->CaFile(), rogue.Url("/"), false},
        {"certificate for another host", s_wrongHost->CaFile(), otherHost.Url("/"), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new client for each case, so that no connection or trust setting of an earlier case
        // can decide this one.
        HttpClient client;
        // This holds for the empty path too: it is accepted as a setting, not refused as a missing
        // file.
        ASSERT_TRUE(client.SetExtraCaFile(c.trustedCa));
        std::optional<HttpResponse> result;
        HttpRequest request;
        request.url = c.url;
        client.Send(request, [&](const HttpResponse& response) { result = response; });
        ASSERT_TRUE(client.WaitAll(WAIT_LIMIT));
        ASSERT_TRUE(result.has_value());
        if (c.accepted)
        {
            EXPECT_FALSE(result->noResponse) << result->error;
            EXPECT_EQ(result->body, "hello");
        }
        else
        {
            EXPECT_TRUE(result->noResponse);
            EXPECT_TRUE(ContainsIgnoreCase(result->error, "certificate")) << result->error;
            EXPECT_EQ(result->statusCode, 0);
        }
    }
    // The refusal comes during the TLS handshake, before the request is sent, so these servers
    // never saw a path or header.
    EXPECT_EQ(rogue.RequestCount(), 0u);
    EXPECT_EQ(otherHost.RequestCount(), 0u);
}

// One client, so every connection verifies against the one trust store it built: new
// connections (each request closes its own) keep refusing an unknown CA and a certificate for
// another host between accepted ones, and a change of the extra CA file holds at once, also
// for a server whose connection was kept alive or is still busy.
TEST_F(HttpClientTest, TheSharedTrustStoreChecksEveryNewConnection)
{
    const Peers peers = StartPeers();
    TestHttpsServer& rogue = *peers.rogue;
    TestHttpsServer& otherHost = *peers.otherHost;
    // Trusts the test CA and the CA of the other host's certificate.
    const std::filesystem::path both = s_trusted->Folder() / "two-cas.pem";
    {
        // The block closes the stream, and so writes out the file, before the client reads it
        // below.
        std::ofstream out(both, std::ios::binary);
        for (const std::filesystem::path& file : {s_trusted->CaFile(), s_wrongHost->CaFile()})
        {
            std::ifstream in(file, std::ios::binary);
            // PEM certificates can simply follow one another in a file, so copying both files in
            // turn gives one that holds both authorities.
            out << in.rdbuf();
        }
    }
    ASSERT_TRUE(m_client->SetExtraCaFile(both));

    // With closeAfter the connection ends after the reply, so the next request to that server has
    // to connect and be checked anew. Without it the connection stays open and could be reused.
    const auto send = [&](const std::string& url, bool closeAfter)
    {
        HttpRequest request;
        request.url = url;
        if (closeAfter)
        {
            request.headers.emplace_back("Connection", "close");
        }
        return SendAndWait(request);
    };
    const auto expectRefused = [](const HttpResponse& response)
    {
        EXPECT_TRUE(response.noResponse);
        EXPECT_TRUE(ContainsIgnoreCase(response.error, "certificate")) << response.error;
    };
    // Going from accepted to refused and back shows that a success does not loosen the next check
    // and a refusal does not spoil the store.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const HttpResponse accepted = send(m_server->Url("/"), true);
        EXPECT_FALSE(accepted.noResponse) << accepted.error;
        EXPECT_EQ(accepted.body, "hello");
        expectRefused(send(rogue.Url("/"), true));
        // The CA of this server is in the file, so it is the host name that fails here, unlike the
        // line above.
        expectRefused(send(otherHost.Url("/"), true));
    }
    // One accepted request in each of the three rounds.
    EXPECT_EQ(m_server->RequestCount(), 3u);
    EXPECT_EQ(rogue.RequestCount(), 0u);
    EXPECT_EQ(otherHost.RequestCount(), 0u);

    // A connection kept alive under the old trust is not used once the trust changed.
    EXPECT_FALSE(send(m_server->Url("/"), false).noResponse);
    ASSERT_TRUE(m_client->SetExtraCaFile(s_untrusted->CaFile()));
    expectRefused(send(m_server->Url("/"), false));
    // The new file replaces the old one instead of adding to it: the fixture's server is now
    // refused, and the one refused before is answered.
    EXPECT_EQ(send(rogue.Url("/"), false).body, "hello");

    // Changed while a request is still on its way: that one ends as it began, the next opens
    // a connection of its own under the new trust.
    m_server->SetHandler("GET", "/held", [](const RecordedRequest&)
                         {
                             // Keeps the request open long enough for the trust to change while it
                             // is under way.
                             std::this_thread::sleep_for(200ms);
                             return TestReply::Text(200, "held");
                         });
    ASSERT_TRUE(m_client->SetExtraCaFile(s_trusted->CaFile()));
    std::optional<HttpResponse> held;
    m_client->Send(Get("/held"), [&](const HttpResponse& response) { held = response; });
    // Waits until the server has the request, so its handshake is already done under the old
    // trust. The client is polled meanwhile, as its transfers move on only then.
    ASSERT_TRUE(m_client->PollUntil([&] { return m_server->LastRequest() && m_server->LastRequest()->path == "/held"; },
                                    WAIT_LIMIT));
    ASSERT_TRUE(m_client->SetExtraCaFile(s_untrusted->CaFile()));
    std::optional<HttpResponse> during;
    // The connection of "/held" is still busy, so this request needs another one, whose handshake
    // meets the new trust.
    m_client->Send(Get("/"), [&](const HttpResponse& response) { during = response; });
    ASSERT_TRUE(m_client->WaitAll(WAIT_LIMIT));
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->body, "held");
    ASSERT_TRUE(during.has_value());
    expectRefused(*during);
    // By now the connection of "/held" has become idle, and it must not be picked up either.
    expectRefused(send(m_server->Url("/"), false));
}

TEST_F(HttpClientTest, ExtraCaFileMustHoldCertificates)
{
    const std::filesystem::path notPem = s_trusted->Folder() / "not-a-certificate.txt";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the client looks at it.
    std::ofstream(notPem) << "just text\n";
    EXPECT_FALSE(m_client->SetExtraCaFile(s_trusted->Folder() / "missing.pem"));
    EXPECT_FALSE(m_client->SetExtraCaFile(notPem));
    // The key file is valid PEM but holds a private key and no certificate, so being PEM is not
    // enough.
    EXPECT_FALSE(m_client->SetExtraCaFile(s_trusted->ServerKeyFile()));
    // The earlier setting stays in force.
    EXPECT_EQ(m_client->ExtraCaFile(), s_trusted->CaFile());
    m_server->SetDefaultHandler([](const RecordedRequest&) { return TestReply::Text(200, "still trusted"); });
    EXPECT_EQ(SendAndWait(Get("/")).body, "still trusted");
}

TEST_F(HttpClientTest, RequestsThatCannotStartAreReportedLater)
{
    struct Case
    {
        std::string name;
        std::string method;
        std::string url;
        Platform::HttpHeaders headers;
        std::string errorPart;
    };
    // Had it been passed on, the value with the line break would have put a header of its own,
    // X-Injected, into the request, and the space in "GE T" would have split the request line at
    // the wrong place.
    const Case cases[] = {
        {"no address", "GET", "", {}, "no address"},
        {"local file address", "GET", "file:///etc/hostname", {}, "file"},
        {"method with a space", "GE T", m_server->Url("/"), {}, "method"},
        {"line break in a header value", "GET", m_server->Url("/"), {{"X-Test", "a\r\nX-Injected: 1"}}, "header"},
        {"colon in a header name", "GET", m_server->Url("/"), {{"X-Te:st", "a"}}, "header"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.method = c.method;
        request.url = c.url;
        request.headers = c.headers;
        std::optional<HttpResponse> result;
        int calls = 0;
        // A request that cannot start still gets an id and reports through its callback, so a
        // caller has one way of handling errors and knows the id before the callback can run.
        const uint64_t id = m_client->Send(request, [&](const HttpResponse& response)
                                           {
                                               result = response;
                                               ++calls;
                                           });
        EXPECT_NE(id, 0u);
        EXPECT_EQ(calls, 0) << "the callback must not run inside Send";
        EXPECT_EQ(m_client->PendingCount(), 1u);
        ASSERT_TRUE(m_client->WaitAll(WAIT_LIMIT));
        // Asserted, not just expected, because result is dereferenced below and is set only by the
        // callback.
        ASSERT_EQ(calls, 1);
        EXPECT_TRUE(result->noResponse);
        EXPECT_TRUE(ContainsIgnoreCase(result->error, c.errorPart)) << result->error;
    }
    // The client turned all of them down itself; none reached the server.
    EXPECT_EQ(m_server->RequestCount(), 0u);
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBack)
{
    // Atomic because the handler sets it on a thread of the server while the test reads it.
    std::atomic<bool> heldAnswered{false};
    m_server->SetHandler("GET", "/held", [&](const RecordedRequest&)
                         {
                             std::this_thread::sleep_for(150ms);
                             heldAnswered = true;
                             return TestReply::Text(200, "late");
                         });
    m_server->SetDefaultHandler([](const RecordedRequest&) { return TestReply::Text(200, "quick"); });
    int cancelledCalls = 0;
    auto mustNotRun = [&](const HttpResponse&) { ++cancelledCalls; };

    // Cancelled before it was ever polled.
    const uint64_t early = m_client->Send(Get("/early"), mustNotRun);
    EXPECT_TRUE(m_client->Cancel(early));
    // Cancel returns true only for a request that is still pending, so the second call finds
    // nothing.
    EXPECT_FALSE(m_client->Cancel(early));

    // Cancelled while the server works on it; the reply is produced afterwards.
    const uint64_t held = m_client->Send(Get("/held"), mustNotRun);
    // "/early" was cancelled unsent, so the first request the server counts is "/held".
    ASSERT_TRUE(m_client->PollUntil([&] { return m_server->RequestCount() >= 1; }, WAIT_LIMIT));
    EXPECT_TRUE(m_client->Cancel(held));
    // Cancelling takes the request off the client at once, without waiting for the server to
    // finish with it.
    EXPECT_EQ(m_client->PendingCount(), 0u);
    // Goes on polling until the server has produced the late reply, so a callback that wrongly
    // survived gets its chance to run.
    ASSERT_TRUE(m_client->PollUntil([&] { return heldAnswered.load(); }, WAIT_LIMIT));

    // Two requests whose callbacks each cancel the other: whichever ends first runs, the other
    // never does, also when both ended in the same poll.
    int pairCalls = 0;
    bool cancelledOther = false;
    // Declared ahead of both callbacks, since each needs the id of the other request. Both ids are
    // set before either callback can run, because Send never calls back itself.
    uint64_t first = 0;
    uint64_t second = 0;
    first = m_client->Send(Get("/a"), [&](const HttpResponse&)
                           {
                               ++pairCalls;
                               cancelledOther = m_client->Cancel(second);
                           });
    second = m_client->Send(Get("/b"), [&](const HttpResponse&)
                            {
                                ++pairCalls;
                                cancelledOther = m_client->Cancel(first);
                            });
    ASSERT_TRUE(m_client->WaitAll(WAIT_LIMIT));
    EXPECT_EQ(pairCalls, 1);
    // The other request still counted as pending when it was cancelled, even if its reply had
    // already come in.
    EXPECT_TRUE(cancelledOther);

    // A later request on the same client still works, and nothing cancelled came back.
    EXPECT_EQ(SendAndWait(Get("/after")).body, "quick");
    EXPECT_EQ(cancelledCalls, 0);
    // An id the client never handed out is not an error, there is just nothing to cancel.
    EXPECT_FALSE(m_client->Cancel(987654321));
}

TEST_F(HttpClientTest, ThrowingCallbacksAreLoggedAndTheLoopGoesOn)
{
    // Each reply carries its own path, so the bodies below show which request was answered.
    m_server->SetDefaultHandler([](const RecordedRequest& request) { return TestReply::Text(200, request.path); });
    std::vector<std::string> errors;
    // The listener writes to the local list of errors, so it has to be removed before that list
    // goes away.
    const uint64_t listener = Platform::Log::AddListener(
        [&](Platform::LogLevel level, const std::string& text)
        {
            if (level == Platform::LogLevel::Error)
            {
                errors.push_back(text);
            }
        });

    std::optional<HttpResponse> followUp;
    m_client->Send(Get("/first"), [&](const HttpResponse&)
                   {
                       // A callback may start another request before it fails.
                       m_client->Send(Get("/follow-up"), [&](const HttpResponse& response) { followUp = response; });
                       throw std::runtime_error("boom in a callback");
                   });
    // An int is no std::exception, so it has no message to log and needs a handler of its own in
    // the client.
    m_client->Send(Get("/second"), [](const HttpResponse&) { throw 42; });
    // This also waits for the follow-up request, which is not sent until the first callback runs.
    // The result is kept and asserted after the listener is removed, because a failing ASSERT
    // leaves the test at once.
    const bool allDone = m_client->WaitAll(WAIT_LIMIT);
    Platform::Log::RemoveListener(listener);

    ASSERT_TRUE(allDone);
    ASSERT_TRUE(followUp.has_value());
    EXPECT_EQ(followUp->body, "/follow-up");
    EXPECT_EQ(SendAndWait(Get("/later")).body, "/later");
    // One entry for each throwing callback. They are searched instead of compared by position, as
    // either of the two replies may come in first.
    ASSERT_EQ(errors.size(), 2u);
    const bool sawStd = std::any_of(errors.begin(), errors.end(), [](const std::string& e)
                                    { return e.find("boom in a callback") != std::string::npos; });
    const bool sawUnknown = std::any_of(errors.begin(), errors.end(), [](const std::string& e)
                                        { return e.find("unknown exception") != std::string::npos; });
    EXPECT_TRUE(sawStd);
    EXPECT_TRUE(sawUnknown);
}

} // namespace

// A kept-alive connection the server closed while it sat idle is not taken as a failure of the
// next request: that one goes again, once, on a connection of its own.
TEST_F(HttpClientTest, AConnectionTheServerClosedWhileIdleIsReplacedNotReported)
{
    m_server->SetDefaultHandler([](const RecordedRequest&) { return TestReply::Text(200, "hello"); });
    for (const char* method : {"GET", "POST"})
    {
        SCOPED_TRACE(method);
        HttpRequest request = Get("/");
        request.method = method;
        request.body = std::string(method) == "POST" ? "payload" : "";
        const size_t before = m_server->RequestCount();
        EXPECT_EQ(SendAndWait(request).body, "hello");
        // The test server closes a connection idle for a second.
        std::this_thread::sleep_for(1500ms);
        const HttpResponse again = SendAndWait(request);
        EXPECT_FALSE(again.noResponse) << again.error;
        EXPECT_EQ(again.body, "hello");
        // Two sends, two requests counted: what was tried on the dead connection never became a
        // request at the server.
        EXPECT_EQ(m_server->RequestCount(), before + 2);
    }
}

namespace
{

// A TLS server that answers the first request of every connection and closes the connection,
// unread, the moment the next request arrives on it (a reset): a kept-alive connection the
// server gives up on just as the client reuses it. Told to close every connection, it resets
// each one as its first request arrives, answering nothing.
class ClosingServer
{
public:
    // Throws when the certificate, the key or the socket cannot be used, so a test does not go on
    // with a server that is not listening.
    explicit ClosingServer(const TestCertificates& certificates)
    {
        m_context = SSL_CTX_new(TLS_server_method());
        if (m_context == nullptr ||
            SSL_CTX_use_certificate_chain_file(m_context, certificates.ServerCertificateFile().c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_context, certificates.ServerKeyFile().c_str(), SSL_FILETYPE_PEM) != 1)
        {
            throw std::runtime_error("closing server: the certificate or key cannot be used");
        }
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so bind picks a free one, and getsockname below writes the chosen port
        // back into this structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            throw std::runtime_error("closing server: cannot listen on 127.0.0.1");
        }
        m_port = ntohs(address.sin_port);
        // Started last, because the thread uses the listener and hands out connections that need
        // the TLS context.
        m_acceptor = std::thread([this] { Accept(); });
    }

    ~ClosingServer()
    {
        // The flag ends the waiting loops within about 20 ms. The acceptor is joined first, since
        // it adds to the list of connection threads, and the TLS context is freed only after the
        // last of those threads has ended.
        m_stopping = true;
        m_acceptor.join();
        for (std::thread& connection : m_connections)
        {
            connection.join();
        }
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }

    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_port) + path; }
    // Read by each connection once, right after its handshake, so a connection that has already
    // been answered keeps to the usual course.
    void CloseEveryConnection(bool close) { m_closeEvery = close; }
    int Connections() const { return m_connectionCount; }
    int Answered() const { return m_answered; }

private:
    // Waits until the socket has something to read; false when the server stops first.
    bool WaitReadable(int socket) const
    {
        while (!m_stopping)
        {
            pollfd entry{socket, POLLIN, 0};
            // Waits in slices of 20 ms so that a stop is noticed soon. Anything but a time-out
            // counts as readable, also an error or a peer that hung up.
            if (::poll(&entry, 1, 20) != 0)
            {
                return true;
            }
        }
        return false;
    }

    void Accept()
    {
        while (WaitReadable(m_listener))
        {
            const int socket = ::accept(m_listener, nullptr, nullptr);
            if (socket >= 0)
            {
                // Counted before the connection is served, so a client that has its reply or its
                // reset finds the connection already in the count.
                ++m_connectionCount;
                // Each connection gets its own thread, because one may sit idle, waiting for its
                // second request, while the client opens another.
                m_connections.emplace_back([this, socket] { Serve(socket); });
            }
        }
    }

    // Reads one request with its body; false when the connection ends first.
    static bool ReadRequest(SSL* ssl)
    {
        std::string data;
        // npos means that the end of the headers has not been seen yet, so the full length of the
        // request is still unknown.
        size_t total = std::string::npos;
        std::vector<char> buffer(64 * 1024);
        while (total == std::string::npos || data.size() < total)
        {
            const int read = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()));
            if (read <= 0)
            {
                return false;
            }
            data.append(buffer.data(), static_cast<size_t>(read));
            // Searches everything received so far, not just the last piece, so a header end split
            // over two reads is found too.
            const size_t end = data.find("\r\n\r\n");
            if (total == std::string::npos && end != std::string::npos)
            {
                // "Content-Length: " has 16 characters, so the number starts at field + 16. With
                // the headers ending at 100 and a length of 5, total is 100 + 4 + 5 = 109. A match
                // must lie before the header end, or it is text of the body; if the field is
                // missing, npos fails that test too and the body counts as empty.
                const size_t field = data.find("Content-Length: ");
                total = end + 4 + (field < end ? std::stoul(data.substr(field + 16)) : 0);
            }
        }
        return true;
    }

    void Serve(int socket)
    {
        // A peer that falls silent during the handshake or in the middle of a request ends this
        // thread after five seconds instead of holding up the destructor's join.
        timeval limit{5, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        SSL* ssl = SSL_new(m_context);
        SSL_set_fd(ssl, socket);
        // The order of the conditions sets the course: told to close every connection, it skips
        // reading and answering and waits for the first request. Otherwise it serves one request
        // and waits for the second. A failed handshake, read or answer goes straight to closing.
        if (SSL_accept(ssl) == 1 && (m_closeEvery || (ReadRequest(ssl) && Answer(ssl))))
        {
            WaitReadable(socket);
        }
        // Closed with the request unread: the peer gets a reset.
        linger reset{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        // There is no SSL_shutdown before this, so the client is not told of an orderly end.
        // SSL_free leaves the socket given to SSL_set_fd open, so it is closed separately below.
        SSL_free(ssl);
        ::close(socket);
    }

    bool Answer(SSL* ssl)
    {
        // Counted first: the client may have its reply before SSL_write returns here.
        ++m_answered;
        // "answered" is 8 bytes long, as the header says. There is no Connection header, and
        // HTTP/1.1 keeps connections open by default, so the client holds on to this one for its
        // next request.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nanswered";
        return SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) == static_cast<int>(reply.size());
    }

    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    int m_port = 0;
    // The flags are set by the test's thread and read by the server's threads, and the counters go
    // the other way, so all four are atomic.
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_closeEvery{false};
    std::atomic<int> m_connectionCount{0};
    std::atomic<int> m_answered{0};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // the acceptor's only
};

// Lines of the client's log that tell of a request sent again on a new connection.
class ResendLog
{
public:
    // The listener holds on to this object, so it has to be removed in the destructor. m_count is
    // declared first and is therefore set before the listener can run.
    ResendLog()
        : m_listener(Platform::Log::AddListener([this](Platform::LogLevel, const std::string& line) {
              // Has to match the wording of the client's log line, or the count stays at 0
              // whatever happens.
              if (line.find("sent again on a new connection") != std::string::npos)
              {
                  ++m_count;
              }
          }))
    {
    }
    ~ResendLog() { Platform::Log::RemoveListener(m_listener); }
    int Count() const { return m_count; }

private:
    int m_count = 0;
    uint64_t m_listener;
};

} // namespace

// Every request after the first meets a kept-alive connection the server closes as the request
// arrives, and still gets its reply, from a new connection, answered once. A request whose body
// goes out in many writes often breaks while being sent, which the transfer engine does not
// send again itself.
TEST_F(HttpClientTest, AKeptAliveConnectionClosedAsTheRequestArrivesIsReplacedOnce)
{
    ClosingServer server(*s_trusted);
    const std::string bigBody(4 * 1024 * 1024, 'b');
    for (const char* method : {"GET", "PUT", "DELETE"})
    {
        SCOPED_TRACE(method);
        // Repeated because the point at which the reset strikes varies from run to run. The new
        // connection that saves one round is the kept-alive one that breaks in the next, also
        // across methods.
        for (int round = 0; round < 8; ++round)
        {
            SCOPED_TRACE(round);
            HttpRequest request;
            request.method = method;
            request.url = server.Url("/thing");
            request.body = std::string(method) == "PUT" ? bigBody : "";
            const int answered = server.Answered();
            const HttpResponse response = SendAndWait(request);
            EXPECT_FALSE(response.noResponse) << response.error;
            EXPECT_EQ(response.statusCode, 200);
            EXPECT_EQ(response.body, "answered");
            // One more answer than before: the attempt that was reset went unread, and its
            // replacement was answered a single time.
            EXPECT_EQ(server.Answered(), answered + 1);
        }
    }
}

// A POST whose body had begun to leave may have been acted on: when its connection breaks, it
// is reported, never sent again by the client (the engine sends one again itself only when the
// reused connection broke before the server could read any of it).
TEST_F(HttpClientTest, APostThatHadLeftIsNeverSentAgain)
{
    ClosingServer server(*s_trusted);
    // Listening from before the first request, so that no resend can go unnoticed.
    ResendLog resends;
    HttpRequest request;
    request.method = "POST";
    request.url = server.Url("/thing");
    request.body = std::string(4 * 1024 * 1024, 'p');
    EXPECT_FALSE(SendAndWait(request).noResponse); // on a new connection, kept alive
    // Each round has to start with a kept-alive connection to break. A round that got a reply
    // leaves one behind, and one that failed sends an extra request to make one.
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        const int connections = server.Connections();
        const HttpResponse response = SendAndWait(request);
        // Both outcomes are allowed, as it depends on timing whether any of the body had left when
        // the connection broke.
        if (response.noResponse)
        {
            EXPECT_FALSE(response.error.empty());
            // An unchanged count shows that the failure was reported without another connection
            // being tried.
            EXPECT_EQ(server.Connections(), connections);
            // The next round starts on a connection of its own again.
            EXPECT_FALSE(SendAndWait(request).noResponse);
        }
        else
        {
            // A reply here means that the engine repeated the request itself; the check after the
            // loop rules out the client.
            EXPECT_EQ(response.body, "answered");
        }
    }
    EXPECT_EQ(resends.Count(), 0);
}

// A server that closes every connection fails a request with the usual error, once: on a new
// connection at once, and on a reused one after the one new connection it is retried on.
TEST_F(HttpClientTest, AServerClosingEveryConnectionFailsTheRequestOnce)
{
    ClosingServer server(*s_trusted);
    HttpRequest request;
    request.url = server.Url("/thing");
    EXPECT_FALSE(SendAndWait(request).noResponse); // a kept-alive connection to reuse
    // The kept-alive connection has passed the point where this flag is read and is already
    // waiting, so it resets on the next request either way.
    server.CloseEveryConnection(true);
    // The first turn uses up the kept-alive connection, so the second has none to reuse and starts
    // on a new one.
    for (const char* connection : {"reused", "new"})
    {
        SCOPED_TRACE(connection);
        const int connections = server.Connections();
        const HttpResponse response = SendAndWait(request);
        EXPECT_TRUE(response.noResponse);
        EXPECT_EQ(response.failure, Platform::HttpFailure::Transport);
        EXPECT_TRUE(ContainsIgnoreCase(response.error, "reset")) << response.error;
        // One new connection in both turns, for different reasons: the reused one is replaced once
        // and its replacement fails too, while a request that began on a new connection is not
        // tried again.
        EXPECT_EQ(server.Connections(), connections + 1);
    }
    // Only the request sent before the switch was ever answered.
    EXPECT_EQ(server.Answered(), 1);
}
