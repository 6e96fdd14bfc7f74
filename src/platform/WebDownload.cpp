/*
 * Collects the body of one HTTP GET in memory and keeps its state readable between polls. The
 * constructor starts the transfer on the client, which hands body pieces to OnBody and the end to
 * OnEnded; Abort ends it from the caller's side. Both endings set m_done and clear the transfer
 * id, and a failed one leaves m_error filled and m_data empty.
 */
#include "platform/WebDownload.h"

#include <algorithm>

namespace Platform
{

namespace
{

// Only a 2xx reply carries the file; a redirect is not followed and counts as an error.
bool IsSuccess(int statusCode)
{
    return statusCode >= 200 && statusCode < 300;
}

std::string HttpErrorText(int statusCode, const std::string& reason)
{
    // A 404 with the reason "Not Found" gives "HTTP 404 Not Found"; with an empty reason it is
    // just "HTTP 404".
    std::string text = "HTTP " + std::to_string(statusCode);
    if (!reason.empty())
    {
        text += " " + reason;
    }
    return text;
}

std::string CapText(uint64_t maxBytes)
{
    return "the download is larger than its limit of " + std::to_string(maxBytes) + " bytes";
}

} // namespace

WebDownload::WebDownload(std::string url, WebDownloadOptions options, HttpClient& client)
    : m_client(client), m_url(std::move(url)), m_maxBytes(options.maxBytes)
{
    HttpRequest request;
    request.method = "GET";
    request.url = m_url;
    request.headers = std::move(options.headers);
    request.connectTimeout = options.connectTimeout;
    request.totalTimeout = options.totalTimeout;
    request.minimumBytesPerSecond = options.minimumBytesPerSecond;
    request.lowSpeedTime = options.lowSpeedTime;
    // Both callbacks capture this, so the object must stay at its address while the transfer runs;
    // the destructor cancels one still under way.
    m_transferId = m_client.StartTransfer(
        std::move(request), [this](const HttpResponse& response) { OnEnded(response); },
        [this](const HttpResponse& head, const char* data, size_t size, std::string& stopReason)
        { return OnBody(head, data, size, stopReason); });
}

WebDownload::~WebDownload()
{
    if (!m_done)
    {
        m_client.Cancel(m_transferId);
    }
}

float WebDownload::Progress() const
{
    if (m_done && m_error.empty())
    {
        return 1.0f;
    }
    // An announced length of 0 or -1 is skipped here, which also avoids a division by zero.
    if (m_expectedLength > 0)
    {
        return std::min(1.0f, static_cast<float>(static_cast<double>(m_bytesReceived) /
                                                 static_cast<double>(m_expectedLength)));
    }
    return 0.0f;
}

void WebDownload::Abort()
{
    if (m_done)
    {
        return;
    }
    m_client.Cancel(m_transferId);
    m_transferId = 0;
    m_done = true;
    m_error = "aborted";
    m_failure = HttpFailure::Stopped;
    m_data.clear();
}

bool WebDownload::OnBody(const HttpResponse& head, const char* data, size_t size, std::string& stopReason)
{
    if (!m_headChecked)
    {
        m_headChecked = true;
        m_statusCode = head.statusCode;
        if (!IsSuccess(head.statusCode))
        {
            // The error page itself is of no use to the caller.
            stopReason = HttpErrorText(head.statusCode, head.reasonPhrase);
            return false;
        }
        m_expectedLength = AnnouncedLength(head.headers);
        if (m_maxBytes > 0 && m_expectedLength > 0 && static_cast<uint64_t>(m_expectedLength) > m_maxBytes)
        {
            stopReason = CapText(m_maxBytes);
            return false;
        }
    }
    // Checked before appending, so m_data never outgrows the cap: with a limit of 1000 and 900
    // received, 100 more fit and 101 stop the transfer.
    if (m_maxBytes > 0 && m_bytesReceived + size > m_maxBytes)
    {
        stopReason = CapText(m_maxBytes);
        return false;
    }
    m_data.append(data, size);
    // Counted apart from m_data's size, so the cap and the progress stay right after TakeData has
    // moved the bytes out.
    m_bytesReceived += size;
    return true;
}

void WebDownload::OnEnded(const HttpResponse& response)
{
    m_done = true;
    m_transferId = 0;
    if (response.noResponse)
    {
        m_error = response.error.empty() ? std::string("the download failed") : response.error;
        m_failure = response.failure;
        m_data.clear();
        return;
    }
    m_statusCode = response.statusCode;
    if (!IsSuccess(response.statusCode))
    {
        m_error = HttpErrorText(response.statusCode, response.reasonPhrase);
        m_failure = HttpFailure::Stopped;
        m_data.clear();
        return;
    }
    // No body piece came, as with an empty file, so the length is read from the final reply
    // instead.
    if (!m_headChecked)
    {
        m_expectedLength = AnnouncedLength(response.headers);
    }
}

} // namespace Platform
