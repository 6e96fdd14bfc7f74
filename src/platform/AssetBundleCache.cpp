/*
 * Keeps downloaded bundles on disk, one file per address and version, and fetches those that are
 * not there. A single static state holds an index of the folder; functions that touch the disk go
 * through Scanned, which rebuilds the index when the cache folder changes. AssetBundleDownload
 * tries the kept copy first and otherwise starts a transfer. The caller then polls IsDone, which
 * decodes the finished data within that same call; asking for the progress alone does not complete
 * a download.
 */
#include "platform/AssetBundleCache.h"

#include "platform/App.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/WebDownload.h"

#include <openssl/evp.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

namespace Platform
{

namespace
{

namespace fs = std::filesystem;

// SHA-256 gives 32 bytes, written as two hex digits each.
constexpr size_t HASH_HEX_LENGTH = 64;

struct CacheState
{
    fs::path folder;
    // Set even when the folder could not be made, so the attempt and its warning are not repeated
    // on each call.
    bool scanned = false;
    bool usable = false;
    // Address hash -> stored versions.
    std::map<std::string, std::set<uint32_t>> index;
};

CacheState& State()
{
    static CacheState state;
    return state;
}

// Digits are lower case, high half first (0xa7 becomes "a7"), and must stay so: ParseFileName
// refuses upper case, and such files would drop out of the index at the next scan.
std::string AddressHash(const std::string& url)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(url.data(), url.size(), digest, &length, EVP_sha256(), nullptr);
    static const char HEX[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
    {
        hex.push_back(HEX[digest[i] >> 4]);
        hex.push_back(HEX[digest[i] & 0x0f]);
    }
    return hex;
}

// "<hash>-<version>.bundle" -> hash and version.
bool ParseFileName(const std::string& name, std::string& hash, uint32_t& version)
{
    const std::string suffix = AssetBundleCache::FILE_SUFFIX;
    // The length is tested first, which makes name[64] readable and leaves at least one character
    // for the version. With the 7 characters of ".bundle", 64 + 1 + 7 = 72 is still too short.
    if (name.size() <= HASH_HEX_LENGTH + 1 + suffix.size() || name[HASH_HEX_LENGTH] != '-' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    {
        return false;
    }
    for (size_t i = 0; i < HASH_HEX_LENGTH; ++i)
    {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
        {
            return false;
        }
    }
    const char* begin = name.data() + HASH_HEX_LENGTH + 1;
    const char* end = name.data() + name.size() - suffix.size();
    // Three checks follow: from_chars fails on values beyond 32 bits such as 4294967296, stop
    // reveals trailing text as in "12x", and writing the number back refuses "007". FilePath would
    // look for version 7 under "-7", so a file with leading zeros could not be found again.
    auto [stop, error] = std::from_chars(begin, end, version);
    if (error != std::errc() || stop != end || std::to_string(version) != std::string(begin, end))
    {
        return false;
    }
    hash = name.substr(0, HASH_HEX_LENGTH);
    return true;
}

// The state for the current data folder, scanned.
CacheState& Scanned()
{
    CacheState& state = State();
    const fs::path folder = App::CachePath() / AssetBundleCache::FOLDER_NAME;
    if (state.scanned && state.folder == folder)
    {
        return state;
    }
    state = CacheState{};
    state.folder = folder;
    state.scanned = true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
    {
        Log::Warning("The asset bundle cache " + folder.string() + " cannot be made: bundles are not kept");
        return state;
    }
    state.usable = true;
    const std::string leftover = AtomicFile::TEMPORARY_SUFFIX;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        // A file with this suffix is taken for the remains of an interrupted write and deleted.
        if (name.size() > leftover.size() && name.compare(name.size() - leftover.size(), leftover.size(), leftover) == 0)
        {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
            continue;
        }
        std::string hash;
        uint32_t version = 0;
        if (it->is_regular_file(ec) && ParseFileName(name, hash, version))
        {
            state.index[hash].insert(version);
        }
    }
    return state;
}

fs::path FilePath(const CacheState& state, const std::string& hash, uint32_t version)
{
    return state.folder / (hash + "-" + std::to_string(version) + AssetBundleCache::FILE_SUFFIX);
}

} // namespace

bool AssetBundleCache::IsReady()
{
    return Scanned().scanned;
}

fs::path AssetBundleCache::Folder()
{
    return Scanned().folder;
}

std::string AssetBundleCache::FileNameFor(const std::string& url, uint32_t version)
{
    return AddressHash(url) + "-" + std::to_string(version) + FILE_SUFFIX;
}

bool AssetBundleCache::IsVersionCached(const std::string& url, uint32_t version)
{
    // The answer comes from the index, not the disk: a file deleted from outside counts as kept
    // until the next scan.
    const CacheState& state = Scanned();
    auto found = state.index.find(AddressHash(url));
    return found != state.index.end() && found->second.count(version) > 0;
}

std::vector<uint32_t> AssetBundleCache::CachedVersions(const std::string& url)
{
    const CacheState& state = Scanned();
    auto found = state.index.find(AddressHash(url));
    return found == state.index.end() ? std::vector<uint32_t>() : std::vector<uint32_t>(found->second.begin(), found->second.end());
}

std::optional<std::string> AssetBundleCache::Read(const std::string& url, uint32_t version)
{
    if (!IsVersionCached(url, version))
    {
        return std::nullopt;
    }
    std::ifstream in(FilePath(Scanned(), AddressHash(url), version), std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        return std::nullopt;
    }
    return bytes;
}

bool AssetBundleCache::Store(const std::string& url, uint32_t version, std::string_view bytes)
{
    CacheState& state = Scanned();
    if (!state.usable)
    {
        return false;
    }
    const std::string hash = AddressHash(url);
    std::string error;
    // The new file is written before older ones go, so a failed write leaves the index and the
    // older versions as they were.
    if (!AtomicFile::Write(FilePath(state, hash, version), bytes, &error))
    {
        Log::Error("Could not keep the asset bundle " + url + ": " + error);
        return false;
    }
    std::set<uint32_t>& versions = state.index[hash];
    // The set is sorted, so the loop can stop at the first version that is not older. With 2, 3
    // and 7 kept, storing 5 deletes 2 and 3 and leaves 5 and 7. A file that cannot be deleted
    // leaves the index now but returns with the next scan.
    for (auto it = versions.begin(); it != versions.end() && *it < version;)
    {
        std::error_code ignored;
        fs::remove(FilePath(state, hash, *it), ignored);
        it = versions.erase(it);
    }
    versions.insert(version);
    return true;
}

void AssetBundleCache::Remove(const std::string& url, uint32_t version)
{
    CacheState& state = Scanned();
    const std::string hash = AddressHash(url);
    std::error_code ignored;
    fs::remove(FilePath(state, hash, version), ignored);
    auto found = state.index.find(hash);
    if (found != state.index.end())
    {
        found->second.erase(version);
        if (found->second.empty())
        {
            state.index.erase(found);
        }
    }
}

void AssetBundleCache::Clear()
{
    CacheState& state = Scanned();
    for (const auto& [hash, versions] : state.index)
    {
        for (uint32_t version : versions)
        {
            std::error_code ignored;
            fs::remove(FilePath(state, hash, version), ignored);
        }
    }
    state.index.clear();
}

void AssetBundleCache::ResetForTesting()
{
    State() = CacheState{};
}

AssetBundleDownload::AssetBundleDownload(std::string url, uint32_t version, AssetBundleDownloadOptions options,
                                         HttpClient& client)
    : m_url(std::move(url)), m_version(version), m_options(std::move(options))
{
    // The comparison is case-sensitive and comes before the cache lookup, so a refused address is
    // not served from disk either.
    if (m_url.rfind("https://", 0) != 0)
    {
        m_error = "refusing to fetch an asset bundle from an address that is not https";
        m_done = true;
        return;
    }
    // Kept bytes are decoded again under the limits of this download, so a bundle stored under
    // wider limits may be refused here, dropped and fetched anew. On success the download is done
    // before the constructor returns.
    if (std::optional<std::string> stored = AssetBundleCache::Read(m_url, m_version))
    {
        AssetBundle::DecodeResult decoded = AssetBundle::Decode(*stored, m_options.limits);
        if (decoded)
        {
            m_bundle = std::move(decoded.bundle);
            m_fromCache = true;
            m_done = true;
            return;
        }
        Log::Warning("The kept asset bundle " + m_url + " no longer decodes (" + decoded.error + "): fetching it again");
        AssetBundleCache::Remove(m_url, m_version);
    }
    WebDownloadOptions download;
    download.maxBytes = m_options.limits.maxCompressedBytes;
    download.connectTimeout = m_options.connectTimeout;
    download.minimumBytesPerSecond = m_options.minimumBytesPerSecond;
    download.lowSpeedTime = m_options.lowSpeedTime;
    download.totalTimeout = m_options.totalTimeout;
    m_transfer = std::make_unique<WebDownload>(m_url, std::move(download), client);
}

AssetBundleDownload::~AssetBundleDownload() = default;

bool AssetBundleDownload::IsDone()
{
    if (!m_done && m_transfer && m_transfer->IsDone())
    {
        Finish();
    }
    return m_done;
}

void AssetBundleDownload::Finish()
{
    m_done = true;
    if (m_transfer->HasError())
    {
        m_error = "the download failed: " + m_transfer->Error();
        m_transfer.reset();
        return;
    }
    const std::string bytes = m_transfer->TakeData();
    m_transfer.reset();
    AssetBundle::DecodeResult decoded = AssetBundle::Decode(bytes, m_options.limits);
    if (!decoded)
    {
        m_error = "the bundle is refused: " + decoded.error;
        return;
    }
    m_bundle = std::move(decoded.bundle);
    // Reached just for data that decoded, so refused bytes are not kept. The result is ignored:
    // when storing fails, the bundle is still handed out.
    AssetBundleCache::Store(m_url, m_version, bytes);
}

float AssetBundleDownload::Progress() const
{
    if (m_done)
    {
        // Also 1 after a failure, so a full bar does not mean there is a bundle.
        return 1.0f;
    }
    return m_transfer ? m_transfer->Progress() : 0.0f;
}

} // namespace Platform
