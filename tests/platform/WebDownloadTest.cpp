/*
 * Runs WebDownload against an in-process HTTPS test server and checks what its caller can observe:
 * progress, data, status, error text and how a transfer ends. A test first gives the server its
 * scripted reply, then creates the download, then polls the shared HttpClient until the download
 * is done or a time limit passes. The certificates are made once for the suite, while server and
 * client are new for each test. The client must be given the certificate authority before a
 * download starts, and must outlive the downloads that were handed a reference to it.
 */
#include "platform/WebDownload.h"
#include "support/TestCertificates.h"
#include "support/SizeCapCases.h"
#include "support/TestHttpsServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Platform::HttpClient;
using Platform::WebDownload;
using Platform::WebDownloadOptions;
using TestSupport::RecordedRequest;
using TestSupport::TestCertificates;
using TestSupport::TestHttpsServer;
using TestSupport::TestReply;

namespace
{

// Upper bound for a wait on the client, not an expected duration. Scripted replies and time-outs
// that must finish have to fit well inside it.
constexpr auto WAIT_LIMIT = 5s;

// Gives the same bytes for the same size, so a test can compare a received body with the one it
// scripted.
std::string FileBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes)
    {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined. The first step turns 12345
        // into 87628868.
        state = state * 1664525u + 1013904223u;
        // Keeps the top eight bits of the state: 87628868 >> 24 gives 5 as the first byte.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

class WebDownloadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_certificates = std::make_unique<TestCertificates>("Zorblit Download CA"); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    // A failed assertion here makes googletest skip the test body, so no test runs with a client
    // that lacks the extra authority.
    void SetUp() override
    {
        m_server = std::make_unique<TestHttpsServer>(*s_certificates);
        m_server->Start();
        m_client = std::make_unique<HttpClient>();
        ASSERT_TRUE(m_client->SetExtraCaFile(s_certificates->CaFile()));
    }

    void TearDown() override
    {
        // Downloads local to a test body are already gone by now. The client goes next, and the
        // server last, so the client never outlives the server it talks to.
        m_client.reset();
        m_server.reset();
    }

    bool PollUntilDone(const WebDownload& download)
    {
        return m_client->PollUntil([&] { return download.IsDone(); }, WAIT_LIMIT);
    }

    static std::unique_ptr<TestCertificates> s_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<HttpClient> m_client;
};

// Null until SetUpTestSuite fills it, which googletest does before the first test of the suite.
std::unique_ptr<TestCertificates> WebDownloadTest::s_certificates;

TEST_F(WebDownloadTest, ReportsProgressUntilDone)
{
    const std::string file = FileBytes(64 * 1024);
    struct Case
    {
        std::string name;
        bool announceLength;
    };
    const Case cases[] = {{"with a length", true}, {"chunked, no length", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestReply reply = TestReply::Text(200, file, "video/mp4");
        // 64 KiB in 8 KiB pieces makes 8 pieces, 25 ms apart, so the body takes roughly 200 ms and
        // polling has time to see values between 0 and 1.
        reply.chunkSize = 8 * 1024;
        reply.chunkInterval = 25ms;
        reply.announceLength = c.announceLength;
        m_server->EnqueueReply("GET", "/video.mp4", reply);

        WebDownload download(m_server->Url("/video.mp4"), {}, *m_client);
        EXPECT_FALSE(download.IsDone());
        EXPECT_EQ(download.Progress(), 0.0f);
        std::vector<float> samples;
        std::vector<int64_t> lengths;
        ASSERT_TRUE(m_client->PollUntil(
            [&]
            {
                // Sampled before IsDone is asked, so the last entry belongs to the same call that
                // ends the wait.
                samples.push_back(download.Progress());
                lengths.push_back(download.ExpectedLength());
                return download.IsDone();
            },
            WAIT_LIMIT));

        EXPECT_FALSE(download.HasError()) << download.Error();
        EXPECT_EQ(download.StatusCode(), 200);
        EXPECT_EQ(download.BytesReceived(), file.size());
        // Compared inside EXPECT_TRUE, so a mismatch does not print two 64 KiB strings.
        EXPECT_TRUE(download.Data() == file);
        EXPECT_EQ(download.Progress(), 1.0f);
        EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));
        const bool sawPartial = std::any_of(samples.begin(), samples.end(), [](float p) { return p > 0.0f && p < 1.0f; });
        if (c.announceLength)
        {
            EXPECT_TRUE(sawPartial) << "progress should move while the body arrives";
            EXPECT_EQ(download.ExpectedLength(), static_cast<int64_t>(file.size()));
        }
        else
        {
            EXPECT_FALSE(sawPartial) << "without a length progress stays 0 until done";
            EXPECT_EQ(download.ExpectedLength(), -1);
            EXPECT_TRUE(std::all_of(lengths.begin(), lengths.end(), [](int64_t l) { return l == -1; }));
        }
    }
}

