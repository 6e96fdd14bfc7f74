#include "platform/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace Platform
{

namespace
{

// The 6-bit value of an alphabet character; -1 for any other character.
int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9')
    {
        return c - '0' + 52;
    }
    if (c == '+')
    {
        return 62;
    }
    if (c == '/')
    {
        return 63;
    }
    return -1;
}

std::string EncodeBytes(const unsigned char* data, size_t size)
{
    if (size == 0)
    {
        return {};
    }
    std::string out(4 * ((size + 2) / 3), '\0');
    // Whole blocks in one call; the length fits an int for every block handled here.
    size_t written = 0;
    constexpr size_t CHUNK = 3 * (1 << 20);
    for (size_t offset = 0; offset < size; offset += CHUNK)
    {
        const size_t length = std::min(CHUNK, size - offset);
        written += static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()) + written,
                                                       data + offset, static_cast<int>(length)));
    }
    out.resize(written);
    return out;
}

} // namespace

std::string Base64::Encode(std::string_view bytes)
{
    return EncodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Base64::Encode(const std::vector<uint8_t>& bytes)
{
    return EncodeBytes(bytes.data(), bytes.size());
}

std::optional<std::vector<uint8_t>> Base64::Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
    {
        return std::nullopt;
    }
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
    {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    for (size_t i = 0; i < text.size() - padding; ++i)
    {
        if (SextetOf(text[i]) < 0)
        {
            return std::nullopt;
        }
    }
    // The bits of the last character that fall into the padding are zero in canonical text
    // ("QQ==", never "QR=="), so one byte string has exactly one text.
    if (padding > 0)
    {
        const int unusedBits = padding == 1 ? 0x3 : 0xF;
        if ((SextetOf(text[text.size() - padding - 1]) & unusedBits) != 0)
        {
            return std::nullopt;
        }
    }
    std::vector<uint8_t> out(text.size() / 4 * 3);
    size_t written = 0;
    constexpr size_t CHUNK = 4 * (1 << 20);
    for (size_t offset = 0; offset < text.size(); offset += CHUNK)
    {
        const size_t length = std::min(CHUNK, text.size() - offset);
        const int decoded = EVP_DecodeBlock(out.data() + written, reinterpret_cast<const unsigned char*>(text.data()) + offset,
                                            static_cast<int>(length));
        if (decoded < 0)
        {
            return std::nullopt;
        }
        written += static_cast<size_t>(decoded);
    }
    // The block decoder counts padding as zero bytes.
    out.resize(written - padding);
    return out;
}

std::optional<std::string> Base64::DecodeToString(std::string_view text)
{
    auto bytes = Decode(text);
    if (!bytes)
    {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

} // namespace Platform
