#pragma once

#include <cstdint>
#include <vector>

namespace Platform
{

class Texture;

// Encodes textures into image files.
class ImageEncoding
{
public:
    static constexpr int DEFAULT_JPEG_QUALITY = 75;

    // Baseline JPEG bytes of the texture (top row first in the file, alpha dropped) at a quality
    // from 1 to 100 (clamped); empty when the texture holds no pixels or encoding fails.
    static std::vector<uint8_t> EncodeJpeg(const Texture& texture, int quality = DEFAULT_JPEG_QUALITY);
    // PNG bytes of the texture with its alpha (top row first in the file); empty when the
    // texture holds no pixels or encoding fails.
    static std::vector<uint8_t> EncodePng(const Texture& texture);
};

} // namespace Platform
