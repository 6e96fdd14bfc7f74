#pragma once

#include "platform/HttpClient.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace Platform
{

struct WebDownloadOptions
{
    HttpHeaders headers;
    // The transfer is aborted as soon as the body would grow past this many bytes (or the
    // server announces a longer one); 0 = no cap.
    uint64_t maxBytes = 0;
    std::chrono::milliseconds connectTimeout = HttpRequest::DEFAULT_CONNECT_TIMEOUT;
    // Limit for the whole download; 0 = none (large files on slow links), the speed floor
    // still applies.
    std::chrono::milliseconds totalTimeout{0};
    // The download fails as timed out when it moves fewer than this many bytes a second for
    // `lowSpeedTime` (a server that drips a few bytes a second); 0 = no floor.
    uint32_t minimumBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedTime{30};
};

// A GET of a file (image, video, bundle) whose state the caller reads frame by frame. It
// starts when constructed and is driven by the client's Poll; an HTTP status outside 2xx
// counts as an error (redirects are not followed). Abort, or destroying a running download,
// stops the transfer and closes its connection at once. A download must not outlive its
// client.
class WebDownload
{
public:
    explicit WebDownload(std::string url, WebDownloadOptions options = {}, HttpClient& client = HttpClient::Shared());
    ~WebDownload();
    WebDownload(const WebDownload&) = delete;
    WebDownload& operator=(const WebDownload&) = delete;

    const std::string& Url() const { return m_url; }

    uint64_t BytesReceived() const { return m_bytesReceived; }
    // The length the server announced ("Content-Length"), or -1 while unknown.
    int64_t ExpectedLength() const { return m_expectedLength; }
    // 0 to 1: bytes received over the announced length; without a length 0 until done, then 1.
    float Progress() const;

    // Finished: successfully, with an error, or aborted.
    bool IsDone() const { return m_done; }
    bool HasError() const { return !m_error.empty(); }
    // Empty unless the download failed.
    const std::string& Error() const { return m_error; }
    // Why it failed: HttpFailure::None unless it did; TimedOut for the time-outs and the speed
    // floor; Stopped for an error status, the byte cap and Abort.
    HttpFailure Failure() const { return m_failure; }
    // The HTTP status of the reply, 0 while none arrived.
    int StatusCode() const { return m_statusCode; }

    // The received bytes, complete once done without error.
    const std::string& Data() const { return m_data; }
    std::string TakeData() { return std::move(m_data); }

    // Stops a running download: it is done with the error "aborted" and its data is dropped.
    void Abort();

private:
    bool OnBody(const HttpResponse& head, const char* data, size_t size, std::string& stopReason);
    void OnEnded(const HttpResponse& response);

    HttpClient& m_client;
    std::string m_url;
    uint64_t m_maxBytes = 0;
    uint64_t m_transferId = 0;
    uint64_t m_bytesReceived = 0;
    int64_t m_expectedLength = -1;
    bool m_headChecked = false;
    bool m_done = false;
    int m_statusCode = 0;
    std::string m_error;
    HttpFailure m_failure = HttpFailure::None;
    std::string m_data;
};

} // namespace Platform
