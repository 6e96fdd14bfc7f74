#include "platform/ImageDecoding.h"

#include "platform/Texture.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace
{

// The largest single block the decoder may take for the image in hand. A few bytes of a file
// can announce gigabytes (a chunk length, a compressed stream that expands without end); the
// decoder then fails instead of exhausting memory.
thread_local size_t g_decoderAllocationLimit = SIZE_MAX;

// Blocks start zeroed: a corrupt file can make the decoder read state it never wrote (a coding
// table the file does not define, rows it does not fill), which must not be whatever an earlier
// user of that memory left there.
void* LimitedMalloc(size_t size)
{
    return size > g_decoderAllocationLimit ? nullptr : std::calloc(1, size == 0 ? 1 : size);
}

void* LimitedRealloc(void* block, size_t size)
{
    return size > g_decoderAllocationLimit ? nullptr : std::realloc(block, size);
}

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STBI_MALLOC(size) LimitedMalloc(size)
#define STBI_REALLOC(block, size) LimitedRealloc(block, size)
#define STBI_FREE(block) std::free(block)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace Platform
{

namespace
{

// A texture filled straight from decoded rows, which arrive top row first.
class DecodedTexture final : public Texture2D
{
public:
    DecodedTexture(int width, int height, const uint8_t* topDownRgba) : Texture2D(width, height)
    {
        std::vector<uint8_t>& pixels = MutablePixels();
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        for (int row = 0; row < height; ++row)
        {
            const uint8_t* source = topDownRgba + static_cast<size_t>(height - 1 - row) * rowBytes;
            std::memcpy(pixels.data() + static_cast<size_t>(row) * rowBytes, source, rowBytes);
        }
    }
};

ImageDecoding::Result Failure(std::string error)
{
    ImageDecoding::Result result;
    result.error = std::move(error);
    return result;
}

// Sets the decoder's allocation limit for one decoding and restores it afterwards.
class AllocationLimit
{
public:
    explicit AllocationLimit(size_t limit) : m_previous(g_decoderAllocationLimit) { g_decoderAllocationLimit = limit; }
    ~AllocationLimit() { g_decoderAllocationLimit = m_previous; }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    size_t m_previous;
};

constexpr size_t ALLOCATION_SLACK = 1u << 20;

// Room for the file's own data (read in growing blocks) and for the decoded rows at the
// widest pixel format (16-bit RGBA plus a filter byte per row), each allowed to double once.
size_t AllocationLimitFor(size_t fileSize, int width, int height)
{
    const size_t rawBytes = (static_cast<size_t>(width) * 8 + 1) * static_cast<size_t>(height);
    return 2 * std::max(rawBytes, fileSize) + ALLOCATION_SLACK;
}

std::string DecoderReason()
{
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? std::string(reason) : std::string("unknown error");
}

} // namespace

ImageDecoding::Result ImageDecoding::Decode(const uint8_t* data, size_t size, int maxWidth, int maxHeight)
{
    if (data == nullptr || size == 0)
    {
        return Failure("no image data");
    }
    if (size > static_cast<size_t>(INT_MAX))
    {
        return Failure("image data too long");
    }
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    int known = 0;
    {
        AllocationLimit limit(2 * size + ALLOCATION_SLACK);
        known = stbi_info_from_memory(data, length, &width, &height, &channels);
    }
    if (known == 0)
    {
        return Failure("not a PNG or JPEG image (" + DecoderReason() + ")");
    }
    const int widthLimit = std::min(maxWidth, Texture::MAX_SIZE);
    const int heightLimit = std::min(maxHeight, Texture::MAX_SIZE);
    if (width < 1 || height < 1 || width > widthLimit || height > heightLimit)
    {
        return Failure("image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range (at most "
                       + std::to_string(widthLimit) + " x " + std::to_string(heightLimit) + ")");
    }
    int decodedWidth = 0;
    int decodedHeight = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(nullptr, stbi_image_free);
    {
        AllocationLimit limit(AllocationLimitFor(size, width, height));
        pixels.reset(stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &channels, 4));
    }
    if (!pixels)
    {
        return Failure("the image could not be decoded (" + DecoderReason() + ")");
    }
    if (decodedWidth != width || decodedHeight != height)
    {
        return Failure("the image changed size while it was decoded");
    }
    Result result;
    try
    {
        auto texture = std::make_shared<DecodedTexture>(width, height, pixels.get());
        texture->Apply();
        result.texture = std::move(texture);
    }
    catch (const std::exception& error)
    {
        return Failure(error.what());
    }
    return result;
}

ImageDecoding::Result ImageDecoding::Decode(const std::string& bytes, int maxWidth, int maxHeight)
{
    return Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), maxWidth, maxHeight);
}

} // namespace Platform
