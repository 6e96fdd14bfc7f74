#pragma once

#include "platform/Component.h"
#include "platform/Routine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The promotion videos kept on disk: downloaded ahead of their turn, played only from there.
//
// Files in the persistent data folder: the list LIST_PATH of every cached address with its time
// stamp and format, rewritten after every change, and one file per address, VIDEO_PATH + the MD5
// of the address + "." + format, holding the downloaded bytes. Both are written under a
// temporary name and renamed, and an address is listed only once its file is complete.
//
// The format is the extension of the address's path (query and fragment removed): 1 to 8
// letters or digits. An address without one is never cached (its ad shows its still image).
//
// List file, little-endian: a signed 32-bit entry count, then per entry a signed 32-bit byte
// length and the address (UTF-8), a signed 64-bit time stamp (epoch seconds), a signed 32-bit
// byte length and the format. A file that does not decode (negative counts or lengths, lengths
// past its end, bytes left over) counts as an empty list, is logged, and is replaced at the
// next save.
//
// Videos not found in the cache for longer than the expiry ("videoCacheExpireTime", at least
// MIN_EXPIRE_TIME_SECONDS) are deleted after each load of the list.
class CrossPromotionCache
{
public:
    struct CPCacheData
    {
        std::string URL;
        int64_t timeStamp = 0;
        std::string format;

        bool operator==(const CPCacheData& other) const = default;
    };

    static constexpr const char* LIST_PATH = "/crossPromoCachedList";
    static constexpr const char* VIDEO_PATH = "/crossPromoCachedVideo";
    static constexpr int64_t MIN_EXPIRE_TIME_SECONDS = 259200;
    static constexpr size_t MAX_FORMAT_LENGTH = 8;
    // Larger downloads are aborted.
    static constexpr uint64_t MAX_VIDEO_BYTES = 64ull * 1024 * 1024;

    // Downloads run as routines of the owner (the cross-promotion manager).
    explicit CrossPromotionCache(Platform::Component* owner = nullptr);

    void SetOwner(Platform::Component* owner) { m_owner = Platform::Ref<Platform::Component>(owner); }

    // Reloads the list from disk, then deletes what has expired.
    void Init();
    // Fetches the video unless it is cached, being fetched, or has no usable format.
    void CacheVideo(const std::string& address);
    // The local path of a cached video, or nothing.
    std::optional<std::string> GetCachedVideo(const std::string& address);
    // Whether an entry's file exists; refresh stamps it now. Entries whose file is gone are
    // removed after the walk.
    bool IsVideoCached(const std::string& address, bool refresh);
    // The path the address's first entry names, or nothing without an entry.
    std::optional<std::string> GetVideoPath(const std::string& address) const;
    static std::string ComposeVideoPath(const std::string& address, const std::string& format);
    // The extension of the address's path, or nothing when it is no usable format.
    static std::optional<std::string> FormatOf(std::string_view address);

    void RemoveUrlFromCachedList(const std::string& address);
    void SaveListToDisk() const;
    void LoadListFromDisk();

    void CleanOutDates();
    void CalculateExpireDate();
    void DeleteFromDisk(const std::string& address);

    // The list file's bytes and back; nothing for bytes that do not decode.
    static std::string EncodeList(const std::vector<CPCacheData>& entries);
    static std::optional<std::vector<CPCacheData>> DecodeList(std::string_view bytes);

    const std::vector<CPCacheData>& KnownUrls() const { return m_knowUrls; }
    const std::vector<std::string>& DownloadingVideos() const { return m_downloadingVideos; }
    int64_t ExpireTimeSeconds() const { return m_expireTimeSeconds; }
    static std::string ListFilePath();

private:
    Platform::Routine DownloadVideo(std::string address, std::string format);

    Platform::Ref<Platform::Component> m_owner;
    std::vector<CPCacheData> m_knowUrls;
    std::vector<std::string> m_downloadingVideos;
    int64_t m_expireTimeSeconds = MIN_EXPIRE_TIME_SECONDS;
};
