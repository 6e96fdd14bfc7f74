#pragma once

#include <string>
#include <string_view>

namespace Core::Utils
{

class Crypto
{
public:
    // Base64 (44 characters) of the HMAC-SHA256 of `requestData` under `authCreationKey`. Both
    // texts count as ASCII: every UTF-16 unit above 127 is hashed as the byte of "?".
    static std::string GetHMAC(std::string_view authCreationKey, std::string_view requestData);
};

} // namespace Core::Utils
