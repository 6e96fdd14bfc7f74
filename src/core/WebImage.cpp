/*
 * Fetches images from the web or the app's cache folder, decodes them into textures and hands
 * these to callbacks. Request tries the textures still alive in memory, then a fresh copy on disk,
 * then a download, whose bytes are saved after the caller has its texture. Memory and disk are
 * both keyed by a 64-bit code of the address; two addresses can share a code, so the address is
 * compared too. RemoveRequest decides whether a routine may still make its final callback. The
 * shared static maps and counters are used without a lock here, so calls and routines belong on
 * one thread.
 */
#include "core/WebImage.h"

#include "ads/Dispatcher.h"
#include "core/Date.h"
#include "core/utils/CoroutineHelper.h"
#include "core/utils/StringExtensions.h"
#include "core/utils/Utf8.h"
#include "platform/App.h"
#include "platform/ImageDecoding.h"
#include "platform/Log.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/WebDownload.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// Shared between the registry s_onGoingRequests and the routine doing the work, so a cancel that
// empties the registry leaves the routine a valid object to look at.
struct WebImage::PendingRequest
{
    // The cancel key and the code are kept so that RemoveRequest can find the registry list again.
    std::string key;
    uint64_t codedURL = 0;
    // The transfer to abort on cancel; none for image downloads, which finish and fill the
    // caches even when nobody waits for them any more.
    Platform::WebDownload* transfer = nullptr;
    // True until the request is finished or cancelled. Routines test it after a wait, and whoever
    // turns it false through RemoveRequest owns the final callback.
    bool registered = true;
};

// One image file operation in flight, released when the holder goes away (also when the routine
// holding it is stopped).
class WebImage::IoSlot
{
public:
    // The routines wait while the counter is at MAX_IO_OPERATIONS_PER_FRAME and take the slot
    // right after, with no suspension between test and increment, so the limit is not overrun.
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
    // Harmless after a normal finish: RemoveRequest has then been called already and does nothing
    // the second time.
    ~Registration() { RemoveRequest(m_pending); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    PendingPointer m_pending;
};

namespace
{

// May be empty, in which case CacheTimeoutSeconds works from its built-in default.
WebImage::CacheTimeoutSource g_cacheTimeoutSource;

// The address without its query and fragment: enough to tell which image it was, without any
// token the query may carry.
std::string UrlForLog(const std::string& url)
{
    // With neither character present, find_first_of gives npos and substr returns the whole
    // address.
    return url.substr(0, url.find_first_of("?#"));
}

// The prefix must be given in lower case, since just the text is lowered before comparing.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
    {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        // The cast matters: tolower is undefined for the negative values that a plain char can
        // have for non-ASCII bytes.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
        {
            return false;
        }
    }
    return true;
}

bool IsWebUrl(const std::string& url)
{
    // 7 and 8 are the lengths of the two scheme prefixes, so a bare scheme with nothing after it
    // is refused.
    return (StartsWithNoCase(url, "http://") && url.size() > 7) || (StartsWithNoCase(url, "https://") && url.size() > 8);
}

// Calls a caller's function if there is one and logs what it throws. An exception that got out
// would end the routine early, for example before Finalise puts the texture into the memory cache.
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
    // Recognised by the wording of the error, so this text has to stay in step with the message
    // WebDownload gives.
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
        // The announced length lets an oversized transfer be stopped before its bytes have
        // arrived; the received count covers servers that announce nothing or too little.
        const int64_t announced = download.ExpectedLength();
        const auto received = static_cast<int64_t>(download.BytesReceived());
        const bool over = StoppedAtByteCap(download) || announced > WebImage::MAX_SIZE_BYTES
                          || received > WebImage::MAX_SIZE_BYTES;
        // `over` is tested as well because a transfer stopped at its cap may show a received count
        // that crosses neither limit.
        if (!m_reported
            && (over || announced > WebImage::ANALYTICS_TRIGGER_SIZE_DEFAULT
                || received > WebImage::ANALYTICS_TRIGGER_SIZE_DEFAULT))
        {
            // Set before sending, so one transfer yields at most one event although Exceeded is
            // asked again on later frames.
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

// Missing also stands for a file that cannot be opened or fails while being read. The contents of
// `bytes` count only with Read.
enum class ReadResult
{
    Read,
    Missing,
    TooLarge,
};

// Reads the whole file unless it is larger than `limit`: a larger one is not read at all (it
// is checked again while reading, in case it grows meanwhile).
ReadResult ReadFileUpTo(const fs::path& path, uint64_t limit, std::string& bytes)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec)
    {
        return ReadResult::Missing;
    }
    if (size > limit)
    {
        return ReadResult::TooLarge;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return ReadResult::Missing;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(size));
    char block[64 * 1024];
    // The last, partly filled block makes read() fail but still sets gcount, so it is appended
    // too. For 100 KiB the blocks are 64 KiB and 36 KiB, and the next read yields 0 and ends the
    // loop.
    while (in.read(block, sizeof block) || in.gcount() > 0)
    {
        bytes.append(block, static_cast<size_t>(in.gcount()));
        if (bytes.size() > limit)
        {
            return ReadResult::TooLarge;
        }
    }
    // Reaching the end sets eof and fail but not bad, so bad() singles out a real read error.
    return in.bad() ? ReadResult::Missing : ReadResult::Read;
}

