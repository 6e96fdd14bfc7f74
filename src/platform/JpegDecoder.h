#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform
{

class ImageSink;

// Reads JPEG files with libjpeg(-turbo): baseline, progressive and arithmetic-coded, grey,
// YCbCr, RGB, CMYK and YCCK, to 8-bit RGBA. Decoding errors of the library end the call (never
// the process) with the library's reason; a file that ends before its image does fails too.
// Memory besides the sink's pixels is bounded by the accepted size (the coefficient store of a
// progressive file), and a file may hold at most MAX_SCANS scans.
class JpegDecoder
{
public:
    static constexpr int MAX_SCANS = 500;

    // The bytes start with a JPEG start-of-image marker.
    static bool Matches(const uint8_t* data, size_t size);
    // Decodes the whole file into the sink. False, with the reason in `error` (the library's, or
    // the sink's own), for a file that is damaged, truncated, of an unsupported kind, or refused
    // by the sink.
    static bool Decode(const uint8_t* data, size_t size, ImageSink& sink, std::string& error);
};

} // namespace Platform
