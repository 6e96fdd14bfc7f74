#include "platform/HttpClient.h"

#include "platform/Engine.h"

#include "platform/Log.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>

namespace Platform
{

namespace
{

constexpr std::chrono::milliseconds POLL_WAIT_STEP{10};

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    {
        text.remove_suffix(1);
    }
    return text;
}

bool IsTokenChar(char c)
{
    if (std::isalnum(static_cast<unsigned char>(c)))
    {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsValidMethod(const std::string& method)
{
    return !method.empty() && std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsValidHeaderName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), IsTokenChar);
}

bool IsValidHeaderValue(const std::string& value)
{
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// Methods whose request, made twice, leaves the server as made once.
bool IsIdempotentMethod(std::string_view method)
{
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS" ||
           method == "TRACE";
}

// The address without its query string or fragment, for log lines: queries may carry
// identities and signatures.
std::string LoggableUrl(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

// Parses the certificates of a PEM text; the caller frees them.
std::vector<X509*> ReadPemCertificates(const std::string& pem)
{
    std::vector<X509*> certificates;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr)
    {
        return certificates;
    }
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
    {
        certificates.push_back(certificate);
    }
    // Reading stops with an end-of-data error on the queue; it is not a failure.
    ERR_clear_error();
    BIO_free(bio);
    return certificates;
}

// The system's CA certificates, from where the transfer engine itself would read them (its
// built-in bundle file and folder), plus the certificates of an extra PEM text.
std::shared_ptr<X509_STORE> MakeTrustStore(const std::string* extraPem)
{
    std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
    if (!store)
    {
        return nullptr;
    }
    std::string bundle;
    std::string folder;
    if (CURL* probe = curl_easy_init())
    {
        char* text = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &text) == CURLE_OK && text != nullptr)
        {
            bundle = text;
        }
        text = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &text) == CURLE_OK && text != nullptr)
        {
            folder = text;
        }
        curl_easy_cleanup(probe);
    }
    std::error_code error;
    if (!bundle.empty() && std::filesystem::exists(bundle, error) && X509_STORE_load_file(store.get(), bundle.c_str()) != 1)
    {
        Log::Warning("HttpClient: the system's CA bundle " + bundle + " cannot be read");
    }
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
    {
        // Looked up by subject hash while a chain is built, not read now.
        X509_STORE_load_path(store.get(), folder.c_str());
    }
    if (extraPem != nullptr)
    {
        for (X509* certificate : ReadPemCertificates(*extraPem))
        {
            X509_STORE_add_cert(store.get(), certificate);
            X509_free(certificate);
        }
    }
    // The rules the transfer engine gives the stores it makes: certificates of the store come
    // first when a chain is built, and any of them (an intermediate too) anchors a chain.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    ERR_clear_error();
    return store;
}

void InitialiseTransferEngine()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

bool ShouldResendOnNewConnection(const HttpBrokenExchange& exchange)
{
    if (!exchange.connectionBroke || !exchange.reusedConnection || exchange.replyBegan)
    {
        return false;
    }
    return IsIdempotentMethod(exchange.method) || !exchange.requestLeft;
}

const std::string* FindHttpHeader(const HttpHeaders& headers, std::string_view name)
{
    for (const auto& header : headers)
    {
        if (EqualsIgnoreCase(header.first, name))
        {
            return &header.second;
        }
    }
    return nullptr;
}

int64_t AnnouncedLength(const HttpHeaders& headers)
{
    const std::string* value = FindHttpHeader(headers, "Content-Length");
    if (value == nullptr)
    {
        return -1;
    }
    int64_t length = -1;
    const char* end = value->data() + value->size();
    const auto [last, error] = std::from_chars(value->data(), end, length);
    if (error != std::errc() || last != end || length < 0)
    {
        return -1;
    }
    return length;
}

std::string HttpResponse::Header(std::string_view name) const
{
    const std::string* value = FindHttpHeader(headers, name);
    return value != nullptr ? *value : std::string();
}

std::vector<std::string> HttpResponse::HeaderValues(std::string_view name) const
{
    std::vector<std::string> values;
    for (const auto& header : headers)
    {
        if (EqualsIgnoreCase(header.first, name))
        {
            values.push_back(header.second);
        }
    }
    return values;
}

