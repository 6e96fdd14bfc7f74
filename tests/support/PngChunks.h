#pragma once

#include <cstdint>
#include <string>

namespace TestSupport
{

// Hand-made PNG files, chunk by chunk with valid checksums: for files a normal encoder never
// writes (damaged, hostile or merely unusual ones).

// The PNG signature and a header chunk: width x height, 8 bits per sample, the colour type
// (6: RGBA, 2: RGB, 0: grey), no interlacing.
std::string PngHeader(uint32_t width, uint32_t height, uint8_t colorType = 6);
// Appends one chunk: its length, type, data and checksum.
void AppendPngChunk(std::string& png, const char* type, const std::string& data);
// The zlib stream of the bytes, as pixel data and compressed text chunks carry it.
std::string Deflate(const std::string& raw);

} // namespace TestSupport
