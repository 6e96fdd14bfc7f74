#pragma once

#include "platform/Routine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class Texture2D;
class WebDownload;
} // namespace Platform

namespace Core::Utils
{

// How far a transfer has come.
struct ProgressResponse
{
    float progress = 0.0f; // 0 to 1
    bool isDone = false;
};

} // namespace Core::Utils

// Images loaded by URL for the UI. Answers come from a process-wide memory cache of textures
// still in use, then from the copy of an earlier download in the cache folder, then from a fresh
// download. Requests are grouped under a cancel key so that their owner can drop them all at
// once; a cancelled request never calls back.
//
// Every request that is not cancelled ends with exactly one call of its success or its failure
// callback (a missing callback is skipped). The callbacks run on the main thread, a memory hit
// and a refused request synchronously inside Request, everything else from timed routines of
// the shared routine runner. Failure texts: "unsupported url", "file too large",
// "decode failed", "timeout", or the download's own error text.
//
// Each cache entry knows the address it holds (a disk copy by a digest of it in the file
// beside it), so two addresses of one code never answer for each other. A disk copy is used
// while it is younger than the cache time-out; one that is older, dated in the future, larger
// than MAX_SIZE_BYTES or undecodable is deleted and the image downloaded again. The copies
// together stay within the disk cache limit, the oldest going first.
class WebImage
{
public:
    struct ServerImage
    {
        std::shared_ptr<Platform::Texture2D> texture;
        // True only when the answer came from the memory cache.
        bool isCached = false;
    };

    // A memory-cache entry; the cache never keeps a texture alive by itself.
    struct CacheImage
    {
        std::weak_ptr<Platform::Texture2D> weakReference;
        // The address (or, for a file loaded from disk, the path) the texture came from; the
        // entry answers for nothing else.
        std::string url;
        bool isCached = false;
        // When the entry was made, UTC epoch milliseconds.
        int64_t timeStamp = 0;
    };

    using SuccessCallback = std::function<void(const ServerImage&)>;
    using FailedCallback = std::function<void(const std::string&)>;
    using ProgressCallback = std::function<void(const Core::Utils::ProgressResponse&)>;
    // Answers the settings document's image cache time-out in milliseconds.
    using CacheTimeoutSource = std::function<int64_t()>;

    // Seconds a downloaded copy is used at least, whatever the settings say.
    static constexpr double DEFAULT_CACHE_TIMEOUT = 4320.0;
    static constexpr int MAX_IO_OPERATIONS_PER_FRAME = 5;
    // Larger downloads are aborted.
    static constexpr int64_t MAX_SIZE_BYTES = 1048576;
    // Larger downloads are reported once to analytics ("imageOverSizeLimit").
    static constexpr int64_t ANALYTICS_TRIGGER_SIZE_DEFAULT = 204800;
    // The largest decoded width and height unless set otherwise: larger pictures fail as
    // undecodable ("decode failed").
    static constexpr int DEFAULT_MAX_IMAGE_SIDE = 2048;
    // The most bytes the downloaded copies take on disk together unless set otherwise.
    static constexpr int64_t DEFAULT_DISK_CACHE_LIMIT_BYTES = 64ll * 1024 * 1024;
    // The settings document's "imageCacheTimeout" before any document was taken.
    static constexpr int64_t DEFAULT_SETTINGS_CACHE_TIMEOUT_MS = 100000000;
    // Cancel keys for callers without an owner of their own.
    static constexpr const char* DEFAULT_URL_CANCEL_KEY = "default_url";
    static constexpr const char* DEFAULT_DISK_CANCEL_KEY = "default_disk";
    static constexpr const char* OVER_SIZE_EVENT = "imageOverSizeLimit";

    // Starts loading one image; requestTimeout is in seconds of game time, -1 for none. An empty
    // cancel key loads nothing and calls nothing (it is logged). Only http and https URLs are
    // fetched.
    static void Request(const std::string& url, SuccessCallback successCallback, FailedCallback failedCallback,
                        ProgressCallback progressCallback, const std::string& cancelKey, float requestTimeout = -1.0f);

    // Loads an image file that lies inside the app's cache folder ("file://" is removed from
    // the path). A path outside that folder fails with "unsupported path", a missing file with
    // "file not found", a file larger than MAX_SIZE_BYTES with "file too large" (it is not
    // read), bytes that are no image with "decode failed".
    static void LoadImageFromDisk(const std::string& filePath, SuccessCallback successCallback,
                                  FailedCallback failedCallback, ProgressCallback progressCallback,
                                  const std::string& cancelKey);

    // Drops every request registered under the key: none of their callbacks runs any more.
    // Downloads already running still finish and fill the caches.
    static void CancelRequest(const std::string& key);
    // Requests registered under the key and not yet ended.
    static size_t PendingRequestCount(const std::string& key);

