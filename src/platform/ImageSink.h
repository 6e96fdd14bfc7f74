#pragma once

#include <cstdint>
#include <string>

namespace Platform
{

// Where a decoder puts one image. The decoder first announces the size from the file's header,
// before it takes any memory that grows with the image; only an accepted image is decoded, into
// the rows the sink hands out.
class ImageSink
{
public:
    virtual ~ImageSink() = default;

    // False (with the reason in `error`) refuses an image of this size: decoding stops there.
    virtual bool Accept(int width, int height, std::string& error) = 0;
    // After Accept: width * height RGBA pixels, 4 bytes each, bottom row first; null (with the
    // reason in `error`) when they cannot be had.
    virtual uint8_t* Pixels(std::string& error) = 0;
};

} // namespace Platform