TEST_F(WebDownloadTest, SendsHeadersAndFollowsNoRedirect)
{
    m_server->EnqueueReply("GET", "/cdn/picture.png", TestReply::Text(200, "\x89PNG\r\n", "image/png"));
    WebDownloadOptions options;
    options.headers = {{"X-Client", "zorblit"}};
    WebDownload direct(m_server->Url("/cdn/picture.png"), options, *m_client);
    ASSERT_TRUE(PollUntilDone(direct));
    EXPECT_FALSE(direct.HasError()) << direct.Error();
    EXPECT_EQ(direct.Data(), "\x89PNG\r\n");
    const auto recorded = m_server->LastRequest();
    ASSERT_TRUE(recorded.has_value());
    // Sent as X-Client and looked up in lower case, since HTTP header names ignore case.
    EXPECT_EQ(recorded->Header("x-client"), "zorblit");

    // A redirect is an error of its status; the address it names is never asked.
    m_server->ClearRequests();
    TestReply moved = TestReply::Text(301, "");
    moved.headers = {{"Location", "/cdn/picture.png"}};
    m_server->EnqueueReply("GET", "/picture.png", moved);
    WebDownload redirected(m_server->Url("/picture.png"), {}, *m_client);
    ASSERT_TRUE(PollUntilDone(redirected));
    EXPECT_TRUE(redirected.HasError());
    EXPECT_EQ(redirected.Error(), "HTTP 301 Moved Permanently");
    EXPECT_EQ(redirected.StatusCode(), 301);
    EXPECT_TRUE(redirected.Data().empty());
    // Counts from ClearRequests on, so following the redirect would make it 2.
    EXPECT_EQ(m_server->RequestCount(), 1u);
}

