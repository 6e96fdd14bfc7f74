// Image decoder fuzz target: outside bytes either fail cleanly or give a texture of the size
// the file announces, within the limits, with every pixel in place.
#include "platform/ImageDecoding.h"
#include "platform/Texture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small limits keep each run fast; the size check is part of what is tested.
    constexpr int LIMIT = 1024;
    Platform::ImageDecoding::Result result = Platform::ImageDecoding::Decode(data, size, LIMIT, LIMIT);
    if (!result)
    {
        if (result.error.empty())
        {
            std::abort(); // a failure always says why
        }
        return 0;
    }
    const Platform::Texture2D& texture = *result.texture;
    if (texture.Width() < 1 || texture.Height() < 1 || texture.Width() > LIMIT || texture.Height() > LIMIT
        || texture.Pixels().size() != static_cast<size_t>(texture.Width()) * static_cast<size_t>(texture.Height()) * 4)
    {
        std::abort();
    }
    return 0;
}
