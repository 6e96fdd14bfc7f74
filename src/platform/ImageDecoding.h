#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform
{

class Texture2D;

// Decodes image files (PNG with libpng, JPEG with libjpeg) into textures. Made for bytes from
// outside: a damaged or hostile file fails with a reason and never takes memory beyond its
// accepted size and the decoders' fixed budgets.
class ImageDecoding
{
public:
    // The largest side a decoded image may have by default.
    static constexpr int DEFAULT_MAX_SIDE = 4096;

    struct Result
    {
        // The image, bottom row first like every texture; null when decoding failed.
        std::shared_ptr<Texture2D> texture;
        // Why decoding failed; empty on success.
        std::string error;

        explicit operator bool() const { return texture != nullptr; }
    };

    // Decodes the bytes of a whole PNG or JPEG file into a new RGBA texture. Fails (no texture,
    // an error text) on bytes that are no such image, on truncated or corrupt files and on
    // images wider than maxWidth or higher than maxHeight (at most Texture::MAX_SIZE); the size
    // is checked before any pixel memory is taken. Colour profiles and gamma are not applied.
    static Result Decode(const uint8_t* data, size_t size, int maxWidth = DEFAULT_MAX_SIDE,
                         int maxHeight = DEFAULT_MAX_SIDE);
    static Result Decode(const std::string& bytes, int maxWidth = DEFAULT_MAX_SIDE, int maxHeight = DEFAULT_MAX_SIDE);
};

} // namespace Platform
