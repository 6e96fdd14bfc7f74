/*
 * Compresses a texture's RGBA pixels to JPEG or PNG in memory with stb_image_write. Both encoders
 * first get a copy of the pixels with the row order reversed, then let the library hand its output
 * to a callback that collects it in a vector. An empty vector stands for failure at either step.
 */
#include "platform/ImageEncoding.h"

#include "platform/Texture.h"

#include <algorithm>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace Platform
{

namespace
{

// The library may call this several times for one file; context is the vector passed in beside the
// function. Appending keeps the pieces in order.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Textures keep the bottom row first; image files start with the top row. Empty when the
// texture holds no pixels.
std::vector<uint8_t> TopDownPixels(const Texture& texture)
{
    const PixelBuffer& pixels = texture.Pixels();
    const int width = texture.Width();
    const int height = texture.Height();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // The size check keeps the row copies below inside both buffers.
    if (pixels.size() != rowBytes * static_cast<size_t>(height) || pixels.empty())
    {
        return {};
    }
    std::vector<uint8_t> topDown(pixels.size());
    for (int row = 0; row < height; ++row)
    {
        // With height 3, row 0 comes from row 2, row 1 from row 1 and row 2 from row 0.
        std::memcpy(topDown.data() + static_cast<size_t>(row) * rowBytes,
                    pixels.data() + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
    }
    return topDown;
}

} // namespace

std::vector<uint8_t> ImageEncoding::EncodeJpeg(const Texture& texture, int quality)
{
    const int width = texture.Width();
    const int height = texture.Height();
    const std::vector<uint8_t> topDown = TopDownPixels(texture);
    if (topDown.empty())
    {
        return {};
    }
    std::vector<uint8_t> encoded;
    int ok = stbi_write_jpg_to_func(&AppendBytes, &encoded, width, height, 4, topDown.data(),
                                    std::clamp(quality, 1, 100));
    // Bytes collected before the failure are dropped, so a caller does not get half a file.
    if (ok == 0)
    {
        return {};
    }
    return encoded;
}

std::vector<uint8_t> ImageEncoding::EncodePng(const Texture& texture)
{
    const std::vector<uint8_t> topDown = TopDownPixels(texture);
    if (topDown.empty())
    {
        return {};
    }
    std::vector<uint8_t> encoded;
    // The last argument is the distance in bytes between row starts; the rows are packed, so it is
    // width * 4.
    const int ok = stbi_write_png_to_func(&AppendBytes, &encoded, texture.Width(), texture.Height(), 4, topDown.data(),
                                          texture.Width() * 4);
    if (ok == 0)
    {
        return {};
    }
    return encoded;
}

} // namespace Platform