TEST_F(WebDownloadTest, FailuresEndWithAnErrorText)
{
    m_server->EnqueueReply("GET", "/missing.png", TestReply::Text(404, "no such file"));
    m_server->EnqueueReply("GET", "/broken.png", TestReply::Text(500, ""));
    TestReply custom = TestReply::Text(403, "members only");
    // Differs from the standard phrase for 403, Forbidden, so the expected text proves that the
    // error carries the server's own reason.
    custom.reason = "Members Only";
    m_server->EnqueueReply("GET", "/private.png", custom);
    m_server->EnqueueReply("GET", "/dropped.png", TestReply::Drop());

    struct Case
    {
        std::string path;
        // 0 stands for a connection that ended without any HTTP status.
        int status;
        std::string error; // empty: any text
    };
    const Case cases[] = {
        {"/missing.png", 404, "HTTP 404 Not Found"},
        {"/broken.png", 500, "HTTP 500 Internal Server Error"},
        {"/private.png", 403, "HTTP 403 Members Only"},
        {"/dropped.png", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        WebDownload download(m_server->Url(c.path), {}, *m_client);
        ASSERT_TRUE(PollUntilDone(download));
        EXPECT_TRUE(download.HasError());
        EXPECT_EQ(download.StatusCode(), c.status);
        if (!c.error.empty())
        {
            EXPECT_EQ(download.Error(), c.error);
        }
        // The 404 and 403 replies do have bodies, yet a failed download must not offer them as
        // data.
        EXPECT_TRUE(download.Data().empty());
        EXPECT_LT(download.Progress(), 1.0f);
    }
}

TEST_F(WebDownloadTest, AbortStopsTheTransfer)
{
    TestReply slow = TestReply::Text(200, FileBytes(40 * 4096));
    slow.chunkSize = 4096;
    // 40 pieces at 50 ms take about 2 s, which leaves time to abort while bytes still arrive.
    slow.chunkInterval = 50ms;
    m_server->SetHandler("GET", "/slow.bin", [slow](const RecordedRequest&) { return slow; });

    // Aborted while bytes are arriving.
    WebDownload running(m_server->Url("/slow.bin"), {}, *m_client);
    ASSERT_TRUE(m_client->PollUntil([&] { return running.BytesReceived() > 0; }, WAIT_LIMIT));
    running.Abort();
    // Checked with no poll in between: Abort itself must finish the download.
    EXPECT_TRUE(running.IsDone());
    EXPECT_EQ(running.Error(), "aborted");
    EXPECT_TRUE(running.Data().empty());
    EXPECT_EQ(m_client->PendingCount(), 0u);
    const uint64_t received = running.BytesReceived();
    // One more poll must neither add late bytes nor replace the error.
    m_client->Poll();
    EXPECT_EQ(running.BytesReceived(), received);
    EXPECT_EQ(running.Error(), "aborted");

    // Aborted before it was ever polled, and dropped while running.
    WebDownload early(m_server->Url("/slow.bin"), {}, *m_client);
    early.Abort();
    EXPECT_TRUE(early.IsDone());
    EXPECT_EQ(early.Error(), "aborted");
    // Held by pointer so that the test picks the moment of destruction, after one poll.
    auto dropped = std::make_unique<WebDownload>(m_server->Url("/slow.bin"), WebDownloadOptions{}, *m_client);
    m_client->Poll();
    dropped.reset();
    EXPECT_EQ(m_client->PendingCount(), 0u);
}

TEST_F(WebDownloadTest, ATransferBelowTheSpeedFloorTimesOutAndACancelClosesItAtOnce)
{
    // Two bytes every 100 ms: the whole file would take minutes.
    TestReply drip = TestReply::Text(200, FileBytes(8 * 1024), "image/png");
    // 2 bytes per 100 ms is 20 bytes a second, far under the floor of 1000. The 8192 bytes need
    // 4096 pieces, about 410 s.
    drip.chunkSize = 2;
    drip.chunkInterval = 100ms;
    m_server->SetHandler("GET", "/drip.png", [drip](const RecordedRequest&) { return drip; });

    // Below 1000 bytes a second for a second: a time-out, though no total limit is set.
    WebDownloadOptions slowFloor;
    slowFloor.minimumBytesPerSecond = 1000;
    // Must stay well below WAIT_LIMIT, or the wait would give up before the time-out comes.
    slowFloor.lowSpeedTime = 1s;
    WebDownload slow(m_server->Url("/drip.png"), slowFloor, *m_client);
    ASSERT_TRUE(PollUntilDone(slow));
    EXPECT_TRUE(slow.HasError());
    EXPECT_EQ(slow.Failure(), Platform::HttpFailure::TimedOut);
    EXPECT_NE(slow.Error().find("timed out"), std::string::npos) << slow.Error();
    EXPECT_TRUE(slow.Data().empty());
    // The server sees the timed-out connection go at its next piece or the one after.
    const auto waitForAbandoned = [&](size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (m_server->AbandonedReplies() < count && std::chrono::steady_clock::now() < deadline)
        {
            // Sleeps without polling the client, so closing the connection cannot depend on a
            // later poll.
            std::this_thread::sleep_for(10ms);
        }
        // Returns the count even when the deadline passed, so a failed check shows the number
        // reached.
        return m_server->AbandonedReplies();
    };
    EXPECT_EQ(waitForAbandoned(1), 1u);

    // Aborted, and dropped by its owner while running: the server sees each connection go at
    // once, long before the body would have ended.
    for (bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "aborted");
        // The count keeps growing through the test: it is 1 after the time-out, so the two passes
        // expect 2 and then 3.
        const size_t abandonedBefore = m_server->AbandonedReplies();
        auto download = std::make_unique<WebDownload>(m_server->Url("/drip.png"), WebDownloadOptions{}, *m_client);
        // Waits for the first bytes, so the server is in the middle of its body when the
        // connection closes.
        ASSERT_TRUE(m_client->PollUntil([&] { return download->BytesReceived() > 0; }, WAIT_LIMIT));
        if (destroy)
        {
            // Leaves the pointer null, which is why Failure is read only in the other branch.
            download.reset();
        }
        else
        {
            download->Abort();
            EXPECT_EQ(download->Failure(), Platform::HttpFailure::Stopped);
        }
        EXPECT_EQ(m_client->PendingCount(), 0u);
        EXPECT_EQ(waitForAbandoned(abandonedBefore + 1), abandonedBefore + 1);
    }
}

TEST_F(WebDownloadTest, ByteCapAbortsLargerFiles)
{
    for (const TestSupport::SizeCapCase& c : TestSupport::SizeCapCases())
    {
        SCOPED_TRACE(c.name);
        m_server->EnqueueReply("GET", "/asset.bundle", c.Reply("application/octet-stream"));

        WebDownloadOptions options;
        options.maxBytes = TestSupport::SizeCapCase::CAP;
        WebDownload download(m_server->Url("/asset.bundle"), options, *m_client);
        ASSERT_TRUE(PollUntilDone(download));
        // Holds for accepted and refused files alike. The literal 4096 here and in the error check
        // below has to match CAP.
        EXPECT_LE(download.BytesReceived(), 4096u);
        if (c.accepted)
        {
            EXPECT_FALSE(download.HasError()) << download.Error();
            EXPECT_EQ(download.Data().size(), c.size);
        }
        else
        {
            EXPECT_TRUE(download.HasError());
            EXPECT_NE(download.Error().find("4096"), std::string::npos) << download.Error();
            EXPECT_TRUE(download.Data().empty());
        }
        // Without an announced length the excess shows only as bytes arrive, so zero received
        // bytes can be demanded only when the length was announced.
        if (c.announceLength && !c.accepted)
        {
            EXPECT_EQ(download.BytesReceived(), 0u) << "an announced length over the cap stops before the body";
        }
    }
}

} // namespace