// Replaces the file in one step, so a crash never leaves half an image behind.
bool WriteWholeFile(const fs::path& path, const std::string& bytes)
{
    std::error_code ec;
    // The error is not looked at here: without the folder, opening the temporary file below fails
    // and is reported.
    fs::create_directories(path.parent_path(), ec);
    fs::path temporary = path;
    // The temporary file sits beside its target, so the rename stays within one folder.
    // ParseCacheFileName knows this ending, which lets BoundDiskCache clear away what an
    // interrupted write left.
    temporary += ".part";
    {
        // The inner block closes the stream before the rename; some platforms refuse to rename a
        // file that is still open.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Small writes may sit in the stream's buffer, so a full disk might show up only at the
        // flush, and the check has to come after it.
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

// Seconds since the file was last written (negative when dated in the future).
double AgeSeconds(fs::file_time_type written)
{
    return std::chrono::duration<double>(fs::file_time_type::clock::now() - written).count();
}

// A copy is used from its write until the time-out; one dated in the future (the clock was
// set back) is stale, since how old it really is cannot be known.
bool IsFresh(double ageSeconds)
{
    // The upper bound is exclusive: a copy exactly as old as the time-out is already stale.
    return ageSeconds >= 0.0 && ageSeconds < WebImage::CacheTimeoutSeconds();
}

// What stands beside a copy in its address file: a SHA-256 digest of the address, which tells
// addresses apart without writing a token that the query may carry into the cache folder.
std::string AddressDigest(const std::string& address)
{
    return Core::Utils::StringExtensions::CalculateSHA256Hash(address);
}

// Tells whether the copy stored under this code belongs to this very address. A missing,
// unreadable or over-long address file counts as no.
bool CopyHoldsAddress(uint64_t codedURL, const std::string& url)
{
    std::string stored;
    if (ReadFileUpTo(WebImage::GetCacheAddressPath(codedURL), 256, stored) != ReadResult::Read)
    {
        return false;
    }
    const std::string expected = AddressDigest(url);
    // An empty digest is refused, or it would match an empty address file.
    return !expected.empty() && stored == expected;
}

// Removes both files together. Errors are ignored, and a file that is already gone is not an error
// for remove().
void RemoveCopy(uint64_t codedURL)
{
    std::error_code ec;
    fs::remove(WebImage::GetCacheFilePath(codedURL), ec);
    fs::remove(WebImage::GetCacheAddressPath(codedURL), ec);
}

// The files of the image cache: "CACHE<code>" (a copy), "CACHE<code>.address" (its address) and
// either with ".part" (a write that never finished). The code is written as to_string writes it.
enum class CacheFileKind
{
    Other,
    Copy,
    Address,
    Leftover,
};

// Sorts a file name into the kinds above. `code` can be relied on for the kinds other than Other;
// for Other it may have been changed by a partial match.
CacheFileKind ParseCacheFileName(const std::string& name, uint64_t& code)
{
    constexpr std::string_view PREFIX = "CACHE";
    if (name.compare(0, PREFIX.size(), PREFIX) != 0)
    {
        return CacheFileKind::Other;
    }
    const char* begin = name.data() + PREFIX.size();
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(begin, end, code);
    // from_chars accepts leading zeros, so the digits are written back and compared: "CACHE007"
    // parses as 7, "7" differs from "007", and the file is left alone as not ours. Numbers too
    // large for 64 bits and a bare "CACHE" end here too.
    if (error != std::errc() || std::string(begin, stop) != std::to_string(code))
    {
        return CacheFileKind::Other;
    }
    const std::string_view rest(stop, static_cast<size_t>(end - stop));
    if (rest.empty())
    {
        return CacheFileKind::Copy;
    }
    if (rest == ".address")
    {
        return CacheFileKind::Address;
    }
    // Covers an unfinished write of either file: "CACHE12.part" for the copy,
    // "CACHE12.address.part" for its address.
    if (rest == ".part" || rest == ".address.part")
    {
        return CacheFileKind::Leftover;
    }
    return CacheFileKind::Other;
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
    // A relative path is taken from the cache folder. Links and ".." are resolved before the
    // comparison, so a path cannot lead out of the folder by way of them.
    const fs::path resolved = fs::weakly_canonical(path.is_absolute() ? path : base / path, ec);
    if (ec)
    {
        return std::nullopt;
    }
    // Compared component by component and not as text, since a sibling folder whose name merely
    // starts with the cache folder's name would pass a text comparison.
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

// Hashes the units in [begin, end) as hash = 31 * hash + unit: "ab" gives 97 * 31 + 98 = 3105. The
// sum is kept unsigned because it is meant to wrap, and signed overflow would be undefined.
int32_t JavaStyleHash(const std::u16string& units, size_t begin, size_t end)
{
    uint32_t hash = 0;
    for (size_t i = begin; i < end; ++i)
    {
        hash = 31u * hash + static_cast<uint32_t>(units[i]);
    }
    return static_cast<int32_t>(hash);
}

// The hash works on UTF-16 units, so a character outside the basic plane has to count as two.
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
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give
            // 0xD83D and its lower ten, 0x200, give 0xDE00.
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

// The code names the files on disk and keys the memory cache, so changing the calculation would
// strand the copies already saved. Equal codes do not prove equal addresses; callers compare the
// address as well.
uint64_t WebImage::GetHashCodeInt64(const std::string& input)
{
    const std::u16string units = ToUtf16(input);
    // With an odd count the extra unit goes to the second half: 5 units split into 2 and 3.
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

// The ending is added to the complete name, giving "CACHE12.address", the form that
// ParseCacheFileName looks for.
fs::path WebImage::GetCacheAddressPath(uint64_t codedURL)
{
    fs::path path = GetCacheFilePath(codedURL);
    path += ".address";
    return path;
}

// Limits the side of images decoded from now on; textures already made keep their size.
// Out-of-range values are clamped, so 0 becomes 1.
void WebImage::SetMaxImageSide(int side)
{
    s_maxImageSide = std::clamp(side, 1, Platform::Texture::MAX_SIZE);
}

// A negative limit becomes 0. Nothing is deleted here; the new limit takes effect the next time
// BoundDiskCache runs.
void WebImage::SetDiskCacheLimit(int64_t bytes)
{
    s_diskCacheLimit = std::max<int64_t>(bytes, 0);
}

// Decides whether Request may load from disk and deletes a copy that cannot be used. The answer
// holds just for this moment, so DiskLoadRoutine checks the address again when its turn comes.
bool WebImage::UsableDiskCopy(uint64_t codedURL, const std::string& url)
{
    const fs::path file = GetCacheFilePath(codedURL);
    std::error_code ec;
    // symlink_status does not follow links, so a link in place of a copy is seen as not a regular
    // file, and the link itself is removed, not its target.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status))
    {
        return false;
    }
    bool usable = fs::is_regular_file(status);
    if (usable)
    {
        const uintmax_t size = fs::file_size(file, ec);
        usable = !ec && size <= static_cast<uintmax_t>(MAX_SIZE_BYTES);
    }
    if (usable)
    {
        const fs::file_time_type written = fs::last_write_time(file, ec);
        usable = !ec && IsFresh(AgeSeconds(written));
    }
    if (!usable)
    {
        // Stale, dated in the future, too large or not what a download writes: never read.
        RemoveCopy(codedURL);
        return false;
    }
    // Another address of the same code keeps its copy until this download replaces it.
    return CopyHoldsAddress(codedURL, url);
}

// Tidies the folder without regard to the time-out: broken or unpaired files go and the size limit
// is applied, but stale copies stay until they are requested or a later save sweeps them out.
void WebImage::CheckDiskCache()
{
    BoundDiskCache(false);
}

// Scans the cache folder, pairs the files by code, drops what cannot be used and then deletes the
// oldest copies until the rest fits s_diskCacheLimit. With removeStale, copies past the time-out
// go as well.
void WebImage::BoundDiskCache(bool removeStale)
{
    // What the scan has found for one code; its two files may turn up in either order.
    struct Entry
    {
        bool copy = false;
        bool address = false;
        // Starts true and can only turn false, so one bad file condemns the pair.
        bool usable = true;
        // Both files together, as they count towards the disk limit; copyBytes is the image alone,
        // as it counts towards MAX_SIZE_BYTES.
        uintmax_t bytes = 0;
        uintmax_t copyBytes = 0;
        fs::file_time_type written{};
    };
    std::map<uint64_t, Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(Platform::App::CachePath(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        uint64_t code = 0;
        const CacheFileKind kind = ParseCacheFileName(it->path().filename().string(), code);
        if (kind == CacheFileKind::Other)
        {
            continue;
        }
        std::error_code entryError;
        if (kind == CacheFileKind::Leftover)
        {
            // WriteWholeFile does not suspend, so a ".part" file met here is not one that a
            // routine is still writing.
            fs::remove(it->path(), entryError);
            continue;
        }
        Entry& entry = entries[code];
        // is_regular_file follows links, hence the separate test that the entry is not one.
        const bool regular = it->is_regular_file(entryError) && !it->is_symlink(entryError);
        const uintmax_t bytes = regular ? it->file_size(entryError) : 0;
        entry.usable = entry.usable && regular && !entryError;
        entry.bytes += bytes;
        if (kind == CacheFileKind::Copy)
        {
            entry.copy = true;
            entry.copyBytes = bytes;
            entry.written = it->last_write_time(entryError);
            entry.usable = entry.usable && !entryError;
        }
        else
        {
            entry.address = true;
        }
    }

    std::vector<std::pair<fs::file_time_type, uint64_t>> kept;
    uintmax_t total = 0;
    size_t removed = 0;
    for (const auto& [code, entry] : entries)
    {
        const double age = AgeSeconds(entry.written);
        // A copy without its address file cannot be matched to a request, and an address file
        // without its copy is of no use, so either one alone is removed.
        const bool unusable = !entry.usable || !entry.copy || !entry.address
                              || entry.copyBytes > static_cast<uintmax_t>(MAX_SIZE_BYTES) || age < 0.0;
        if (unusable || (removeStale && !IsFresh(age)))
        {
            RemoveCopy(code);
            // Counts images, so a lone address file is removed without showing in the log line.
            removed += entry.copy ? 1 : 0;
            continue;
        }
        total += entry.bytes;
        kept.emplace_back(entry.written, code);
    }
    // Pairs sort by time first, so the oldest copies lead. With a limit of 100 and copies of 50,
    // 40 and 30 bytes from old to new, the total of 120 loses the first, becomes 70, and the loop
    // stops.
    std::sort(kept.begin(), kept.end());
    for (const auto& [written, code] : kept)
    {
        if (total <= static_cast<uintmax_t>(s_diskCacheLimit))
        {
            break;
        }
        total -= entries[code].bytes;
        RemoveCopy(code);
        ++removed;
    }
    if (removed > 0)
    {
        Platform::Log::Info("WebImage: " + std::to_string(removed) + " cached image files deleted");
    }
}

void WebImage::SetCacheTimeoutSource(CacheTimeoutSource source)
{
    g_cacheTimeoutSource = std::move(source);
}

// Works out the time-out afresh at each call, so a changed setting applies at once. If the source
// throws a standard exception, the default milliseconds remain in force.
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
    // Whole seconds, rounded down: 90500 ms counts as 90. DEFAULT_CACHE_TIMEOUT is a lower bound,
    // so the setting can lengthen the time-out but not shorten it below that.
    return std::max(DEFAULT_CACHE_TIMEOUT, static_cast<double>(milliseconds / 1000));
}

// Forgets the textures in memory. Those in use live on with their holders, and the copies on disk
// are untouched.
void WebImage::ClearCache()
{
    s_cachedImages.clear();
    ++s_clearCount;
}

// Registers a request before its routine starts, so a cancel can find it from the first moment.
// The same address may be asked for repeatedly under one key; each request gets its own entry.
WebImage::PendingPointer WebImage::AddRequest(const std::string& key, uint64_t codedURL, Platform::WebDownload* request)
{
    auto pending = std::make_shared<PendingRequest>();
    pending->key = key;
    pending->codedURL = codedURL;
    pending->transfer = request;
    s_onGoingRequests[key][codedURL].push_back(pending);
    return pending;
}

// Returns true just once for a request, and not after CancelRequest has taken it. Routines call it
// right before the success or failure callback, so that callback runs at most once, and a callback
// that cancels the same key finds this request already gone.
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
        // Matched by pointer, so other requests for the same address under this key stay.
        requests.erase(std::remove(requests.begin(), requests.end(), pending), requests.end());
        if (requests.empty())
        {
            keyIt->second.erase(codeIt);
        }
    }
    // Emptied levels are erased, so the registry does not grow with keys that are no longer in
    // use.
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
            // The routine itself is not stopped; it finds the flag cleared and makes no further
            // callbacks.
            pending->registered = false;
            if (pending->transfer != nullptr && !pending->transfer->IsDone())
            {
                pending->transfer->Abort();
            }
        }
    }
}

