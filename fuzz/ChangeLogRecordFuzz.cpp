// Change-log records come back from the preferences file, which anything may have changed:
// reading a record must never crash, and whatever reads as a record writes back to the same
// record.
#include "meta/MutationHistoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes are the index the record is stored under.
    int32_t index = 0;
    if (size >= sizeof(index))
    {
        std::memcpy(&index, data, sizeof(index));
        data += sizeof(index);
        size -= sizeof(index);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    auto record = MutationHistoryManager::DecodeRecord(text, index, problem);
    if (record)
    {
        std::string again;
        auto reread = MutationHistoryManager::DecodeRecord(MutationHistoryManager::EncodeRecord(*record), index, again);
        if (!reread || reread->mutationIndex != record->mutationIndex || reread->amount != record->amount ||
            reread->type != record->type || reread->description != record->description ||
            reread->objectType != record->objectType || reread->objectKey != record->objectKey)
        {
            __builtin_trap();
        }
    }
    return 0;
}
