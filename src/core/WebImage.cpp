#include "core/WebImage.h"

#include "ads/Dispatcher.h"
#include "core/Date.h"
#include "core/utils/CoroutineHelper.h"
#include "core/utils/Utf8.h"
#include "platform/App.h"
#include "platform/ImageDecoding.h"
#include "platform/Log.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/WebDownload.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

struct WebImage::PendingRequest
{
    std::string key;
    uint64_t codedURL = 0;
    // The transfer to abort on cancel; none for image downloads, which finish and fill the
    // caches even when nobody waits for them any more.
    Platform::WebDownload* transfer = nullptr;
    bool registered = true;
};

// One image file operation in flight, released when the holder goes away (also when the routine
// holding it is stopped).
class WebImage::IoSlot
{
public:
    IoSlot() { ++s_IO_OperationsCounter; }
    ~IoSlot() { --s_IO_OperationsCounter; }
    IoSlot(const IoSlot&) = delete;
    IoSlot& operator=(const IoSlot&) = delete;
};

// Unregisters its request when the routine that carries it ends or is stopped.
class WebImage::Registration
{
public:
    explicit Registration(PendingPointer pending) : m_pending(std::move(pending)) {}
    ~Registration() { RemoveRequest(m_pending); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    PendingPointer m_pending;
};

namespace
{

WebImage::CacheTimeoutSource g_cacheTimeoutSource;

// The address without its query and fragment: enough to tell which image it was, without any
// token the query may carry.
std::string UrlForLog(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
    {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
        {
            return false;
        }
    }
    return true;
}

bool IsWebUrl(const std::string& url)
{
    return (StartsWithNoCase(url, "http://") && url.size() > 7) || (StartsWithNoCase(url, "https://") && url.size() > 8);
}

template <class Callback, class... Args>
void Notify(const Callback& callback, const char* what, Args&&... args)
{
    if (!callback)
    {
        return;
    }
    try
    {
        callback(std::forward<Args>(args)...);
    }
    catch (const std::exception& error)
    {
        Platform::Log::Warning(std::string("WebImage: the ") + what + " callback threw: " + error.what());
    }
    catch (...)
    {
        Platform::Log::Warning(std::string("WebImage: the ") + what + " callback threw");
    }
}

// The transfer stopped itself at its byte cap (it keeps no count of the refused bytes).
bool StoppedAtByteCap(const Platform::WebDownload& download)
{
    return download.HasError() && download.Error().find("larger than its limit") != std::string::npos;
}

// Watches the size of one transfer: reports it to analytics once past the trigger size and
// tells when it has gone past the hard limit.
class SizeWatch
{
public:
    explicit SizeWatch(std::string url) : m_url(std::move(url)) {}