// Cancelled downloads that still run in the background are not counted.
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

// An empty cancel key drops the request without any callback. When the texture is still in memory,
// the callbacks run before this function returns; otherwise they come later from a routine.
void WebImage::Request(const std::string& url, SuccessCallback successCallback, FailedCallback failedCallback,
                       ProgressCallback progressCallback, const std::string& cancelKey, float requestTimeout)
{
    std::string fullUrl = url;
    if (!m_prefixURL.empty() && fullUrl.find("http") == std::string::npos)
    {
        // The prefix is joined as it stands, with no separator added.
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
    // The address is compared because another one may hold the same code.
    if (cached != s_cachedImages.end() && cached->second.url == fullUrl)
    {
        // The cache does not keep textures alive. lock() fails once the last user has let go, and
        // the request then goes on to the disk.
        if (std::shared_ptr<Platform::Texture2D> texture = cached->second.weakReference.lock())
        {
            Notify(progressCallback, "progress", Core::Utils::ProgressResponse{1.0f, true});
            Notify(successCallback, "success", ServerImage{texture, true});
            return;
        }
    }

    PendingPointer pending = AddRequest(cancelKey, code, nullptr);
    if (UsableDiskCopy(code, fullUrl))
    {
        RunRoutine(DiskLoadRoutine(GetCacheFilePath(code), fullUrl, fullUrl, pending, std::move(successCallback),
                                   std::move(failedCallback), std::move(progressCallback), requestTimeout));
        return;
    }
    RunRoutine(DownloadRoutine(fullUrl, pending, std::move(successCallback), std::move(failedCallback),
                               std::move(progressCallback), requestTimeout));
}

// Loads a file the caller names, restricted to the cache folder. There is no address to fall back
// on, so an unreadable file ends in the failure callback.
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
        // 7 is the length of the scheme prefix just matched.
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
    // The empty url marks the load as not coming from the web, and -1 means no time-out.
    RunRoutine(DiskLoadRoutine(*resolved, filePath, std::string(), pending, std::move(successCallback),
                               std::move(failedCallback), std::move(progressCallback), -1.0f));
}

