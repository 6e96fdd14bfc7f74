#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Core::Utils
{

// Text <-> Base64 of a gzip stream, the form of the "data" member of stored bucket records.
class Compression
{
public:
    // A decompressed text longer than this is refused (bucket tables are a few kilobytes).
    static constexpr size_t MAX_TEXT_SIZE = 16u * 1024u * 1024u;

    // The UTF-8 bytes of the text (no byte-order mark) as one gzip member, in Base64 (standard
    // alphabet, "=" padding, no line breaks).
    static std::string CompressStringGZip(std::string_view text);
    // The reverse; a leading UTF-8 byte-order mark is dropped. Nothing when the text is not
    // Base64 of one whole gzip member of at most MAX_TEXT_SIZE bytes.
    static std::optional<std::string> DecompressStringGZip(std::string_view compressed);
};

} // namespace Core::Utils
