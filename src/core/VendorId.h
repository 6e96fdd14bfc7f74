#pragma once

#include <string>

namespace Core
{

// The persistent per-install vendor id, kept in the save-data store as "vendor_id".
class VendorId
{
public:
    static constexpr const char* VENDOR_ID_KEY = "vendor_id";
    static constexpr const char* FALLBACK_PREFIX = "com.zembra.zorblit:";

    // The stored id; made once per install: the MD5 of the device identifier, or, on a device
    // without one, FALLBACK_PREFIX + the MD5 of the time and a random number.
    static std::string get();
};

} // namespace Core