// Parameters are taken by value because the routine outlives the call that started it; references
// to the caller's strings would dangle. `address` names the entry in the memory cache, while `url`
// is where to download again and is empty for plain files.
Platform::Routine WebImage::DiskLoadRoutine(fs::path filePath, std::string address, std::string url,
                                            PendingPointer pending, SuccessCallback successCallback,
                                            FailedCallback failedCallback, ProgressCallback progressCallback,
                                            float requestTimeout)
{
    Registration registration(pending);
    while (s_IO_OperationsCounter >= MAX_IO_OPERATIONS_PER_FRAME)
    {
        co_await Platform::EndOfFrame{};
        // A cancel during the wait ends the load before any file is touched.
        if (!pending->registered)
        {
            co_return;
        }
    }
    std::optional<IoSlot> slot;
    slot.emplace();
    const bool fromWeb = !url.empty();
    std::string bytes;
    // While this load waited, a download of another address with the same code may have
    // replaced the copy.
    const ReadResult read = fromWeb && !CopyHoldsAddress(pending->codedURL, url)
                                ? ReadResult::Missing
                                : ReadFileUpTo(filePath, static_cast<uint64_t>(MAX_SIZE_BYTES), bytes);
    Platform::ImageDecoding::Result decoded;
    if (read == ReadResult::Read)
    {
        decoded = Platform::ImageDecoding::Decode(bytes, s_maxImageSide, s_maxImageSide);
    }
    if (decoded)
    {
        Finalise(pending->codedURL, address, decoded.texture, pending, successCallback);
        // The slot is kept until the frame ends, which is what makes the limit count per frame and
        // not just at one instant.
        co_await Platform::EndOfFrame{};
        co_return;
    }

    if (read == ReadResult::Read)
    {
        Platform::Log::Warning("WebImage: the image file " + filePath.filename().string()
                               + " could not be decoded: " + decoded.error);
    }
    else if (read == ReadResult::TooLarge)
    {
        Platform::Log::Warning("WebImage: the image file " + filePath.filename().string() + " is larger than "
                               + std::to_string(MAX_SIZE_BYTES) + " bytes and was not read");
    }
    if (!fromWeb)
    {
        if (RemoveRequest(pending))
        {
            const char* error = read == ReadResult::Missing    ? "file not found"
                                : read == ReadResult::TooLarge ? "file too large"
                                                               : "decode failed";
            Notify(failedCallback, "failure", std::string(error));
        }
        co_await Platform::EndOfFrame{};
        co_return;
    }
    // A damaged copy of a download: throw it away and fetch the image again.
    if (read != ReadResult::Missing)
    {
        RemoveCopy(pending->codedURL);
    }
    co_await Platform::EndOfFrame{};
    // Given back before the download, which may take long and later waits for a slot of its own in
    // SaveRoutine. Enough loads holding on to theirs would keep each other waiting for good.
    slot.reset();
    if (!pending->registered)
    {
        co_return;
    }
    co_await DownloadRoutine(std::move(url), pending, std::move(successCallback), std::move(failedCallback),
                             std::move(progressCallback), requestTimeout);
}

