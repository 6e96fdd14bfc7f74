/*
 * Keeps downloaded promotion videos on disk together with a list that says which address has which
 * file and when it was last stamped. Init loads the list and drops expired entries; CacheVideo
 * then starts a download routine on the owner for an address that has no file yet. GetCachedVideo
 * hands out a path only if the file is really there. The list in memory is the working copy, and
 * changes to it are written out whole. The routines use this object's lists, so it must outlive
 * them.
 */
#include "ads/CrossPromotionCache.h"

#include "ads/CrossPromotionManager.h"
#include "core/Date.h"
#include "core/utils/StringExtensions.h"
#include "platform/App.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/WebDownload.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace
{

using Core::Utils::Date;

// Writes the lowest byte first, whatever the machine's own order: 258 (0x102) becomes the bytes 02
// 01 00 00. The shifts work on the unsigned value, so negative numbers keep their bit pattern.
void PutInt32(std::string& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

void PutInt64(std::string& out, int64_t value)
{
    const auto bits = static_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8)
    {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

void PutText(std::string& out, const std::string& text)
{
    PutInt32(out, static_cast<int32_t>(text.size()));
    out += text;
}

// Reads the list file's fields, failing on anything that runs past the end.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    size_t Left() const { return m_bytes.size() - m_at; }

    bool Int(uint64_t& value, int bytes)
    {
        // Checked before reading, so a failed read leaves both the value and the position
        // unchanged.
        if (Left() < static_cast<size_t>(bytes))
        {
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i)
        {
            // The step through unsigned char stops bytes of 0x80 and above from being
            // sign-extended into the higher bits.
            value |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        }
        m_at += static_cast<size_t>(bytes);
        return true;
    }
    bool Int32(int32_t& value)
    {
        uint64_t bits = 0;
        if (!Int(bits, 4))
        {
            return false;
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return true;
    }
    bool Int64(int64_t& value)
    {
        uint64_t bits = 0;
        if (!Int(bits, 8))
        {
            return false;
        }
        value = static_cast<int64_t>(bits);
        return true;
    }
    bool Text(std::string& text)
    {
        int32_t length = 0;
        // The sign is tested before the cast, because a negative length would turn into a huge
        // size_t. A length of 0 is valid and gives an empty text.
        if (!Int32(length) || length < 0 || static_cast<size_t>(length) > Left())
        {
            return false;
        }
        text.assign(m_bytes.substr(m_at, static_cast<size_t>(length)));
        m_at += static_cast<size_t>(length);
        return true;
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

bool FileExists(const std::string& path)
{
    // With the error code overload a failing lookup does not throw; it counts as no file, and so
    // does a folder.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The smallest entry: two empty texts and the time stamp.
constexpr size_t MIN_ENTRY_BYTES = 4 + 8 + 4;

} // namespace

CrossPromotionCache::CrossPromotionCache(Platform::Component* owner) : m_owner(owner)
{
}

std::string CrossPromotionCache::ListFilePath()
{
    return Platform::App::DataPath().string() + LIST_PATH;
}

std::string CrossPromotionCache::ComposeVideoPath(const std::string& address, const std::string& format)
{
    // The name depends only on address and format, so the list need not store paths. The same
    // address in two formats gives two files.
    return Platform::App::DataPath().string() + VIDEO_PATH + Core::Utils::StringExtensions::CalculateMD5Hash(address) +
           "." + format;
}

std::optional<std::string> CrossPromotionCache::FormatOf(std::string_view address)
{
    // Without a query or fragment, end is npos and substr keeps the whole address. For
    // "/a/clip.mp4?x=1" the path is "/a/clip.mp4", the file name "clip.mp4" and the format "mp4".
    const size_t end = address.find_first_of("?#");
    std::string_view path = address.substr(0, end);
    const size_t scheme = path.find("://");
    if (scheme != std::string_view::npos)
    {
        // The host is no part of the path: "https://example.com" has no extension.
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    const size_t lastSlash = path.rfind('/');
    // Only the last path part is searched, so a dot in a folder name, as in "/v1.2/clip", is not
    // taken for an extension.
    const std::string_view fileName = lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
    {
        return std::nullopt;
    }
    const std::string_view format = fileName.substr(dot + 1);
    // The format becomes part of a file name, so anything but a few letters or digits is refused.
    // "clip." fails as empty. The cast is needed because isalnum is undefined for negative char
    // values.
    if (format.empty() || format.size() > MAX_FORMAT_LENGTH ||
        !std::all_of(format.begin(), format.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
    {
        return std::nullopt;
    }
    return std::string(format);
}

std::string CrossPromotionCache::EncodeList(const std::vector<CPCacheData>& entries)
{
    std::string out;
    // The count comes first, so an empty list is four zero bytes, which is different from an empty
    // file: that one does not decode.
    PutInt32(out, static_cast<int32_t>(entries.size()));
    for (const CPCacheData& entry : entries)
    {
        PutText(out, entry.URL);
        PutInt64(out, entry.timeStamp);
        PutText(out, entry.format);
    }
    return out;
}

std::optional<std::vector<CrossPromotionCache::CPCacheData>> CrossPromotionCache::DecodeList(std::string_view bytes)
{
    Reader reader(bytes);
    int32_t count = 0;
    // Bounds the count by what the remaining bytes could hold, before memory is reserved for it.
    // With 40 bytes left and at least 16 per entry, a count of 2 passes and 3 is refused.
    if (!reader.Int32(count) || count < 0 || static_cast<size_t>(count) > reader.Left() / MIN_ENTRY_BYTES)
    {
        return std::nullopt;
    }
    std::vector<CPCacheData> entries(static_cast<size_t>(count));
    for (CPCacheData& entry : entries)
    {
        if (!reader.Text(entry.URL) || !reader.Int64(entry.timeStamp) || !reader.Text(entry.format))
        {
            return std::nullopt;
        }
    }
    if (reader.Left() != 0)
    {
        return std::nullopt;
    }
    return entries;
}

void CrossPromotionCache::Init()
{
    // The list must be loaded first, since the clean-up works on the entries in memory.
    LoadListFromDisk();
    CleanOutDates();
}

void CrossPromotionCache::LoadListFromDisk()
{
    const std::string path = ListFilePath();
    // No file is normal before the first save: the list in memory stays as it is and nothing is
    // logged.
    if (!FileExists(path))
    {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<std::vector<CPCacheData>> entries = DecodeList(bytes);
    if (!entries)
    {
        Platform::Log::Warning("The cached promotion video list does not decode; it starts empty");
        m_knowUrls.clear();
        return;
    }
    m_knowUrls = std::move(*entries);
}

void CrossPromotionCache::SaveListToDisk() const
{
    std::string error;
    // A failed save is only logged. The list in memory stays right, and the next successful save
    // writes it in full.
    if (!Platform::AtomicFile::Write(ListFilePath(), EncodeList(m_knowUrls), &error))
    {
        Platform::Log::Warning("The cached promotion video list was not saved: " + error);
    }
}

void CrossPromotionCache::CacheVideo(const std::string& address)
{
    // The refreshing check also renews the stamp of a video that is already here, so asking for it
    // again postpones its expiry.
    if (address.empty() || IsVideoCached(address, true))
    {
        return;
    }
    std::optional<std::string> format = FormatOf(address);
    if (!format)
    {
        Platform::Log::Warning("Promotion video " + address + " is not cached: its name has no usable extension");
        return;
    }
    Platform::Component* owner = m_owner.Get();
    if (owner == nullptr)
    {
        return;
    }
    // The routine itself turns away an address that is already being fetched, so repeated calls
    // are harmless.
    owner->StartRoutine(DownloadVideo(address, *format), "CrossPromotionCache.DownloadVideo");
}

bool CrossPromotionCache::IsVideoCached(const std::string& address, bool refresh)
{
    bool cached = false;
    bool missing = false;
    for (CPCacheData& entry : m_knowUrls)
    {
        if (entry.URL != address)
        {
            continue;
        }
        if (FileExists(ComposeVideoPath(address, entry.format)))
        {
            if (refresh)
            {
                entry.timeStamp = Date::GetEpochTimeSeconds();
                SaveListToDisk();
            }
            cached = true;
            // Stops at the first entry whose file exists, so only that one is stamped.
            break;
        }
        missing = true;
    }
    // Removal waits until the loop is over, because erasing inside it would invalidate the
    // iteration. It takes out all entries of the address, so it is skipped if one of them still
    // has its file.
    if (missing && !cached)
    {
        RemoveUrlFromCachedList(address);
    }
    return cached;
}

std::optional<std::string> CrossPromotionCache::GetVideoPath(const std::string& address) const
{
    for (const CPCacheData& entry : m_knowUrls)
    {
        if (entry.URL == address)
        {
            return ComposeVideoPath(address, entry.format);
        }
    }
    return std::nullopt;
}

std::optional<std::string> CrossPromotionCache::GetCachedVideo(const std::string& address)
{
    // Looks without refreshing: fetching the path for playback does not extend the entry's life.
    if (!IsVideoCached(address, false))
    {
        return std::nullopt;
    }
    std::optional<std::string> path = GetVideoPath(address);
    // The check above accepts any entry of the address, while GetVideoPath names the first one, so
    // that very file is checked too.
    if (!path || !FileExists(*path))
    {
        return std::nullopt;
    }
    return path;
}

void CrossPromotionCache::RemoveUrlFromCachedList(const std::string& address)
{
    std::erase_if(m_knowUrls, [&address](const CPCacheData& entry) { return entry.URL == address; });
    SaveListToDisk();
}

void CrossPromotionCache::CalculateExpireDate()
{
    // Without settings this stays 0 and the minimum applies. The setting is in milliseconds:
    // 432000000 gives 432000 seconds, while anything below 259200000 is raised to 259200.
    int64_t expireMs = 0;
    if (auto settings = Grovik::CrossPromotionManager::GlobalSettings())
    {
        expireMs = settings->videoCacheExpireTime;
    }
    m_expireTimeSeconds = expireMs < MIN_EXPIRE_TIME_SECONDS * 1000 ? MIN_EXPIRE_TIME_SECONDS : expireMs / 1000;
}

void CrossPromotionCache::DeleteFromDisk(const std::string& address)
{
    std::optional<std::string> path = GetVideoPath(address);
    // Removes the file of the first entry only and leaves the list alone; IsVideoCached drops the
    // entry once it finds no file.
    if (path && FileExists(*path))
    {
        std::error_code error;
        std::filesystem::remove(*path, error);
    }
}

void CrossPromotionCache::CleanOutDates()
{
    CalculateExpireDate();
    const int64_t now = Date::GetEpochTimeSeconds();
    bool removed = false;
    // Walks backwards so that an erase moves only entries already visited. The test comes before
    // the decrement, so index 0 is still handled and an empty list ends at once.
    for (size_t i = m_knowUrls.size(); i-- > 0;)
    {
        // The limit itself still counts as fresh: with a stamp of 1000000 and an expiry of 259200,
        // the entry stays at 1259200 and goes at 1259201.
        if (now - m_knowUrls[i].timeStamp > m_expireTimeSeconds)
        {
            const std::string address = m_knowUrls[i].URL;
            // Only this entry's file: another entry of the address may name another format.
            std::error_code error;
            std::filesystem::remove(ComposeVideoPath(address, m_knowUrls[i].format), error);
            m_knowUrls.erase(m_knowUrls.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    // One save covers all removals of the walk.
    if (removed)
    {
        SaveListToDisk();
    }
}

// Both texts are taken by value, because the routine goes on after its caller's strings may be
// gone.
Platform::Routine CrossPromotionCache::DownloadVideo(std::string address, std::string format)
{
    if (std::find(m_downloadingVideos.begin(), m_downloadingVideos.end(), address) != m_downloadingVideos.end())
    {
        co_return;
    }
    m_downloadingVideos.push_back(address);
    // The address leaves the in-progress list however the routine ends (its owner may go).
    struct InProgress
    {
        std::vector<std::string>& list;
        std::string address;
        ~InProgress() { std::erase(list, address); }
    } inProgress{m_downloadingVideos, address};

    Platform::WebDownloadOptions options;
    options.maxBytes = MAX_VIDEO_BYTES;
    auto download = std::make_unique<Platform::WebDownload>(address, std::move(options));
    co_await Platform::WaitUntil{[&download] { return download->IsDone(); }};
    if (download->HasError())
    {
        // On failure the address is not listed, so a later CacheVideo can try again.
        Platform::Log::Warning("Promotion video " + address + " did not download: " + download->Error());
        co_return;
    }
    std::string error;
    if (!Platform::AtomicFile::Write(ComposeVideoPath(address, format), download->Data(), &error))
    {
        Platform::Log::Warning("Promotion video " + address + " was not saved: " + error);
        co_return;
    }
    // Listed only after the file is written, so an entry does not point at a half-finished video.
    m_knowUrls.push_back(CPCacheData{address, Date::GetEpochTimeSeconds(), format});
    SaveListToDisk();
}