    bool Exceeded(const Platform::WebDownload& download)
    {
        const int64_t announced = download.ExpectedLength();
        const auto received = static_cast<int64_t>(download.BytesReceived());
        const bool over = StoppedAtByteCap(download) || announced > WebImage::MAX_SIZE_BYTES
                          || received > WebImage::MAX_SIZE_BYTES;
        if (!m_reported
            && (over || announced > WebImage::ANALYTICS_TRIGGER_SIZE_DEFAULT
                || received > WebImage::ANALYTICS_TRIGGER_SIZE_DEFAULT))
        {
            m_reported = true;
            Core::Analytics::Dispatcher::SendEvent(WebImage::OVER_SIZE_EVENT,
                                                   {{"url", JsonValue(m_url)},
                                                    {"contentLength", JsonValue(announced)},
                                                    {"downloadedBytes", JsonValue(received)}});
        }
        return over;
    }

private:
    std::string m_url;
    bool m_reported = false;
};

bool ReadWholeFile(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Replaces the file in one step, so a crash never leaves half an image behind.
bool WriteWholeFile(const fs::path& path, const std::string& bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fs::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out)
        {
            out.close();
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec)
    {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

// Seconds since the file was last written; nothing when it does not exist.
std::optional<double> FileAgeSeconds(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        return std::nullopt;
    }
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec)
    {
        return std::nullopt;
    }
    return std::chrono::duration<double>(fs::file_time_type::clock::now() - written).count();
}

// The resolved path when it lies inside the app's cache folder (links followed).
std::optional<fs::path> InsideCacheFolder(const fs::path& path)
{
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(Platform::App::CachePath(), ec);
    if (ec || path.empty())
    {
        return std::nullopt;
    }
    const fs::path resolved = fs::weakly_canonical(path.is_absolute() ? path : base / path, ec);
    if (ec)
    {
        return std::nullopt;
    }
    auto baseIt = base.begin();
    auto it = resolved.begin();
    for (; baseIt != base.end(); ++baseIt, ++it)
    {
        if (baseIt->empty())
        {
            continue; // a trailing separator
        }
        if (it == resolved.end() || *it != *baseIt)
        {
            return std::nullopt;
        }
    }
    for (; it != resolved.end(); ++it)
    {
        if (!it->empty())
        {
            return resolved;
        }
    }
    return std::nullopt; // the folder itself
}

int32_t JavaStyleHash(const std::u16string& units, size_t begin, size_t end)
{
    uint32_t hash = 0;
    for (size_t i = begin; i < end; ++i)
    {
        hash = 31u * hash + static_cast<uint32_t>(units[i]);
    }
    return static_cast<int32_t>(hash);
}

std::u16string ToUtf16(const std::string& text)
{
    std::u16string units;
    units.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end)
    {
        char32_t code = Core::Utils::Utf8::Decode(p, end);
        if (code >= 0x10000)
        {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return units;
}

} // namespace

uint64_t WebImage::GetHashCodeInt64(const std::string& input)
{
    const std::u16string units = ToUtf16(input);
    const auto half = static_cast<size_t>(static_cast<float>(units.size()) * 0.5f);
    const int32_t first = JavaStyleHash(units, 0, half);
    const int32_t second = JavaStyleHash(units, half, units.size());
    return (static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32)
           | static_cast<uint64_t>(static_cast<int64_t>(second));
}

fs::path WebImage::GetCacheFilePath(uint64_t codedURL)
{
    return Platform::App::CachePath() / ("CACHE" + std::to_string(codedURL));
}

void WebImage::SetCacheTimeoutSource(CacheTimeoutSource source)
{
    g_cacheTimeoutSource = std::move(source);
}

double WebImage::CacheTimeoutSeconds()
{
    int64_t milliseconds = DEFAULT_SETTINGS_CACHE_TIMEOUT_MS;
    if (g_cacheTimeoutSource)
    {
        try
        {
            milliseconds = g_cacheTimeoutSource();
        }
        catch (const std::exception& error)
        {
            Platform::Log::Warning(std::string("WebImage: the image cache time-out could not be read: ") + error.what());
        }
    }
    return std::max(DEFAULT_CACHE_TIMEOUT, static_cast<double>(milliseconds / 1000));
}

void WebImage::ClearCache()
{
    s_cachedImages.clear();
    ++s_clearCount;
}

WebImage::PendingPointer WebImage::AddRequest(const std::string& key, uint64_t codedURL, Platform::WebDownload* request)
{
    auto pending = std::make_shared<PendingRequest>();
    pending->key = key;
    pending->codedURL = codedURL;
    pending->transfer = request;
    s_onGoingRequests[key][codedURL].push_back(pending);
    return pending;
}

bool WebImage::RemoveRequest(const PendingPointer& pending)
{
    if (!pending || !pending->registered)
    {
        return false;
    }
    pending->registered = false;
    auto keyIt = s_onGoingRequests.find(pending->key);
    if (keyIt == s_onGoingRequests.end())
    {
        return true;
    }
    auto codeIt = keyIt->second.find(pending->codedURL);
    if (codeIt != keyIt->second.end())
    {
        std::vector<PendingPointer>& requests = codeIt->second;
        requests.erase(std::remove(requests.begin(), requests.end(), pending), requests.end());
        if (requests.empty())
        {
            keyIt->second.erase(codeIt);
        }
    }
    if (keyIt->second.empty())
    {
        s_onGoingRequests.erase(keyIt);
    }
    return true;
}

void WebImage::CancelRequest(const std::string& key)
{
    if (key.empty())
    {
        Platform::Log::Warning("WebImage: cancel without a cancel key ignored");
        return;
    }
    auto keyIt = s_onGoingRequests.find(key);
    if (keyIt == s_onGoingRequests.end())
    {
        return;
    }
    // Taken out first: aborting a transfer must not find the key half cleared.
    std::map<uint64_t, std::vector<PendingPointer>> requests = std::move(keyIt->second);
    s_onGoingRequests.erase(keyIt);
    for (auto& [code, list] : requests)
    {
        for (const PendingPointer& pending : list)
        {
            pending->registered = false;
            if (pending->transfer != nullptr && !pending->transfer->IsDone())
            {
                pending->transfer->Abort();
            }
        }
    }
}

size_t WebImage::PendingRequestCount(const std::string& key)
{
    auto keyIt = s_onGoingRequests.find(key);
    if (keyIt == s_onGoingRequests.end())
    {
        return 0;
    }
    size_t count = 0;
    for (const auto& [code, list] : keyIt->second)
    {
        count += list.size();
    }
    return count;
}

void WebImage::RunRoutine(Platform::Routine routine)
{
    Core::Utils::CoroutineHelper* helper = Core::Utils::CoroutineHelper::Instance();
    if (helper == nullptr)
    {
        return; // the application quits: the routine's registration goes with it
    }
    helper->Run(std::move(routine), "WebImage");
}

void WebImage::Request(const std::string& url, SuccessCallback successCallback, FailedCallback failedCallback,
                       ProgressCallback progressCallback, const std::string& cancelKey, float requestTimeout)
{
    std::string fullUrl = url;
    if (!m_prefixURL.empty() && fullUrl.find("http") == std::string::npos)
    {
        fullUrl = m_prefixURL + fullUrl;
    }
    const uint64_t code = GetHashCodeInt64(fullUrl);
    if (cancelKey.empty())
    {
        Platform::Log::Warning("WebImage: request for " + UrlForLog(fullUrl) + " without a cancel key ignored");
        return;
    }
    if (!IsWebUrl(fullUrl))
    {
        Platform::Log::Warning("WebImage: only http and https images are fetched, not " + UrlForLog(fullUrl));
        Notify(failedCallback, "failure", std::string("unsupported url"));
        return;
    }

    auto cached = s_cachedImages.find(code);
    if (cached != s_cachedImages.end())
    {
        if (std::shared_ptr<Platform::Texture2D> texture = cached->second.weakReference.lock())
        {
            Notify(progressCallback, "progress", Core::Utils::ProgressResponse{1.0f, true});
            Notify(successCallback, "success", ServerImage{texture, true});
            return;
        }
    }

    const fs::path file = GetCacheFilePath(code);
    const std::optional<double> age = FileAgeSeconds(file);
    PendingPointer pending = AddRequest(cancelKey, code, nullptr);
    if (age && *age < CacheTimeoutSeconds())
    {
        RunRoutine(DiskLoadRoutine(file, fullUrl, pending, std::move(successCallback), std::move(failedCallback),
                                   std::move(progressCallback), requestTimeout));
        return;
    }
    RunRoutine(DownloadRoutine(fullUrl, pending, std::move(successCallback), std::move(failedCallback),
                               std::move(progressCallback), requestTimeout));
}

void WebImage::LoadImageFromDisk(const std::string& filePath, SuccessCallback successCallback,
                                 FailedCallback failedCallback, ProgressCallback progressCallback,
                                 const std::string& cancelKey)
{
    const uint64_t code = GetHashCodeInt64(filePath);
    if (cancelKey.empty())
    {
        Platform::Log::Warning("WebImage: disk load of " + filePath + " without a cancel key ignored");
        return;
    }
    std::string plain = filePath;
    if (StartsWithNoCase(plain, "file://"))
    {
        plain.erase(0, 7);
    }
    std::optional<fs::path> resolved = InsideCacheFolder(fs::path(plain));
    if (!resolved)
    {
        Platform::Log::Warning("WebImage: images are read only from the cache folder, not from " + plain);
        Notify(failedCallback, "failure", std::string("unsupported path"));
        return;
    }
    std::error_code ec;
    if (!fs::is_regular_file(*resolved, ec))
    {
        Notify(failedCallback, "failure", std::string("file not found"));
        return;
    }
    PendingPointer pending = AddRequest(cancelKey, code, nullptr);
    RunRoutine(DiskLoadRoutine(*resolved, std::string(), pending, std::move(successCallback), std::move(failedCallback),
                               std::move(progressCallback), -1.0f));
}

Platform::Routine WebImage::DiskLoadRoutine(fs::path filePath, std::string url, PendingPointer pending,
                                            SuccessCallback successCallback, FailedCallback failedCallback,
                                            ProgressCallback progressCallback, float requestTimeout)
{
    Registration registration(pending);
    while (s_IO_OperationsCounter >= MAX_IO_OPERATIONS_PER_FRAME)
    {
        co_await Platform::EndOfFrame{};
        if (!pending->registered)
        {
            co_return;
        }
    }
    std::optional<IoSlot> slot;
    slot.emplace();
    std::string bytes;
    const bool read = ReadWholeFile(filePath, bytes);
    Platform::ImageDecoding::Result decoded;
    if (read)
    {
        decoded = Platform::ImageDecoding::Decode(bytes, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
    }
    if (decoded)
    {
        Finalise(pending->codedURL, decoded.texture, pending, successCallback);
        co_await Platform::EndOfFrame{};
        co_return;
    }

    const bool fromWeb = !url.empty();
    if (read)
    {
        Platform::Log::Warning("WebImage: the image file " + filePath.filename().string()
                               + " could not be decoded: " + decoded.error);
    }
    if (!fromWeb)
    {
        if (RemoveRequest(pending))
        {
            Notify(failedCallback, "failure", std::string(read ? "decode failed" : "file not found"));
        }
        co_await Platform::EndOfFrame{};
        co_return;
    }
    // A damaged copy of a download: throw it away and fetch the image again.
    std::error_code ec;
    fs::remove(filePath, ec);
    co_await Platform::EndOfFrame{};
    slot.reset();
    if (!pending->registered)
    {
        co_return;
    }
    co_await DownloadRoutine(std::move(url), pending, std::move(successCallback), std::move(failedCallback),
                             std::move(progressCallback), requestTimeout);
}

Platform::Routine WebImage::DownloadRoutine(std::string url, PendingPointer pending, SuccessCallback successCallback,
                                            FailedCallback failedCallback, ProgressCallback progressCallback,
                                            float requestTimeout)
{
    Registration registration(pending);
    Platform::WebDownloadOptions options;
    options.maxBytes = static_cast<uint64_t>(MAX_SIZE_BYTES);
    auto download = std::make_unique<Platform::WebDownload>(url, std::move(options));
    SizeWatch sizeWatch(url);
    double elapsed = 0.0;
    co_await Platform::NextFrame{};
    while (true)
    {
        elapsed += Platform::Time::DeltaTime();
        if (sizeWatch.Exceeded(*download))
        {
            download->Abort();
            Platform::Log::Warning("WebImage: " + UrlForLog(url) + " is larger than "
                                   + std::to_string(MAX_SIZE_BYTES) + " bytes");
            if (RemoveRequest(pending))
            {
                Notify(failedCallback, "failure", std::string("file too large"));
            }
            co_return;
        }
        if (pending->registered)
        {
            Notify(progressCallback, "progress", Core::Utils::ProgressResponse{download->Progress(), download->IsDone()});
        }
        if (download->HasError())
        {
            const std::string error = download->Error();
            if (RemoveRequest(pending))
            {
                Notify(failedCallback, "failure", error);
            }
            co_return;
        }
        if (download->IsDone())
        {
            std::string bytes = download->TakeData();
            Platform::ImageDecoding::Result decoded =
                Platform::ImageDecoding::Decode(bytes, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
            if (!decoded)
            {
                Platform::Log::Warning("WebImage: " + UrlForLog(url) + " is no usable image: " + decoded.error);
                if (RemoveRequest(pending))
                {
                    Notify(failedCallback, "failure", std::string("decode failed"));
                }
                co_return;
            }
            const uint64_t code = pending->codedURL;
            download.reset();
            Finalise(code, decoded.texture, pending, successCallback);
            decoded.texture.reset();
            co_await SaveRoutine(std::move(bytes), code);
            co_return;
        }
        if (requestTimeout != -1.0f && elapsed > static_cast<double>(requestTimeout))
        {
            if (RemoveRequest(pending))
            {
                Notify(failedCallback, "failure", std::string("timeout"));
            }
            co_return;
        }
        co_await Platform::NextFrame{};
    }
}

Platform::Routine WebImage::SaveRoutine(std::string bytes, uint64_t codedURL)
{
    while (s_IO_OperationsCounter >= MAX_IO_OPERATIONS_PER_FRAME)
    {
        co_await Platform::EndOfFrame{};
    }
    IoSlot slot;
    const fs::path file = GetCacheFilePath(codedURL);
    if (!WriteWholeFile(file, bytes))
    {
        Platform::Log::Warning("WebImage: the image file " + file.filename().string() + " could not be written");
    }
    co_await Platform::EndOfFrame{};
}

Platform::Routine WebImage::UpdateImageProgress(Platform::WebDownload& webRequest, ProgressCallback progressCallback,
                                                FailedCallback failCallback, bool ignoreFileSize)
{
    SizeWatch sizeWatch(webRequest.Url());
    while (true)
    {
        if (sizeWatch.Exceeded(webRequest) && !ignoreFileSize)
        {
            webRequest.Abort();
            Notify(failCallback, "failure", std::string("file too large"));
            co_return;
        }
        Notify(progressCallback, "progress", Core::Utils::ProgressResponse{webRequest.Progress(), webRequest.IsDone()});
        if (webRequest.IsDone())
        {
            co_return;
        }
        co_await Platform::NextFrame{};
    }
}

void WebImage::Finalise(uint64_t codedURL, const std::shared_ptr<Platform::Texture2D>& texture,
                        const PendingPointer& pending, const SuccessCallback& successCallback)
{
    CacheImage entry;
    entry.weakReference = texture;
    entry.isCached = false;
    entry.timeStamp = Core::Utils::Date::GetEpochTimeMills();
    if (RemoveRequest(pending))
    {
        Notify(successCallback, "success", ServerImage{texture, false});
    }
    AddImageToCache(codedURL, std::move(entry));
}

void WebImage::AddImageToCache(uint64_t codedURL, CacheImage entry)
{
    for (auto it = s_cachedImages.begin(); it != s_cachedImages.end();)
    {
        it = it->second.weakReference.expired() ? s_cachedImages.erase(it) : std::next(it);
    }
    // A live entry stays: its texture is the one everybody else already shows.
    s_cachedImages.emplace(codedURL, std::move(entry));
}
