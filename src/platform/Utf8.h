/*
 * Turns UTF-8 bytes into code points and back without ever reporting an error. Decode is the core:
 * it consumes at least one byte per call, which is what lets the loops in Sanitize and
 * ToAsciiBytes end. Sanitize feeds each decoded code point to Append, while ToAsciiBytes maps it
 * to plain bytes.
 */
#pragma once

#include <string>
#include <string_view>

namespace Platform
{

// UTF-8 decoding and encoding shared by the text helpers. Invalid input never fails: each
// maximal invalid subsequence decodes as one U+FFFD.
class Utf8
{
public:
    static constexpr char32_t REPLACEMENT = 0xFFFD;

    // Decodes the code point at `p` (p < end) and moves `p` past it.
    static char32_t Decode(const char*& p, const char* end)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        const size_t left = static_cast<size_t>(end - p);
        const unsigned char lead = bytes[0];
        if (lead < 0x80)
        {
            ++p;
            return lead;
        }
        size_t length = 0;
        char32_t code = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            code = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0)
            {
                // A lower second byte would be an overlong form of a code point below U+0800.
                low = 0xA0;
            }
            else if (lead == 0xED)
            {
                high = 0x9F; // no surrogates
            }
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0)
            {
                // Below 0x90 the code point would fit in three bytes.
                low = 0x90;
            }
            else if (lead == 0xF4)
            {
                // Above 0x8F the code point would exceed U+10FFFF.
                high = 0x8F;
            }
        }
        else
        {
            // A stray continuation byte or a byte that can never lead is consumed alone.
            ++p;
            return REPLACEMENT;
        }
        size_t used = 1;
        for (; used < length; ++used)
        {
            if (used >= left)
            {
                p += used;
                return REPLACEMENT;
            }
            const unsigned char next = bytes[used];
            if (next < low || next > high)
            {
                // The offending byte is not consumed, since it may start a valid character: E2 82
                // 41 gives U+FFFD, then "A".
                p += used;
                return REPLACEMENT;
            }
            // The narrowed range applies to the second byte only.
            low = 0x80;
            high = 0xBF;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        p += length;
        return code;
    }

    // Picks the shortest form for the code point and does not validate it; values from Decode
    // qualify.
    static void Append(std::string& out, char32_t code)
    {
        if (code < 0x80)
        {
            out.push_back(static_cast<char>(code));
        }
        else if (code < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // The text with invalid sequences replaced by U+FFFD.
    static std::string Sanitize(std::string_view text)
    {
        std::string out;
        // Only a first guess: one invalid byte grows to the three bytes of U+FFFD.
        out.reserve(text.size());
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end)
        {
            Append(out, Decode(p, end));
        }
        return out;
    }

    // One byte per UTF-16 unit of the text: units below 128 as themselves, every other unit
    // (each half of a pair above U+FFFF) as "?".
    static std::string ToAsciiBytes(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end)
        {
            char32_t code = Decode(p, end);
            if (code < 0x80)
            {
                out.push_back(static_cast<char>(code));
            }
            else
            {
                // U+1F600 takes four bytes in and gives two question marks.
                out.append(code > 0xFFFF ? 2 : 1, '?');
            }
        }
        return out;
    }
};

} // namespace Platform