// One trust: the extra PEM text and, from the first TLS connection on, the store made of it and
// the system's CAs, which every connection under this trust then verifies against.
struct HttpClient::Trust
{
    std::shared_ptr<const std::string> extraPem;
    std::shared_ptr<X509_STORE> store;
    bool tried = false;

    X509_STORE* Store()
    {
        if (!tried)
        {
            tried = true;
            store = MakeTrustStore(extraPem.get());
        }
        return store.get();
    }

    // In place of a store of its own per connection: reading the system's CA bundle costs
    // more than the handshake.
    static CURLcode UseForConnection(CURL*, void* sslContext, void* user)
    {
        X509_STORE* shared = static_cast<Trust*>(user)->Store();
        if (shared == nullptr)
        {
            return CURLE_OUT_OF_MEMORY; // refused: never a connection without its checks
        }
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), shared);
        return CURLE_OK;
    }
};

struct HttpClient::Transfer
{
    uint64_t id = 0;
    CURL* easy = nullptr;
    bool added = false;
    curl_slist* headerList = nullptr;
    HttpRequest request;
    HttpResponse response;
    Callback callback;
    BodySink sink;
    std::string startError;
    std::string stopReason;
    HttpFailure stopFailure = HttpFailure::Stopped;
    uint64_t maxBodyBytes = 0;
    bool bodyStarted = false;
    // Some byte of the reply reached the callbacks below.
    bool replyBegan = false;
    // Sent again on a new connection already: never a second time.
    bool resent = false;
    // Held while the transfer lives: its connection may verify against the trust's store, and
    // the session cache must outlive the transfer's use of it.
    std::shared_ptr<Trust> trust;
    std::shared_ptr<void> sessionShare;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer()
    {
        if (easy != nullptr)
        {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headerList);
    }

    static size_t OnHeaderLine(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t length = size * count;
        transfer->replyBegan = true;
        std::string_view line(data, length);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        {
            line.remove_suffix(1);
        }
        HttpResponse& response = transfer->response;
        if (line.substr(0, 5) == "HTTP/")
        {
            // A new status line: interim replies (100 Continue) come first, so only the last
            // block of headers is kept.
            response.headers.clear();
            response.statusCode = 0;
            response.reasonPhrase.clear();
            const size_t codeStart = line.find(' ');
            if (codeStart != std::string_view::npos)
            {
                std::string_view rest = line.substr(codeStart + 1);
                int code = 0;
                size_t digits = 0;
                while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
                {
                    code = code * 10 + (rest[digits] - '0');
                    ++digits;
                }
                response.statusCode = code;
                response.reasonPhrase = std::string(Trim(rest.substr(digits)));
            }
        }
        else if (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        {
            // An old-style continuation of the previous header's value.
            if (!response.headers.empty())
            {
                std::string& value = response.headers.back().second;
                value += ' ';
                value += Trim(line);
            }
        }
        else if (!line.empty())
        {
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos)
            {
                response.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                              std::string(Trim(line.substr(colon + 1))));
            }
        }
        return length;
    }

    static size_t OnBodyData(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t length = size * count;
        transfer->replyBegan = true;
        if (transfer->sink)
        {
            if (!transfer->sink(transfer->response, data, length, transfer->stopReason))
            {
                if (transfer->stopReason.empty())
                {
                    transfer->stopReason = "transfer stopped";
                }
                return length == 0 ? 1 : 0; // any count but `length` stops the transfer
            }
            return length;
        }
        std::string& body = transfer->response.body;
        const uint64_t cap = transfer->maxBodyBytes;
        if (!transfer->bodyStarted)
        {
            transfer->bodyStarted = true;
            // An announced length over the cap stops before any of it is kept; one within it
            // is reserved at once, so the body is not copied while it grows.
            const int64_t announced = AnnouncedLength(transfer->response.headers);
            if (cap > 0 && announced > 0 && static_cast<uint64_t>(announced) > cap)
            {
                return transfer->StopTooLarge(length);
            }
            if (announced > 0)
            {
                body.reserve(static_cast<size_t>(announced));
            }
        }
        if (cap > 0 && body.size() + length > cap)
        {
            return transfer->StopTooLarge(length);
        }
        body.append(data, length);
        return length;
    }

    // Answered to the transfer engine to stop the transfer: any count but the one given.
    size_t StopTooLarge(size_t length)
    {
        stopFailure = HttpFailure::BodyTooLarge;
        stopReason = "the reply body is larger than the limit of " + std::to_string(maxBodyBytes) + " bytes";
        response.body.clear();
        response.body.shrink_to_fit();
        return length == 0 ? 1 : 0;
    }
};

