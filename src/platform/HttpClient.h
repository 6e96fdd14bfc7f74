#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform
{

// Header lines in the order they were given or received; names compare case-insensitively.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first value of a header, or nullptr when the header is absent.
const std::string* FindHttpHeader(const HttpHeaders& headers, std::string_view name);
// The "Content-Length" of a reply, or -1 when it has none that reads as a length.
int64_t AnnouncedLength(const HttpHeaders& headers);

struct HttpRequest
{
    static constexpr std::chrono::milliseconds DEFAULT_CONNECT_TIMEOUT{15000};
    static constexpr std::chrono::milliseconds DEFAULT_TOTAL_TIMEOUT{60000};

    // "GET", "POST", "PUT", "HEAD" or another method token (upper-case letters).
    std::string method = "GET";
    // Full http(s) address, query string included.
    std::string url;
    HttpHeaders headers;
    // Sent as it stands by every method except GET and HEAD, which send no body. It carries no
    // "Content-Type" unless one is among the headers.
    std::string body;
    // Time allowed to connect (TLS handshake included), and for the whole exchange; 0 = no limit.
    std::chrono::milliseconds connectTimeout = DEFAULT_CONNECT_TIMEOUT;
    std::chrono::milliseconds totalTimeout = DEFAULT_TOTAL_TIMEOUT;
    // A transfer that moves fewer than this many bytes a second for `lowSpeedTime` fails as
    // timed out, whatever the other limits; 0 = no floor.
    uint32_t minimumBytesPerSecond = 0;
    std::chrono::seconds lowSpeedTime{30};
};

// Why a request got no usable reply.
enum class HttpFailure
{
    None,         // a reply arrived
    Transport,    // it could not start, connect or finish: refused, broken, certificate refused
    TimedOut,     // a time-out expired, or the transfer stayed below its minimum speed
    BodyTooLarge, // the reply's body is larger than the client's body cap (see SetMaxBodyBytes)
    Stopped,      // the receiver of the body stopped it
};

struct HttpResponse
{
    // True when no usable reply arrived: the request could not be made, the connection failed
    // or broke, the certificate was refused, a time-out expired or the body passed the cap.
    // `failure` says which and `error` says why; the other fields are empty.
    bool noResponse = false;
    HttpFailure failure = HttpFailure::None;
    std::string error;

    int statusCode = 0;
    std::string reasonPhrase;
    HttpHeaders headers;
    std::string body;

    bool HasHeader(std::string_view name) const { return FindHttpHeader(headers, name) != nullptr; }
    // The first value of the header, or the empty string.
    std::string Header(std::string_view name) const;
    std::vector<std::string> HeaderValues(std::string_view name) const;
};

// What is known of an exchange that ended without a reply, for deciding whether it is sent again.
struct HttpBrokenExchange
{
    // As sent ("GET", "POST", ...).
    std::string method;
    // The connection was reset, broke or was closed while the request went out or before a reply
    // came: not a time-out, a refused certificate, a refused connection or a stop of the receiver.
    bool connectionBroke = false;
    // It ran on a connection kept alive from an earlier request, not on one opened for it.
    bool reusedConnection = false;
    // Some byte of the reply had arrived.
    bool replyBegan = false;
    // Some byte of the request had been handed to the connection.
    bool requestLeft = false;
};

// Whether a request that broke this way goes once more, at once, on a new connection. A server
// may close a kept-alive connection at any moment, so a reused connection that broke before any
// reply is not the request's failure, and a request of an idempotent method (GET, HEAD, PUT,
// DELETE, OPTIONS, TRACE) is sent again. Any other method only when none of it had left: the
// server may have acted on it, and signed requests are not refused when they come twice. A
// request that broke on a connection of its own, or after its reply began, is not sent again.
bool ShouldResendOnNewConnection(const HttpBrokenExchange& exchange);

// The HTTP/1.1 client of the program: every transfer runs inside one non-blocking transfer
// engine that the main loop drives by calling Poll once per frame, so completion callbacks
// always run on the main thread, from inside Poll. Server certificates are always checked
// (chain and host name) on every new connection, against the system's CA certificates plus an
// optional extra CA file; the client reads them once, at its first TLS connection, into one
// trust store that all its connections share, and again only after the extra file changed.
// A connection or a resumed TLS session made under an earlier trust is never used again once
// the trust changed.
// Redirects are never followed: a 3xx reply reaches the callback as it stands. A reply body
// is collected up to the body cap; a larger one stops the transfer as BodyTooLarge.
// A request whose kept-alive connection broke before its reply is sent again once, on a new
// connection, where ShouldResendOnNewConnection allows it; the callback still runs once.
class HttpClient
{
public:
    // The response belongs to the callback, which may move its body away.
    using Callback = std::function<void(HttpResponse&)>;

    static constexpr uint64_t DEFAULT_MAX_BODY_BYTES = 32ull * 1024 * 1024;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client the game uses.
    static HttpClient& Shared();

    // Starts a request and returns its id (never 0). The callback runs exactly once, from a
    // later Poll, unless the request is cancelled first; a request that cannot even start
    // (bad address, unsupported method, malformed header) is reported as no response there too.
    uint64_t Send(HttpRequest request, Callback callback);

    // Drops a pending request: its callback will not run. Returns false when the id is not
    // pending (unknown, already completed or already cancelled).
    bool Cancel(uint64_t id);

    // Advances every transfer without blocking and runs the callbacks of those that ended.
    // Callbacks may send and cancel requests; an exception thrown by one is logged and dropped.
    void Poll();

    // Requests still waiting for their callback.
    size_t PendingCount() const { return m_transfers.size(); }

    // Blocking helpers for tests and for the final flush at quit: poll until no request is
    // pending (or until `done` answers true) or the real-time limit passes. They return whether
    // the condition was met.
    bool WaitAll(std::chrono::milliseconds timeout);
    bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // PEM file of CA certificates trusted in addition to the system's ones, for requests
    // started from now on (they open new connections). An empty path removes it. Returns false
    // (and keeps the previous setting) when the file cannot be read or holds no certificate.
    bool SetExtraCaFile(const std::filesystem::path& path);
    const std::filesystem::path& ExtraCaFile() const { return m_extraCaFile; }

    // The largest reply body collected for Send, for requests started from now on; 0 = no cap.
    // Downloads that take their body in pieces (WebDownload) keep their own cap.
    void SetMaxBodyBytes(uint64_t bytes) { m_maxBodyBytes = bytes; }
    uint64_t MaxBodyBytes() const { return m_maxBodyBytes; }

private:
    friend class WebDownload;

    struct Transfer;
    struct Trust;

    // Receives the body in pieces instead of collecting it into the response. `head` holds the
    // status and headers of the reply. Returning false stops the transfer, which then ends as
    // no response with `stopReason` as its error text.
    using BodySink = std::function<bool(const HttpResponse& head, const char* data, size_t size,
                                        std::string& stopReason)>;

    uint64_t StartTransfer(HttpRequest request, Callback callback, BodySink sink);
    void Finish(Transfer& transfer, int curlResult);
    // Starts an ended transfer again on a new connection when its kept-alive connection broke
    // and ShouldResendOnNewConnection allows it; false when it is to be finished as it ended.
    bool ResendOnNewConnection(Transfer& transfer, int curlResult);
    bool PollLoop(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // The TLS session cache of the current trust, made on first use.
    const std::shared_ptr<void>& SessionShare();
    void TrustChanged();
    // Once no transfer is pending, drops the connections kept alive under an earlier trust.
    void RetireConnectionsOfOldTrust();

    void* m_multi = nullptr; // CURLM*
    std::map<uint64_t, std::unique_ptr<Transfer>> m_transfers;
    std::vector<uint64_t> m_failedAtStart;
    uint64_t m_nextId = 1;
    bool m_polling = false;
    std::filesystem::path m_extraCaFile;
    std::shared_ptr<const std::string> m_extraCaPem;
    // What connections trust from now on; its store is read at the first TLS connection.
    std::shared_ptr<Trust> m_trust;
    std::shared_ptr<void> m_sessionShare; // CURLSH* of the current trust
    std::vector<std::shared_ptr<void>> m_oldSessionShares;
    // The trust changed while kept-alive connections of the old one may still be open.
    bool m_connectionsOfOldTrust = false;
    uint64_t m_maxBodyBytes = DEFAULT_MAX_BODY_BYTES;
};

} // namespace Platform
