#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform
{

class ImageSink;

// Reads PNG files with libpng: every colour type, bit depth and interlacing, to 8-bit RGBA
// (palette and grey expanded, a tRNS chunk as alpha, 16 bits cut to 8, opaque alpha added).
// Ancillary chunks other than tRNS are skipped unread, and every block the library takes counts
// against a fixed memory budget, so a file cannot make it hold more than MEMORY_BUDGET besides
// the sink's pixels. Decoding errors of the library end the call (never the process) with the
// library's reason; nothing is left allocated.
class PngDecoder
{
public:
    static constexpr size_t MEMORY_BUDGET = 16u << 20;

    // The bytes start with the PNG signature.
    static bool Matches(const uint8_t* data, size_t size);
    // Decodes the whole file into the sink. False, with the reason in `error` (the library's, or
    // the sink's own), for a file that is damaged, truncated before its last row, or refused by
    // the sink.
    static bool Decode(const uint8_t* data, size_t size, ImageSink& sink, std::string& error);
};

} // namespace Platform
