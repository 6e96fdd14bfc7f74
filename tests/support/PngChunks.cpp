/*
 * Assembles PNG data in memory: the header routine writes the signature and passes its thirteen
 * bytes to the same chunk routine that callers use for further chunks.
 */
#include "support/PngChunks.h"

#include <zlib.h>

namespace TestSupport
{

namespace
{

void AppendBigEndian(std::string& out, uint32_t value)
{
    // Shifts of 24, 16, 8 and 0 put the highest byte first, so 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        out.push_back(static_cast<char>(value >> shift));
    }
}

} // namespace

std::string PngHeader(uint32_t width, uint32_t height, uint8_t colorType)
{
    std::string header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header += std::string{8, static_cast<char>(colorType), 0, 0, 0};
    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendPngChunk(png, "IHDR", header);
    return png;
}

void AppendPngChunk(std::string& png, const char* type, const std::string& data)
{
    AppendBigEndian(png, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data but not the length. Four characters of type are read.
    const std::string body = std::string(type, 4) + data;
    png += body;
    AppendBigEndian(png, static_cast<uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string Deflate(const std::string& raw)
{
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    // compress2 has replaced the upper bound in packedSize with the real size.
    packed.resize(packedSize);
    return packed;
}

} // namespace TestSupport
