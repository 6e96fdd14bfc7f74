/*
 * Text helpers for hashing, filtering by character class, number and duration formatting, and
 * placeholder or form-value substitution. The filters share one walk that decodes UTF-8 and hands
 * each character's code to a class test and its original bytes to the output, so kept text is
 * copied unchanged. Both hashes end in the same hex routine. Apart from a locale created once on
 * first need, no state is kept between calls.
 */
#include "core/utils/StringExtensions.h"

#include "core/utils/Utf8.h"

#include <openssl/evp.h>

#include <locale.h>
#include <vector>
#include <wctype.h>

namespace Core::Utils
{

namespace
{

// The range in the default branch stops at U+200A, so the zero-width space U+200B does not count
// as white space.
bool IsSpace(char32_t c)
{
    switch (c)
    {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Created on the first call and kept for the life of the process, so classification does not
// depend on the program's current locale. The result is null when the system cannot provide it,
// which callers must check.
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

bool IsWord(char32_t c)
{
    // ASCII is settled here without the locale, so these characters classify the same even when it
    // could not be created.
    if (c < 0x80)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    // The replacement character is refused explicitly, so a U+FFFD in the text is treated as
    // special and gets removed or replaced by the filters.
    if (c > 0xFFFF || c == Utf8::REPLACEMENT)
    {
        return false;
    }
    // Combining marks and connector punctuation.
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x203F || c == 0x2040 || c == 0x2054
        || c == 0xFE33 || c == 0xFE34 || (c >= 0xFE4D && c <= 0xFE4F) || c == 0xFF3F)
    {
        return true;
    }
    const locale_t locale = UnicodeLocale();
    return locale != static_cast<locale_t>(nullptr) && iswalnum_l(static_cast<wint_t>(c), locale) != 0;
}

bool IsAToZ(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Calls visit(code, bytes) for each character; characters beyond U+FFFF are visited once per
// UTF-16 unit with the code 0xD800 (a lone unit, which no class contains) and the whole
// character's bytes for the first unit only.
template <class Visit>
void ForEachUnit(std::string_view text, Visit visit)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end)
    {
        const char* start = p;
        const char32_t code = Utf8::Decode(p, end);
        const std::string_view bytes(start, static_cast<size_t>(p - start));
        if (code > 0xFFFF)
        {
            // Two visits make one such character count twice: replacing special characters in a
            // lone emoji with "-" gives "--". The second visit carries no bytes, so a visitor that
            // appended both would still write the character only once.
            visit(char32_t(0xD800), bytes);
            visit(char32_t(0xDC00), std::string_view());
        }
        else
        {
            visit(code, bytes);
        }
    }
}

// The digest of the bytes as upper-case hex digits; empty when it cannot be computed.
std::string DigestHex(const EVP_MD* kind, std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr) != 1)
    {
        return {};
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i)
    {
        // High half first: the byte 0x3A becomes "3" and then "A".
        out.push_back(HEX[digest[i] >> 4]);
        out.push_back(HEX[digest[i] & 0xF]);
    }
    return out;
}

} // namespace

std::string StringExtensions::CalculateMD5Hash(std::string_view input)
{
    return DigestHex(EVP_md5(), Utf8::ToAsciiBytes(input));
}

std::string StringExtensions::CalculateSHA256Hash(std::string_view input)
{
    return DigestHex(EVP_sha256(), input);
}

std::string StringExtensions::RemoveSpecialCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachUnit(text, [&](char32_t code, std::string_view bytes) {
        // The underscore passes the word test, so it has to be excluded separately: "a_b-c d"
        // becomes "abc d". The replacing variant has no such exclusion and keeps it.
        if ((IsWord(code) || IsSpace(code)) && code != '_')
        {
            out.append(bytes);
        }
    });
    return out;
}

std::string StringExtensions::ReplaceSpecialCharacters(std::string_view text, std::string_view replacement)
{
    std::string out;
    out.reserve(text.size());
    ForEachUnit(text, [&](char32_t code, std::string_view bytes) {
        if (IsWord(code) || IsSpace(code))
        {
            out.append(bytes);
        }
        else
        {
            out.append(replacement);
        }
    });
    return out;
}