HttpClient::HttpClient()
{
    InitialiseTransferEngine();
    m_multi = curl_multi_init();
    if (m_multi == nullptr)
    {
        Log::Error("HttpClient: the transfer engine could not be created; every request will fail");
    }
}

HttpClient::~HttpClient()
{
    for (auto& entry : m_transfers)
    {
        if (entry.second->added)
        {
            curl_multi_remove_handle(static_cast<CURLM*>(m_multi), entry.second->easy);
        }
    }
    m_transfers.clear();
    if (m_multi != nullptr)
    {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    }
}

HttpClient& HttpClient::Shared()
{
    static HttpClient client;
    // The shared client is polled once per frame by the loop, so callbacks arrive on the main thread.
    static const bool polled = [] {
        Engine::Get().AddFrameSystem([] { client.Poll(); });
        return true;
    }();
    (void)polled;
    return client;
}

uint64_t HttpClient::Send(HttpRequest request, Callback callback)
{
    return StartTransfer(std::move(request), std::move(callback), nullptr);
}

uint64_t HttpClient::StartTransfer(HttpRequest request, Callback callback, BodySink sink)
{
    RetireConnectionsOfOldTrust();
    auto transfer = std::make_unique<Transfer>();
    Transfer& t = *transfer;
    t.id = m_nextId++;
    t.request = std::move(request);
    t.callback = std::move(callback);
    t.sink = std::move(sink);
    t.maxBodyBytes = m_maxBodyBytes;
    const uint64_t id = t.id;

    auto failAtStart = [&](std::string error)
    {
        t.startError = std::move(error);
        m_failedAtStart.push_back(id);
        m_transfers.emplace(id, std::move(transfer));
        return id;
    };

    const HttpRequest& r = t.request;
    if (r.url.empty())
    {
        return failAtStart("the request has no address");
    }
    if (!IsValidMethod(r.method))
    {
        return failAtStart("unsupported request method \"" + r.method + "\"");
    }
    for (const auto& header : r.headers)
    {
        if (!IsValidHeaderName(header.first) || !IsValidHeaderValue(header.second))
        {
            return failAtStart("malformed request header \"" + header.first + "\"");
        }
    }
    if (m_multi == nullptr)
    {
        return failAtStart("the transfer engine is not available");
    }
    t.easy = curl_easy_init();
    if (t.easy == nullptr)
    {
        return failAtStart("the transfer could not be created");
    }

    CURL* easy = t.easy;
    CURLcode setup = CURLE_OK;
    auto set = [&](CURLoption option, auto value)
    {
        if (setup == CURLE_OK)
        {
            setup = curl_easy_setopt(easy, option, value);
        }
    };
    set(CURLOPT_URL, r.url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(&t));
    set(CURLOPT_ERRORBUFFER, t.errorBuffer);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // Never followed: a redirect could take a signed request, or one carrying an identity, to
    // another host or to plain http, and its answer would then be taken as the server's.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<int64_t>(0, r.connectTimeout.count())));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(0, r.totalTimeout.count())));
    set(CURLOPT_USERAGENT, "Zorblit/" ZORBLIT_VERSION);
    set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeaderLine);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
    set(CURLOPT_WRITEFUNCTION, &Transfer::OnBodyData);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    if (r.minimumBytesPerSecond > 0 && r.lowSpeedTime.count() > 0)
    {
        set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(r.minimumBytesPerSecond));
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(r.lowSpeedTime.count()));
    }

    if (r.method == "GET")
    {
        set(CURLOPT_HTTPGET, 1L);
    }
    else if (r.method == "HEAD")
    {
        set(CURLOPT_NOBODY, 1L);
    }
    else
    {
        if (r.method == "POST")
        {
            set(CURLOPT_POST, 1L);
        }
        else
        {
            set(CURLOPT_CUSTOMREQUEST, r.method.c_str());
        }
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        set(CURLOPT_POSTFIELDS, r.body.data());
    }

    bool hasExpect = false;
    bool hasContentType = false;
    for (const auto& header : r.headers)
    {
        hasExpect = hasExpect || EqualsIgnoreCase(header.first, "Expect");
        hasContentType = hasContentType || EqualsIgnoreCase(header.first, "Content-Type");
        // "Name;" is how an empty value is sent; "Name:" would drop the header.
        const std::string line = header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    if (!hasExpect)
    {
        // Bodies go out at once, without waiting for a "100 Continue".
        t.headerList = curl_slist_append(t.headerList, "Expect:");
    }
    if (!hasContentType)
    {
        // A body goes out as it stands: no form type is claimed for it.
        t.headerList = curl_slist_append(t.headerList, "Content-Type:");
    }
    set(CURLOPT_HTTPHEADER, t.headerList);

    if (setup == CURLE_OK)
    {
        if (!m_trust)
        {
            m_trust = std::make_shared<Trust>();
            m_trust->extraPem = m_extraCaPem;
        }
        t.trust = m_trust;
        const CURLcode hook = curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Trust::UseForConnection);
        if (hook == CURLE_OK)
        {
            set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(t.trust.get()));
            // The shared store holds the system's CAs already: the connection reads no file.
            set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
            // The engine's own store cache would hand every later connection the first store
            // it saw, whatever the trust is by then.
            set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
        }
        else
        {
            t.trust.reset();
            if (!m_extraCaFile.empty())
            {
                // A TLS backend without the hook: the extra file replaces the default CA bundle.
                set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
                set(CURLOPT_CAINFO, m_extraCaFile.c_str());
            }
        }
    }
    if (setup == CURLE_OK)
    {
        // Sessions resume only within one trust: a new connection to a server whose session
        // was verified under it skips the full handshake, still checked for its host.
        t.sessionShare = SessionShare();
        if (t.sessionShare)
        {
            set(CURLOPT_SHARE, t.sessionShare.get());
        }
        if (m_connectionsOfOldTrust)
        {
            // A kept-alive connection may have been verified under the earlier trust.
            set(CURLOPT_FRESH_CONNECT, 1L);
        }
    }
    if (setup != CURLE_OK)
    {
        return failAtStart(std::string("the request could not be set up: ") + curl_easy_strerror(setup));
    }

    const CURLMcode added = curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy);
    if (added != CURLM_OK)
    {
        return failAtStart(std::string("the request could not be started: ") + curl_multi_strerror(added));
    }
    t.added = true;
    m_transfers.emplace(id, std::move(transfer));
    return id;
}

