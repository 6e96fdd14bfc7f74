// Stored save-data records come back from the preferences file, which anything may have
// changed: decoding a record (JSON envelope, Base64, gzip, JSON table) must never crash.
#include "core/savedata/BucketBase.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto table = Core::Utils::BucketBase::DecodeRecordText(text);
    if (table)
    {
        // Whatever decodes packs again and decodes again.
        auto record = Core::Utils::BucketBase::BuildCompressedData(*table);
        if (record && !Core::Utils::BucketBase::BuildDecompressedData(*record))
        {
            __builtin_trap();
        }
    }
    return 0;
}
