#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Platform
{

// gzip streams (one member, deflate, as `gzip` writes and reads them) over zlib.
class GZip
{
public:
    // The largest output Decompress gives by default: more than any stored text of the app.
    static constexpr size_t DEFAULT_MAX_OUTPUT = 64u * 1024u * 1024u;

    // One gzip member holding the bytes. Throws std::invalid_argument for a level outside
    // -1..9 and std::bad_alloc when memory runs out.
    static std::string Compress(std::string_view bytes, int level = DEFAULT_LEVEL);

    // The content of one gzip member; nothing when the input is not exactly one whole gzip
    // member (bad header, corrupt data, checksum or length mismatch, cut short, bytes after
    // the member) or when the content would exceed maxOutput bytes.
    static std::optional<std::string> Decompress(std::string_view member,
                                                 size_t maxOutput = DEFAULT_MAX_OUTPUT);

    // The zlib default level (6).
    static constexpr int DEFAULT_LEVEL = -1;
};

} // namespace Platform