bool HttpClient::Cancel(uint64_t id)
{
    auto it = m_transfers.find(id);
    if (it == m_transfers.end())
    {
        return false;
    }
    if (it->second->added)
    {
        curl_multi_remove_handle(static_cast<CURLM*>(m_multi), it->second->easy);
    }
    m_transfers.erase(it);
    m_failedAtStart.erase(std::remove(m_failedAtStart.begin(), m_failedAtStart.end(), id), m_failedAtStart.end());
    return true;
}

void HttpClient::Finish(Transfer& transfer, int curlResult)
{
    const auto result = static_cast<CURLcode>(curlResult);
    long statusCode = 0;
    if (transfer.startError.empty() && result == CURLE_OK)
    {
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &statusCode);
    }
    if (transfer.startError.empty() && result == CURLE_OK && statusCode > 0)
    {
        transfer.response.noResponse = false;
        transfer.response.statusCode = static_cast<int>(statusCode);
        return;
    }

    std::string error;
    HttpFailure failure = HttpFailure::Transport;
    if (!transfer.startError.empty())
    {
        error = transfer.startError;
    }
    else if (!transfer.stopReason.empty())
    {
        error = transfer.stopReason;
        failure = transfer.stopFailure;
    }
    else if (result == CURLE_OK)
    {
        error = "the server sent no status line";
    }
    else if (transfer.errorBuffer[0] != '\0')
    {
        error = transfer.errorBuffer;
    }
    else
    {
        error = curl_easy_strerror(result);
    }
    if (failure == HttpFailure::Transport && result == CURLE_OPERATION_TIMEDOUT)
    {
        failure = HttpFailure::TimedOut;
        error = "timed out: " + error;
    }
    transfer.response = HttpResponse();
    transfer.response.noResponse = true;
    transfer.response.failure = failure;
    transfer.response.error = error;
    if (!transfer.sink)
    {
        Log::Warning("HTTP " + transfer.request.method + " " + LoggableUrl(transfer.request.url) + ": no response (" +
                     error + ")");
    }
}