// Polls one transfer each frame, then decodes, delivers and saves it. A cancel silences the
// callbacks, but the loop runs on to its end or time-out.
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
        // Comes before the general error check: a transfer stopped at its cap also reports an
        // error, and the caller should get "file too large" for it.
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
        // Checked before the time-out, so a transfer that completes in the same frame as its
        // time-out still succeeds.
        if (download->IsDone())
        {
            std::string bytes = download->TakeData();
            Platform::ImageDecoding::Result decoded =
                Platform::ImageDecoding::Decode(bytes, s_maxImageSide, s_maxImageSide);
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
            Finalise(code, url, decoded.texture, pending, successCallback);
            // Drops the routine's own hold on the texture, so that waiting for a save slot does
            // not keep an image alive that nobody uses.
            decoded.texture.reset();
            // The bytes are saved as received, not as decoded, so a later load decodes them with
            // the side limit valid then.
            co_await SaveRoutine(std::move(bytes), code, std::move(url));
            co_return;
        }
        // Exactly -1 switches the time-out off. The elapsed time is the sum of frame times, so it
        // is judged once per frame and can overrun by up to a frame.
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

// Writes the copy and its address once a slot is free. It takes no request, since the image has
// been delivered by then and a cancel no longer matters.
Platform::Routine WebImage::SaveRoutine(std::string bytes, uint64_t codedURL, std::string url)
{
    while (s_IO_OperationsCounter >= MAX_IO_OPERATIONS_PER_FRAME)
    {
        co_await Platform::EndOfFrame{};
    }
    IoSlot slot;
    const fs::path file = GetCacheFilePath(codedURL);
    // The old address goes first: should the writes stop half-way, the copy names no address
    // (and is never used) rather than the address of another picture.
    std::error_code ec;
    fs::remove(GetCacheAddressPath(codedURL), ec);
    if (!WriteWholeFile(file, bytes) || !WriteWholeFile(GetCacheAddressPath(codedURL), AddressDigest(url)))
    {
        Platform::Log::Warning("WebImage: the image file " + file.filename().string() + " could not be written");
    }
    // Runs after the new copy is in place, so that copy counts towards the limit; being the
    // newest, it is the last to be deleted for space.
    BoundDiskCache(true);
    co_await Platform::EndOfFrame{};
}

