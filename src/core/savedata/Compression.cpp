/*
 * Packs text as gzip inside Base64 and unpacks it again, reporting each decoding failure as an
 * empty optional.
 */
#include "core/savedata/Compression.h"

#include "core/utils/Base64.h"
#include "core/utils/GZip.h"

namespace Core::Utils
{

namespace
{

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

} // namespace

std::string Compression::CompressStringGZip(std::string_view text)
{
    return Base64::Encode(GZip::Compress(text));
}

std::optional<std::string> Compression::DecompressStringGZip(std::string_view compressed)
{
    std::optional<std::string> member = Base64::DecodeToString(compressed);
    if (!member)
    {
        return std::nullopt;
    }
    // The limit leaves room for the three mark bytes, so a text of exactly MAX_TEXT_SIZE still
    // fits with its mark.
    std::optional<std::string> text = GZip::Decompress(*member, MAX_TEXT_SIZE + UTF8_BOM.size());
    if (!text)
    {
        return std::nullopt;
    }
    if (text->starts_with(UTF8_BOM))
    {
        text->erase(0, UTF8_BOM.size());
    }
    // Catches a text without a mark that used those extra bytes.
    if (text->size() > MAX_TEXT_SIZE)
    {
        return std::nullopt;
    }
    return text;
}

} // namespace Core::Utils
