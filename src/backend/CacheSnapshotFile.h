#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Grovik
{

// The on-disk form of a cache snapshot: a signed 32-bit little-endian length L, then one gzip
// member whose inflated data is the payload (L bytes; zero bytes after the JSON text are
// padding). Pure byte handling, no cache state: the snapshot writer, the loader, the packaging
// tool and the fuzz target share it.
class CacheSnapshotFile
{
public:
    static constexpr const char* NEWEST_FILE = "grovik_cache.dat.gz1";
    static constexpr const char* PREVIOUS_FILE = "grovik_cache.dat.gz2";
    static constexpr const char* NUMBERED_PREFIX = "grovik_cache.dat.gz";
    static constexpr const char* OLDER_GZIP_FILE = "grovik_cache.dat.bz";
    static constexpr const char* OLDER_PLAIN_FILE = "grovik_cache.dat";
    static constexpr const char* PLAIN_TEXT_FILE = "grovik_cache.txt";
    static constexpr const char* TEMPORARY_FILE = "grovik_cache.dat.tmp";
    static constexpr const char* PACKAGED_SNAPSHOT = "Configs/grovik_cache_serialized";
    static constexpr const char* PACKAGED_TEXT_CACHE = "Configs/grovik_cache";

    // No payload is larger than this, whatever its length field says.
    static constexpr int64_t MAX_PAYLOAD = 256ll * 1024 * 1024;
    // Deflate cannot expand data by more than about 1032:1; a length field claiming more than
    // this times the compressed size (plus a little slack for tiny files) is a lie.
    static constexpr int64_t MAX_RATIO = 1100;
    static constexpr int64_t RATIO_SLACK = 64 * 1024;

    // The framed file content of a payload.
    static std::string Frame(std::string_view payload);
    // The payload of framed bytes, trailing zero padding removed; nothing when the length field
    // is not positive or beyond the caps, or the gzip data is bad or ends before L bytes.
    static std::optional<std::string> Unframe(std::string_view bytes);
    // The same payload as Unframe, left in the buffer it was inflated into (for a reader that
    // parses it at once and drops it).
    struct Payload
    {
        std::unique_ptr<char[]> buffer;
        std::string_view text;
    };
    static std::optional<Payload> UnframeInPlace(std::string_view bytes);

    // The whole file, or nothing when it cannot be read.
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);

    // Which file a path names and how it stood: device, inode, size and modification time.
    // Equal identities mean the file was not replaced or rewritten in between.
    struct FileIdentity
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    // Nothing when the file does not exist.
    static std::optional<FileIdentity> Identify(const std::filesystem::path& file);

    // Crash-safe rotation: the bytes go to a temporary file in the folder and are flushed to
    // disk; then the newest file becomes the previous one (unless `rotate` is false: a newest
    // file known to be unreadable is replaced, never kept over the previous one) and the
    // temporary file the newest. Throws std::runtime_error with the reason on failure; the
    // previous files stay usable.
    static void WriteRotated(const std::filesystem::path& folder, std::string_view framed, bool rotate = true);
};

} // namespace Grovik