// Follows a transfer owned by someone else, held by reference: the owner must keep it alive until
// this routine has ended.
Platform::Routine WebImage::UpdateImageProgress(Platform::WebDownload& webRequest, ProgressCallback progressCallback,
                                                FailedCallback failCallback, bool ignoreFileSize)
{
    SizeWatch sizeWatch(webRequest.Url());
    while (true)
    {
        // Exceeded is asked first on purpose: the size report to analytics is sent even when
        // ignoreFileSize lets the transfer go on.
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

// Delivers the texture, then remembers it. A cancelled request skips the callback but still fills
// the memory cache, which helps as long as someone holds the texture.
void WebImage::Finalise(uint64_t codedURL, const std::string& address,
                        const std::shared_ptr<Platform::Texture2D>& texture, const PendingPointer& pending,
                        const SuccessCallback& successCallback)
{
    CacheImage entry;
    entry.weakReference = texture;
    entry.url = address;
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
    // Sweeps out entries whose texture is gone each time one is added, so dead entries do not pile
    // up. It also means that an entry found below is alive.
    for (auto it = s_cachedImages.begin(); it != s_cachedImages.end();)
    {
        it = it->second.weakReference.expired() ? s_cachedImages.erase(it) : std::next(it);
    }
    auto it = s_cachedImages.find(codedURL);
    if (it == s_cachedImages.end())
    {
        s_cachedImages.emplace(codedURL, std::move(entry));
    }
    else if (it->second.url != entry.url)
    {
        it->second = std::move(entry); // another address of the same code: the newest holds it
    }
    // A live entry of the same address stays: its texture is the one everybody else already shows.
}