bool HttpClient::ResendOnNewConnection(Transfer& transfer, int curlResult)
{
    if (transfer.resent || !transfer.added || !transfer.startError.empty() || !transfer.stopReason.empty())
    {
        return false;
    }
    const auto result = static_cast<CURLcode>(curlResult);
    HttpBrokenExchange exchange;
    exchange.method = transfer.request.method;
    // A reset or broken pipe on either side of the exchange, or a close with no reply at all.
    exchange.connectionBroke = result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING;
    if (!exchange.connectionBroke)
    {
        return false;
    }
    // What the engine counts covers its own attempts too: it already sends a request again
    // itself when a reused connection gives no reply, on a new connection, which then counts.
    long connects = 1;
    long headerBytes = 0;
    long requestBytes = 1;
    curl_off_t uploaded = 1;
    curl_easy_getinfo(transfer.easy, CURLINFO_NUM_CONNECTS, &connects);
    curl_easy_getinfo(transfer.easy, CURLINFO_HEADER_SIZE, &headerBytes);
    curl_easy_getinfo(transfer.easy, CURLINFO_REQUEST_SIZE, &requestBytes);
    curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    exchange.reusedConnection = connects == 0;
    exchange.replyBegan = transfer.replyBegan || headerBytes > 0;
    exchange.requestLeft = requestBytes != 0 || uploaded != 0;
    if (!ShouldResendOnNewConnection(exchange))
    {
        return false;
    }

    CURLM* multi = static_cast<CURLM*>(m_multi);
    curl_multi_remove_handle(multi, transfer.easy);
    transfer.added = false;
    if (curl_easy_setopt(transfer.easy, CURLOPT_FRESH_CONNECT, 1L) != CURLE_OK ||
        curl_multi_add_handle(multi, transfer.easy) != CURLM_OK)
    {
        return false; // finished as it ended
    }
    transfer.added = true;
    transfer.resent = true;
    Log::Info("HTTP " + transfer.request.method + " " + LoggableUrl(transfer.request.url) +
              ": the kept-alive connection broke before the reply (" +
              (transfer.errorBuffer[0] != '\0' ? std::string(transfer.errorBuffer) : curl_easy_strerror(result)) +
              "); sent again on a new connection");
    transfer.response = HttpResponse();
    transfer.bodyStarted = false;
    transfer.replyBegan = false;
    transfer.errorBuffer[0] = '\0';
    return true;
}

void HttpClient::Poll()
{
    if (m_polling)
    {
        return; // called from a callback: the outer Poll carries on
    }
    m_polling = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_polling};

    std::vector<std::pair<uint64_t, int>> ended;
    for (uint64_t id : m_failedAtStart)
    {
        ended.emplace_back(id, static_cast<int>(CURLE_FAILED_INIT));
    }
    m_failedAtStart.clear();

    if (m_multi != nullptr)
    {
        int running = 0;
        curl_multi_perform(static_cast<CURLM*>(m_multi), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(m_multi), &left))
        {
            if (message->msg != CURLMSG_DONE)
            {
                continue;
            }
            void* privateData = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
            ended.emplace_back(static_cast<Transfer*>(privateData)->id, static_cast<int>(message->data.result));
        }
    }

    bool resent = false;
    for (auto entry = ended.begin(); entry != ended.end();)
    {
        auto it = m_transfers.find(entry->first);
        if (it != m_transfers.end() && ResendOnNewConnection(*it->second, entry->second))
        {
            resent = true;
            entry = ended.erase(entry);
        }
        else
        {
            ++entry;
        }
    }
    if (resent)
    {
        // Under way now rather than at the next poll.
        int running = 0;
        curl_multi_perform(static_cast<CURLM*>(m_multi), &running);
    }

    // Every ended transfer is taken out before its callback runs, so a callback may cancel or
    // start others (a cancelled one that had also ended is skipped here).
    for (const auto& [id, result] : ended)
    {
        auto it = m_transfers.find(id);
        if (it == m_transfers.end())
        {
            continue;
        }
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        m_transfers.erase(it);
        if (transfer->added)
        {
            curl_multi_remove_handle(static_cast<CURLM*>(m_multi), transfer->easy);
            transfer->added = false;
        }
        Finish(*transfer, result);
        if (!transfer->callback)
        {
            continue;
        }
        try
        {
            transfer->callback(transfer->response);
        }
        catch (const std::exception& exception)
        {
            Log::Error("HTTP " + transfer->request.method + " " + LoggableUrl(transfer->request.url) +
                       ": the completion callback threw: " + exception.what());
        }
        catch (...)
        {
            Log::Error("HTTP " + transfer->request.method + " " + LoggableUrl(transfer->request.url) +
                       ": the completion callback threw an unknown exception");
        }
    }
}

