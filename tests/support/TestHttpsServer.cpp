/*
 * Runs a scripted HTTPS server inside the test process. Every supported method is routed to
 * Impl::Handle, which records the request, lets Choose pick a reply and then drops the connection,
 * writes raw bytes or fills in the library's response. Handle runs on the library's worker threads
 * while tests script and inspect from their own, so the shared lists sit behind one mutex. Stop
 * raises a flag that wakes delayed replies before it joins the listening thread. Scripts and
 * recorded requests survive a Stop and a new Start.
 */
#include "support/TestHttpsServer.h"

#include "support/TestCertificates.h"

// The library's listen queue holds 5 by default: clients opening eight connections at once had
// some attempts dropped by the kernel and retried only after a second.
#define CPPHTTPLIB_LISTEN_BACKLOG 64
#include <httplib.h>
#include <openssl/ssl.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace TestSupport
{

namespace
{

// The size test must come first, because std::equal reads as many characters of b as a has. The
// casts are needed since tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y)
                                              { return std::tolower(static_cast<unsigned char>(x)) ==
                                                       std::tolower(static_cast<unsigned char>(y)); });
}

// Header entries the server library adds to a request on its own.
bool IsServerAddedHeader(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

} // namespace

// Tells a missing header from an empty one, which Header cannot do because it returns an empty
// string for both.
bool RecordedRequest::HasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& header) { return EqualsIgnoreCase(header.first, name); });
}

std::string RecordedRequest::Header(std::string_view name) const
{
    for (const auto& header : headers)
    {
        if (EqualsIgnoreCase(header.first, name))
        {
            return header.second;
        }
    }
    return std::string();
}

std::string RecordedRequest::Query(const std::string& name) const
{
    auto it = query.find(name);
    return it != query.end() ? it->second : std::string();
}

