// Cached promotion video list fuzz target: any bytes either decode to entries that encode back
// to the same bytes, or are refused; nothing is read past the end.
#include "ads/CrossPromotionCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto entries = CrossPromotionCache::DecodeList(bytes);
    if (entries && CrossPromotionCache::EncodeList(*entries) != bytes)
    {
        std::abort();
    }
    return 0;
}
