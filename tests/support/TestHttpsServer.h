#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TestSupport
{

class TestCertificates;

using TestHeaders = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct RecordedRequest
{
    std::string method;
    std::string path;   // decoded, without the query
    std::string target; // as sent on the request line: path and query
    std::multimap<std::string, std::string> query; // decoded query parameters
    TestHeaders headers; // as sent by the client
    std::string body;

    bool HasHeader(std::string_view name) const;
    // The first value of a header (names compare case-insensitively), or "".
    std::string Header(std::string_view name) const;
    // The first value of a query parameter, or "".
    std::string Query(const std::string& name) const;
};

// What the server answers to one request.
struct TestReply
{
    int status = 200;
    // Empty: the standard phrase of the status. Any other phrase is written on the status line
    // as it stands, and the connection is closed after that reply.
    std::string reason;
    TestHeaders headers;
    std::string body;
    std::string contentType = "text/plain";
    // Waited before anything is answered.
    std::chrono::milliseconds delay{0};
    // Closes the connection without sending a single byte of reply.
    bool dropConnection = false;
    // With a chunk size, the body is sent in pieces of that size, `chunkInterval` apart
    // (a slow link). Without `announceLength` it goes as a chunked body with no length.
    size_t chunkSize = 0;
    std::chrono::milliseconds chunkInterval{0};
    bool announceLength = true;

    static TestReply Text(int status, std::string body, std::string contentType = "text/plain");
    static TestReply Drop();
};

using TestHandler = std::function<TestReply(const RecordedRequest&)>;

// An HTTPS server on 127.0.0.1 (a free port), running on background threads of the test
// process with the server certificate of a TestCertificates. Every request is recorded. Replies
// are scripted per method and path: first the queued replies in order, then the path's handler,
// then the default handler (which answers 404 unless replaced).
class TestHttpsServer
{
public:
    explicit TestHttpsServer(const TestCertificates& certificates);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    // Starts listening; throws std::runtime_error when the server cannot run.
    void Start();
    // Stops listening, cuts replies that are still waiting and joins every server thread.
    void Stop();

    int Port() const;
    // "https://127.0.0.1:<port>", or with the host name "localhost".
    std::string BaseUrl(bool useLocalhostName = false) const;
    // BaseUrl() + pathAndQuery (which starts with "/").
    std::string Url(const std::string& pathAndQuery) const;

    // Method as sent ("GET", "POST", "HEAD", ...); path without the query.
    void EnqueueReply(const std::string& method, const std::string& path, TestReply reply);
    void SetHandler(const std::string& method, const std::string& path, TestHandler handler);
    void SetDefaultHandler(TestHandler handler);

    // Streamed replies whose next piece could not be written because the client had gone
    // (closed the connection) while the body was still being sent.
    size_t AbandonedReplies() const;

    std::vector<RecordedRequest> Requests() const;
    size_t RequestCount() const;
    std::optional<RecordedRequest> LastRequest() const;
    void ClearRequests();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace TestSupport