    // Empties the memory cache; the files in the cache folder stay.
    static void ClearCache();
    static int ClearCount() { return s_clearCount; }
    // Memory-cache entries (whether or not their textures still live).
    static size_t CacheEntryCount() { return s_cachedImages.size(); }

    // Put before URLs that do not contain "http".
    static void SetPrefixURL(const std::string& prefix) { m_prefixURL = prefix; }

    // Where the settings' image cache time-out comes from (the settings manager plugs in here
    // at start-up); an empty function restores DEFAULT_SETTINGS_CACHE_TIMEOUT_MS.
    static void SetCacheTimeoutSource(CacheTimeoutSource source);
    // Seconds a disk copy is used: the greater of DEFAULT_CACHE_TIMEOUT and the source's value
    // (whole seconds).
    static double CacheTimeoutSeconds();

    // The largest side (1 to Texture::MAX_SIZE) a picture may decode to; for later requests.
    static void SetMaxImageSide(int side);
    static int MaxImageSide() { return s_maxImageSide; }
    // The most bytes (at least 0) the downloaded copies and their address files may take.
    static void SetDiskCacheLimit(int64_t bytes);
    static int64_t DiskCacheLimit() { return s_diskCacheLimit; }
    // Brings the cache folder within bounds: deletes what an interrupted write left behind,
    // copies without their address file, copies larger than MAX_SIZE_BYTES or dated in the
    // future, then the oldest copies until the rest fit in the disk cache limit. Run at start
    // (before the settings are known, so age alone removes nothing here); after each write of a
    // download the same check also deletes copies older than the cache time-out. Files of other
    // names in the folder are left alone.
    static void CheckDiskCache();

    // Watches a running transfer every frame: reports progress, sends the over-size
    // analytics event once past ANALYTICS_TRIGGER_SIZE_DEFAULT bytes (announced or received)
    // and, unless ignoreFileSize, aborts the transfer past MAX_SIZE_BYTES and fails with
    // "file too large". The transfer must outlive the routine.
    static Platform::Routine UpdateImageProgress(Platform::WebDownload& webRequest, ProgressCallback progressCallback,
                                                 FailedCallback failCallback, bool ignoreFileSize);

    // The 64-bit code of a URL that names its cache entry and its file.
    static uint64_t GetHashCodeInt64(const std::string& input);
    // The cache folder + "/CACHE" + the code in decimal.
    static std::filesystem::path GetCacheFilePath(uint64_t codedURL);
    // Beside the copy: the file that names its address (GetCacheFilePath + ".address").
    static std::filesystem::path GetCacheAddressPath(uint64_t codedURL);

private:
    struct PendingRequest;
    using PendingPointer = std::shared_ptr<PendingRequest>;
    class IoSlot;
    class Registration;

    static PendingPointer AddRequest(const std::string& key, uint64_t codedURL, Platform::WebDownload* request);
    // False when the request was no longer registered (its key was cancelled).
    static bool RemoveRequest(const PendingPointer& pending);

    // Loads the file; `url` is set for a copy of a download, which is fetched again when the
    // copy cannot be used, and empty for a file of the caller's.
    static Platform::Routine DiskLoadRoutine(std::filesystem::path filePath, std::string address, std::string url,
                                             PendingPointer pending, SuccessCallback successCallback,
                                             FailedCallback failedCallback, ProgressCallback progressCallback,
                                             float requestTimeout);
    static Platform::Routine DownloadRoutine(std::string url, PendingPointer pending, SuccessCallback successCallback,
                                             FailedCallback failedCallback, ProgressCallback progressCallback,
                                             float requestTimeout);
    static Platform::Routine SaveRoutine(std::string bytes, uint64_t codedURL, std::string url);
    static void Finalise(uint64_t codedURL, const std::string& address, const std::shared_ptr<Platform::Texture2D>& texture,
                         const PendingPointer& pending, const SuccessCallback& successCallback);
    static void AddImageToCache(uint64_t codedURL, CacheImage entry);
    // True when the copy of the download can be loaded; deletes a copy that is stale, dated in
    // the future or too large.
    static bool UsableDiskCopy(uint64_t codedURL, const std::string& url);
    static void BoundDiskCache(bool removeStale);
    static void RunRoutine(Platform::Routine routine);

    static inline std::map<uint64_t, CacheImage> s_cachedImages;
    static inline std::map<std::string, std::map<uint64_t, std::vector<PendingPointer>>> s_onGoingRequests;
    static inline int s_IO_OperationsCounter = 0;
    static inline std::string m_prefixURL;
    static inline int s_clearCount = 0;
    static inline int s_maxImageSide = DEFAULT_MAX_IMAGE_SIDE;
    static inline int64_t s_diskCacheLimit = DEFAULT_DISK_CACHE_LIMIT_BYTES;
};