TestReply TestReply::Text(int status, std::string body, std::string contentType)
{
    TestReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

// The other fields keep their defaults; a caller can still set a delay to have the connection cut
// later.
TestReply TestReply::Drop()
{
    TestReply reply;
    reply.dropConnection = true;
    return reply;
}

struct TestHttpsServer::Impl
{
    // Kept as strings so that each Start can load the files into a new server.
    std::string certificateFile;
    std::string keyFile;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;

    // Guards stopping, requests, queued, handlers and defaultHandler. The server, thread and port
    // are set by Start and Stop without it, so those two are meant to be called from one thread.
    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::vector<RecordedRequest> requests;
    // Atomic because streaming callbacks on several connections increment it without taking the
    // mutex.
    std::atomic<size_t> abandoned{0};
    std::map<std::pair<std::string, std::string>, std::deque<TestReply>> queued;
    std::map<std::pair<std::string, std::string>, TestHandler> handlers;
    TestHandler defaultHandler;

    // Waits, unless the server stops first; returns false when it does.
    bool Wait(std::chrono::milliseconds duration)
    {
        // The wait releases the mutex, so other requests are still recorded and answered during a
        // delay. Because the flag is checked under the lock, a stop that came before the wait ends
        // it immediately.
        std::unique_lock<std::mutex> lock(mutex);
        return !stopSignal.wait_for(lock, duration, [this] { return stopping; });
    }

    // Picks the reply for one request by exact method and path. A queued reply is used once: with
    // one reply queued and a handler set, the first request gets the queued reply and the second
    // goes to the handler.
    TestReply Choose(const RecordedRequest& request)
    {
        TestHandler handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto key = std::make_pair(request.method, request.path);
            auto queue = queued.find(key);
            if (queue != queued.end() && !queue->second.empty())
            {
                TestReply reply = std::move(queue->second.front());
                queue->second.pop_front();
                return reply;
            }
            auto found = handlers.find(key);
            // The handler is copied so that it can run after the lock is released. It may then
            // call the server's own methods, such as Requests or EnqueueReply, without
            // deadlocking, and a slow one does not hold up other requests.
            handler = found != handlers.end() ? found->second : defaultHandler;
        }
        if (handler)
        {
            return handler(request);
        }
        return TestReply::Text(404, "no reply scripted for " + request.method + " " + request.path);
    }

    // Shuts the socket down instead of closing it, because the library still owns the descriptor
    // and closes it itself.
    static void CutConnection(const httplib::Request& request, int how)
    {
        if (request.ssl != nullptr)
        {
            const int socket = SSL_get_fd(request.ssl);
            if (socket >= 0)
            {
                ::shutdown(socket, how);
            }
        }
    }

    // Writes a whole reply on the connection by hand, for status lines the server library
    // cannot produce, and ends the connection after it.
    static void WriteRawReply(const httplib::Request& request, const TestReply& reply)
    {
        // A status of 200 with the reason "Fine" and the body "ok" gives "HTTP/1.1 200 Fine", then
        // the scripted headers, a content type and "Content-Length: 2". Chunk settings play no
        // part in a reply written this way.
        std::string raw = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        bool hasContentType = false;
        for (const auto& header : reply.headers)
        {
            hasContentType = hasContentType || EqualsIgnoreCase(header.first, "Content-Type");
            raw += header.first + ": " + header.second + "\r\n";
        }
        // A content type among the scripted headers wins over the contentType field, so the header
        // is not sent twice.
        if (!hasContentType && !reply.contentType.empty())
        {
            raw += "Content-Type: " + reply.contentType + "\r\n";
        }
        raw += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        // A reply to HEAD announces the length of the body but must not carry it.
        if (request.method != "HEAD")
        {
            raw += reply.body;
        }
        SSL* ssl = const_cast<SSL*>(request.ssl);
        size_t sent = 0;
        while (ssl != nullptr && sent < raw.size())
        {
            // SSL_write may accept only part of the data, so the loop continues from what was sent
            // and gives up on the first error.
            const int written = SSL_write(ssl, raw.data() + sent, static_cast<int>(raw.size() - sent));
            if (written <= 0)
            {
                break;
            }
            sent += static_cast<size_t>(written);
        }
        // The library's own reply to this request then fails to go out and the connection ends.
        CutConnection(request, SHUT_WR);
    }

    void Handle(const httplib::Request& request, httplib::Response& response)
    {
        RecordedRequest record;
        record.method = request.method;
        record.path = request.path;
        record.target = request.target;
        record.query.insert(request.params.begin(), request.params.end());
        for (const auto& header : request.headers)
        {
            if (!IsServerAddedHeader(header.first))
            {
                record.headers.emplace_back(header.first, header.second);
            }
        }
        record.body = request.body;
        {
            // Recorded before a reply is chosen, so that dropped and delayed requests count too
            // and a handler already finds its own request in the list.
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(record);
        }

        TestReply reply = Choose(record);
        // When the server stops during the delay, the reply is turned into a dropped connection,
        // so that Stop does not wait for the full delay.
        if (reply.delay.count() > 0 && !Wait(reply.delay))
        {
            reply.dropConnection = true;
        }
        if (reply.dropConnection)
        {
            CutConnection(request, SHUT_RDWR);
            return;
        }
        if (!reply.reason.empty())
        {
            WriteRawReply(request, reply);
            return;
        }

        response.status = reply.status;
        for (const auto& header : reply.headers)
        {
            response.set_header(header.first, header.second);
        }
        // Plain replies are handed over whole. A chunk size or a missing length needs a content
        // provider, which the library calls repeatedly for the next piece.
        const bool streamed = reply.chunkSize > 0 || !reply.announceLength;
        if (!streamed)
        {
            response.set_content(reply.body, reply.contentType);
            return;
        }
        // The library calls the provider after Handle has returned, so the body lives in a
        // shared_ptr that the callbacks keep alive.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        // Without a chunk size the whole body is one piece; the minimum of 1 keeps the piece size
        // above zero for an empty body.
        const size_t chunk = reply.chunkSize > 0 ? reply.chunkSize : std::max<size_t>(body->size(), 1);
        const auto interval = reply.chunkInterval;
        // Sends the piece that starts at offset. A body of 10 bytes with a chunk size of 4 goes
        // out as 4, 4 and 2 bytes, with the interval before the second and third.
        auto sendPiece = [this, body, chunk, interval](size_t offset, httplib::DataSink& sink)
        {
            if (offset > 0 && interval.count() > 0 && !Wait(interval))
            {
                // Returning false makes the library give up the transfer. A stop of the server
                // ends here and is not counted as abandoned.
                return false;
            }
            const size_t length = std::min(chunk, body->size() - offset);
            const bool written = sink.write(body->data() + offset, length);
            if (!written)
            {
                ++abandoned;
            }
            return written;
        };
        if (reply.announceLength)
        {
            response.set_content_provider(body->size(), reply.contentType,
                                          [sendPiece](size_t offset, size_t, httplib::DataSink& sink)
                                          { return sendPiece(offset, sink); });
        }
        else
        {
            response.set_chunked_content_provider(reply.contentType,
                                                  [sendPiece, body](size_t offset, httplib::DataSink& sink)
                                                  {
                                                      if (offset >= body->size())
                                                      {
                                                          // With no length announced, only done() tells the
                                                          // library to write the final empty chunk that ends
                                                          // the body. An empty body gets here on the first
                                                          // call.
                                                          sink.done();
                                                          return true;
                                                      }
                                                      return sendPiece(offset, sink);
                                                  });
        }
    }
};