bool StringExtensions::ContainsAToZCharacter(std::string_view text)
{
    for (char c : text)
    {
        // Testing single bytes is enough because every byte of a multi-byte UTF-8 character is
        // 0x80 or above and cannot be mistaken for a letter.
        if (IsAToZ(static_cast<unsigned char>(c)))
        {
            return true;
        }
    }
    return false;
}

std::string StringExtensions::RemoveNonAToZ(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachUnit(text, [&](char32_t code, std::string_view bytes) {
        if (IsAToZ(code) || IsSpace(code))
        {
            out.append(bytes);
        }
    });
    return out;
}

bool StringExtensions::ContainsSurrogatePair(std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end)
    {
        if (Utf8::Decode(p, end) > 0xFFFF)
        {
            return true;
        }
    }
    return false;
}

std::string StringExtensions::AddCommas(std::string_view text)
{
    std::string_view sign;
    if (!text.empty() && text.front() == '-')
    {
        sign = text.substr(0, 1);
        text.remove_prefix(1);
    }
    // Views into the text, one per decoded character, so that grouping counts characters rather
    // than bytes and no comma lands inside a multi-byte sequence.
    std::vector<std::string_view> characters;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end)
    {
        const char* start = p;
        Utf8::Decode(p, end);
        characters.emplace_back(start, static_cast<size_t>(p - start));
    }
    std::string out(sign);
    out.reserve(text.size() + text.size() / 3 + 1);
    for (size_t i = 0; i < characters.size(); ++i)
    {
        // The test looks at how many characters remain. For 1234567 it holds at index 1 with six
        // left and at index 4 with three left; the check on i keeps 123 from becoming ",123".
        if (i > 0 && (characters.size() - i) % 3 == 0)
        {
            out.push_back(',');
        }
        out.append(characters[i]);
    }
    return out;
}

std::string StringExtensions::TwoDigits(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < 2)
    {
        digits.insert(0, 1, '0');
    }
    return value < 0 ? "-" + digits : digits;
}

std::string StringExtensions::MilisecondsToHoursAndMinutesString(int64_t milliseconds)
{
    // Whole seconds only, and leftover seconds are later dropped rather than rounded: 7325000
    // gives 7325 seconds, 2 hours and 122 % 60 = 2 minutes, so "02:02". Hours do not wrap at a
    // day; 90000000 gives "25:00".
    const int64_t seconds = milliseconds / 1000;
    int64_t hours = 0;
    int64_t minutes = 0;
    if (seconds >= 3600)
    {
        hours = seconds / 3600;
        minutes = (seconds / 60) % 60;
    }
    else
    {
        minutes = seconds / 60;
    }
    return TwoDigits(hours) + ":" + TwoDigits(minutes);
}

} // namespace Core::Utils

namespace Core::Utils
{

std::string StringExtensions::FillPlaceholder(std::string_view text, std::string_view value)
{
    static constexpr std::string_view PLACEHOLDER = "{0}";
    std::string result;
    result.reserve(text.size() + value.size());
    size_t from = 0;
    // The search runs over the input and resumes after each placeholder, so a value that itself
    // contains "{0}" is not expanded again. For "Hi {0}!" the match is at 3, "Hi " and the value
    // are appended, and from becomes 6, leaving "!" for the final append.
    for (size_t at = text.find(PLACEHOLDER); at != std::string_view::npos; at = text.find(PLACEHOLDER, from))
    {
        result.append(text, from, at - from);
        result.append(value);
        from = at + PLACEHOLDER.size();
    }
    result.append(text, from, std::string_view::npos);
    return result;
}

std::string StringExtensions::EscapeFormValue(std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string result;
    // Worst case, where each byte turns into three characters, so the loop never reallocates.
    result.reserve(text.size() * 3);
    for (const char c : text)
    {
        // Plain char may be signed; without the cast a byte above 0x7F could shift to a negative
        // index into HEX. The two bytes of "é", C3 and A9, come out as "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
            byte == '_' || byte == '.')
        {
            result.push_back(c);
        }
        else if (byte == ' ')
        {
            result.push_back('+');
        }
        else
        {
            result.push_back('%');
            result.push_back(HEX[byte >> 4]);
            result.push_back(HEX[byte & 0x0F]);
        }
    }
    return result;
}

} // namespace Core::Utils