bool HttpClient::PollLoop(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    if (m_polling)
    {
        Log::Warning("HttpClient: waiting for requests from inside a completion callback is not possible");
        return done();
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        Poll();
        if (done())
        {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
        {
            return false;
        }
        const auto step = std::min<std::chrono::steady_clock::duration>(POLL_WAIT_STEP, deadline - now);
        const auto waitMs = std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(step).count());
        if (m_multi != nullptr)
        {
            curl_multi_poll(static_cast<CURLM*>(m_multi), nullptr, 0, static_cast<int>(waitMs), nullptr);
        }
    }
}

bool HttpClient::WaitAll(std::chrono::milliseconds timeout)
{
    return PollLoop([this] { return m_transfers.empty(); }, timeout);
}

bool HttpClient::PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    return PollLoop(done, timeout);
}

bool HttpClient::SetExtraCaFile(const std::filesystem::path& path)
{
    if (path.empty())
    {
        m_extraCaFile.clear();
        m_extraCaPem.reset();
        TrustChanged();
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        Log::Error("HttpClient: cannot read the CA file " + path.string());
        return false;
    }
    auto pem = std::make_shared<std::string>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const std::vector<X509*> certificates = ReadPemCertificates(*pem);
    const bool any = !certificates.empty();
    for (X509* certificate : certificates)
    {
        X509_free(certificate);
    }
    if (!any)
    {
        Log::Error("HttpClient: the CA file " + path.string() + " holds no PEM certificate");
        return false;
    }
    m_extraCaFile = path;
    m_extraCaPem = std::move(pem);
    TrustChanged();
    return true;
}

void HttpClient::TrustChanged()
{
    m_trust.reset();
    // Kept until the engine whose connections used it is gone.
    if (m_sessionShare)
    {
        m_oldSessionShares.push_back(std::move(m_sessionShare));
    }
    m_connectionsOfOldTrust = true;
    RetireConnectionsOfOldTrust();
}

void HttpClient::RetireConnectionsOfOldTrust()
{
    if (!m_connectionsOfOldTrust || !m_transfers.empty() || m_polling)
    {
        return;
    }
    // With no transfer attached, a new engine is the one way to close every kept connection.
    if (m_multi != nullptr)
    {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    }
    m_multi = curl_multi_init();
    if (m_multi == nullptr)
    {
        Log::Error("HttpClient: the transfer engine could not be created; every request will fail");
    }
    m_oldSessionShares.clear();
    m_connectionsOfOldTrust = false;
}

const std::shared_ptr<void>& HttpClient::SessionShare()
{
    if (!m_sessionShare)
    {
        CURLSH* share = curl_share_init();
        if (share != nullptr)
        {
            // Main thread only, so the share needs no locks.
            if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK)
            {
                m_sessionShare = std::shared_ptr<void>(share, [](void* p) { curl_share_cleanup(static_cast<CURLSH*>(p)); });
            }
            else
            {
                curl_share_cleanup(share);
            }
        }
    }
    return m_sessionShare;
}

} // namespace Platform