// Only the paths are kept and the files are read in Start, so the certificates object must still
// exist at that time.
TestHttpsServer::TestHttpsServer(const TestCertificates& certificates) : m_impl(std::make_shared<Impl>())
{
    m_impl->certificateFile = certificates.ServerCertificateFile().string();
    m_impl->keyFile = certificates.ServerKeyFile().string();
}

TestHttpsServer::~TestHttpsServer()
{
    Stop();
}

void TestHttpsServer::Start()
{
    if (m_impl->server)
    {
        return;
    }
    // A peer that goes away while the server writes must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    auto server = std::make_unique<httplib::SSLServer>(m_impl->certificateFile.c_str(), m_impl->keyFile.c_str());
    if (!server->is_valid())
    {
        throw std::runtime_error("test server: the certificate or key cannot be used");
    }
    server->set_keep_alive_timeout(1);
    server->set_tcp_nodelay(true); // replies go out at once, not after the delayed-ack wait
    server->set_read_timeout(5, 0);
    server->set_write_timeout(5, 0);
    // The raw pointer stays valid because the destructor calls Stop, which joins the listening
    // thread before Impl goes away.
    Impl* impl = m_impl.get();
    auto handler = [impl](const httplib::Request& request, httplib::Response& response) { impl->Handle(request, response); };
    // Each pattern matches any path, leaving the choice by path to Choose. The library also sends
    // HEAD requests to the Get handler, with "HEAD" as their method.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);

    // Binding happens here and not on the thread, so the port is known and a failure can be thrown
    // to the caller.
    const int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
    {
        throw std::runtime_error("test server: cannot bind a port on 127.0.0.1");
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Reset for a restart after Stop; otherwise each delayed reply would be dropped at once.
        m_impl->stopping = false;
    }
    m_impl->port = port;
    httplib::SSLServer* raw = server.get();
    m_impl->server = std::move(server);
    m_impl->thread = std::thread([raw] { raw->listen_after_bind(); });

    // Stopping only works once the listening loop runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!raw->is_running())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            Stop();
            throw std::runtime_error("test server: the listening loop did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TestHttpsServer::Stop()
{
    if (!m_impl->server)
    {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Set under the mutex so that a thread about to wait cannot miss the wake-up. This has to
        // happen before the join, which waits for replies in progress.
        m_impl->stopping = true;
    }
    m_impl->stopSignal.notify_all();
    if (m_impl->server->is_running())
    {
        m_impl->server->stop();
    }
    if (m_impl->thread.joinable())
    {
        m_impl->thread.join();
    }
    // Destroyed only after the join, since the thread uses the server through a raw pointer. The
    // empty pointer also makes a second Stop do nothing and lets Start run again.
    m_impl->server.reset();
}

int TestHttpsServer::Port() const
{
    return m_impl->port;
}

// The port is 0 before the first successful Start, and a restart may pick another one, so build
// URLs after starting.
std::string TestHttpsServer::BaseUrl(bool useLocalhostName) const
{
    return std::string("https://") + (useLocalhostName ? "localhost" : "127.0.0.1") + ":" + std::to_string(m_impl->port);
}

std::string TestHttpsServer::Url(const std::string& pathAndQuery) const
{
    return BaseUrl() + pathAndQuery;
}

void TestHttpsServer::EnqueueReply(const std::string& method, const std::string& path, TestReply reply)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->queued[{method, path}].push_back(std::move(reply));
}

void TestHttpsServer::SetHandler(const std::string& method, const std::string& path, TestHandler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->handlers[{method, path}] = std::move(handler);
}

void TestHttpsServer::SetDefaultHandler(TestHandler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->defaultHandler = std::move(handler);
}

size_t TestHttpsServer::AbandonedReplies() const
{
    return m_impl->abandoned.load();
}

// Returns a copy, so the caller can go through it while new requests arrive.
std::vector<RecordedRequest> TestHttpsServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

size_t TestHttpsServer::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests.size();
}

std::optional<RecordedRequest> TestHttpsServer::LastRequest() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->requests.empty())
    {
        return std::nullopt;
    }
    return m_impl->requests.back();
}

void TestHttpsServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->requests.clear();
}

} // namespace TestSupport
