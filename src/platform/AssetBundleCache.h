#pragma once

#include "platform/AssetBundle.h"
#include "platform/HttpClient.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform
{

class WebDownload;

// The device's store of downloaded asset bundles, by address and version, in the folder
// "bundles" of the app's cache folder: one file a version, "<SHA-256 of the address>-<version>.bundle",
// holding the bundle file as it was downloaded. Only bundles that decoded are stored, each
// written whole through a temporary file; storing a version removes the older ones of its
// address. Files that are not whole (a crash while storing) are dropped when the folder is
// scanned.
//
// The cache is ready once it has scanned its folder, which it does on the first question (and
// again when the data folder changes). A folder that cannot be made leaves the cache ready
// and empty: downloads then simply are not kept.
class AssetBundleCache
{
public:
    static constexpr const char* FOLDER_NAME = "bundles";
    static constexpr const char* FILE_SUFFIX = ".bundle";

    static bool IsReady();
    static std::filesystem::path Folder();
    static std::string FileNameFor(const std::string& url, uint32_t version);

    static bool IsVersionCached(const std::string& url, uint32_t version);
    // The versions of the address that are stored, lowest first.
    static std::vector<uint32_t> CachedVersions(const std::string& url);
    // The stored file's bytes, or nothing.
    static std::optional<std::string> Read(const std::string& url, uint32_t version);
    // Stores the bytes as that version (replacing the file of that version and removing the
    // address's older ones). False, logged, when it cannot be written.
    static bool Store(const std::string& url, uint32_t version, std::string_view bytes);
    static void Remove(const std::string& url, uint32_t version);
    // Deletes every stored bundle.
    static void Clear();
    // Forgets the scan, so the next question scans again (tests).
    static void ResetForTesting();
};

struct AssetBundleDownloadOptions
{
    AssetBundleLimits limits;
    std::chrono::milliseconds connectTimeout = HttpRequest::DEFAULT_CONNECT_TIMEOUT;
    // The download fails as timed out when it moves fewer than this many bytes a second for
    // lowSpeedTime; 0 = no floor.
    uint32_t minimumBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedTime{30};
    // Limit for the whole download; 0 = none.
    std::chrono::milliseconds totalTimeout{0};
};

// A bundle fetched through the cache: served from the cache when that version of the address
// is stored there (decoded when made, so it is done at once), else downloaded over https
// (certificates checked by the client), decoded and stored. Only https addresses are
// fetched. The caller reads its state frame by frame like a WebDownload's; the first IsDone
// after the transfer ended decodes and stores the bundle. A stored file that no longer
// decodes is removed and downloaded again. Destroying a running download aborts it.
class AssetBundleDownload
{
public:
    AssetBundleDownload(std::string url, uint32_t version, AssetBundleDownloadOptions options = {},
                        HttpClient& client = HttpClient::Shared());
    ~AssetBundleDownload();
    AssetBundleDownload(const AssetBundleDownload&) = delete;
    AssetBundleDownload& operator=(const AssetBundleDownload&) = delete;

    const std::string& Url() const { return m_url; }
    uint32_t Version() const { return m_version; }

    bool IsDone();
    bool HasError() const { return !m_error.empty(); }
    // Empty unless the bundle could not be had: a refused address, a failed transfer or a file
    // that does not decode (with the decoder's reason).
    const std::string& Error() const { return m_error; }
    // The bundle once done without error.
    const std::shared_ptr<AssetBundle>& Bundle() const { return m_bundle; }
    bool FromCache() const { return m_fromCache; }
    // 0 to 1 while downloading; 1 once done.
    float Progress() const;

private:
    void Finish();

    std::string m_url;
    uint32_t m_version;
    AssetBundleDownloadOptions m_options;
    std::unique_ptr<WebDownload> m_transfer;
    std::shared_ptr<AssetBundle> m_bundle;
    std::string m_error;
    bool m_done = false;
    bool m_fromCache = false;
};

} // namespace Platform
