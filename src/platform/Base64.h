#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform
{

// Base64 with the standard alphabet and "=" padding, no line breaks.
class Base64
{
public:
    static std::string Encode(std::string_view bytes);
    static std::string Encode(const std::vector<uint8_t>& bytes);
    // Nothing when the text is not canonical Base64: a length that is not a multiple of four,
    // a character outside the alphabet (white space included) or misplaced padding.
    static std::optional<std::vector<uint8_t>> Decode(std::string_view text);
    static std::optional<std::string> DecodeToString(std::string_view text);
};

} // namespace Platform
