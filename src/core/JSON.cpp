#include "core/JSON.h"

#include "core/JsonArena.h"
#include "core/utils/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using Core::Utils::Utf8;

namespace
{

// Character classes of the number reader.
constexpr uint8_t DIGIT = 1;
constexpr uint8_t NUMBER_CHAR = 2; // "0123456789+-.eE"
constexpr uint8_t FLOAT_MARK = 4;  // ".eE"

constexpr std::array<uint8_t, 256> CHARACTER_CLASSES = []
{
    std::array<uint8_t, 256> classes{};
    for (char c = '0'; c <= '9'; ++c)
    {
        classes[static_cast<unsigned char>(c)] = DIGIT | NUMBER_CHAR;
    }
    for (char c : {'+', '-'})
    {
        classes[static_cast<unsigned char>(c)] = NUMBER_CHAR;
    }
    for (char c : {'.', 'e', 'E'})
    {
        classes[static_cast<unsigned char>(c)] = NUMBER_CHAR | FLOAT_MARK;
    }
    return classes;
}();

inline uint8_t ClassOf(char c)
{
    return CHARACTER_CLASSES[static_cast<unsigned char>(c)];
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsNumberChar(char c)
{
    return (ClassOf(c) & NUMBER_CHAR) != 0;
}

inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// Rough decimal exponent of a float text that the conversion found out of range: negative
// means the value is too small for a float (it reads as zero), otherwise too large.
long DecimalMagnitude(const char* p, const char* end)
{
    if (p < end && *p == '-')
    {
        ++p;
    }
    long leadingInteger = 0;
    bool seenNonZero = false;
    long fractionZeros = 0;
    for (; p < end && IsDigit(*p); ++p)
    {
        if (*p != '0' || seenNonZero)
        {
            seenNonZero = true;
            ++leadingInteger;
        }
    }
    if (p < end && *p == '.')
    {
        for (++p; p < end && IsDigit(*p); ++p)
        {
            if (!seenNonZero)
            {
                if (*p == '0')
                {
                    ++fractionZeros;
                }
                else
                {
                    seenNonZero = true;
                }
            }
        }
    }
    long magnitude = leadingInteger > 0 ? leadingInteger - 1 : -(fractionZeros + 1);
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-'))
        {
            negative = *p == '-';
            ++p;
        }
        long exponent = 0;
        for (; p < end && IsDigit(*p); ++p)
        {
            if (exponent < 1000000000L)
            {
                exponent = exponent * 10 + (*p - '0');
            }
        }
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

// Advances `p` over plain string bytes: stops at a double quote, a backslash or a byte of
// 128 and above (the start of a multi-byte sequence), or at `end`.
inline const char* SkipPlainText(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A byte of 128 and above has its top bit set already.
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)), chunk);
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0)
        {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c >= 0x80)
        {
            break;
        }
        ++p;
    }
    return p;
}

class Reader
{
public:
    Reader(const char* begin, const char* end, JsonDocumentBuilder& builder) : m_p(begin), m_end(end), m_builder(builder) {}

    bool ReadValue(JsonValue& out, int depth)
    {
        SkipWhitespace();
        if (m_p >= m_end)
        {
            return false;
        }
        switch (*m_p)
        {
        case '{':
            return ReadTable(out, depth + 1);
        case '[':
            return ReadList(out, depth + 1);
        case '"':
        {
            std::string_view text;
            bool inScratch = false;
            if (!ReadString(text, inScratch))
            {
                return false;
            }
            out = m_builder.String(text);
            return true;
        }
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return ReadNumber(out);
        case 'f':
            if (Match("false", 5))
            {
                out = JsonValue(false);
                return true;
            }
            return false;
        case 't':
            if (Match("true", 4))
            {
                out = JsonValue(true);
                return true;
            }
            return false;
        case 'n':
            if (Match("null", 4))
            {
                out = JsonValue();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // Space, tab, line feed and carriage return, tested with one shift.
    static bool IsWhitespace(char c)
    {
        constexpr uint64_t WHITESPACE = (uint64_t{1} << ' ') | (uint64_t{1} << '\t') | (uint64_t{1} << '\n') | (uint64_t{1} << '\r');
        const auto code = static_cast<unsigned char>(c);
        return code <= ' ' && ((uint64_t{1} << code) & WHITESPACE) != 0;
    }

    void SkipWhitespace()
    {
        while (m_p < m_end && IsWhitespace(*m_p))
        {
            ++m_p;
        }
    }

    bool Match(const char* word, size_t length)
    {
        if (static_cast<size_t>(m_end - m_p) >= length && std::memcmp(m_p, word, length) == 0)
        {
            m_p += length;
            return true;
        }
        return false;
    }

    // Members and elements are gathered on shared stacks and moved into the document once the
    // container is complete, so that each container is allocated once at its final size.
    bool ReadTable(JsonValue& out, int depth)
    {
        if (depth > JSON::MAX_DEPTH)
        {
            return false;
        }
        ++m_p;
        const size_t base = m_members.size();
        for (;;)
        {
            SkipWhitespace();
            if (m_p >= m_end)
            {
                return false;
            }
            const char c = *m_p;
            if (c == ',')
            {
                ++m_p;
                continue;
            }
            if (c == '}')
            {
                ++m_p;
                break;
            }
            if (c != '"')
            {
                return false;
            }
            std::string_view name;
            bool inScratch = false;
            if (!ReadString(name, inScratch))
            {
                return false;
            }
            if (inScratch)
            {
                // The scratch buffer is reused by the next string; a name must stay.
                name = m_builder.Keep(name);
            }
            SkipWhitespace();
            if (m_p >= m_end || *m_p != ':')
            {
                return false;
            }
            ++m_p;
            JsonValue value;
            if (!ReadValue(value, depth))
            {
                return false;
            }
            m_members.push_back({name, std::move(value)});
        }
        out = m_builder.Table(m_members.data() + base, m_members.size() - base);
        m_members.resize(base);
        return true;
    }

    bool ReadList(JsonValue& out, int depth)
    {
        if (depth > JSON::MAX_DEPTH)
        {
            return false;
        }
        ++m_p;
        const size_t base = m_elements.size();
        for (;;)
        {
            SkipWhitespace();
            if (m_p >= m_end)
            {
                return false;
            }
            const char c = *m_p;
            if (c == ',')
            {
                ++m_p;
                continue;
            }
            if (c == ']')
            {
                ++m_p;
                break;
            }
            JsonValue value;
            if (!ReadValue(value, depth))
            {
                return false;
            }
            m_elements.push_back(std::move(value));
        }
        out = m_builder.List(m_elements.data() + base, m_elements.size() - base);
        m_elements.resize(base);
        return true;
    }

    // Reads the four hex digits of a \u escape at m_p.
    bool ReadUnit(uint32_t& unit)
    {
        if (m_end - m_p < 4)
        {
            return false;
        }
        unit = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int digit = HexValue(m_p[i]);
            if (digit < 0)
            {
                return false;
            }
            unit = (unit << 4) | static_cast<uint32_t>(digit);
        }
        m_p += 4;
        return true;
    }

    // m_p is just past the backslash.
    bool ReadEscape()
    {
        if (m_p >= m_end)
        {
            return false;
        }
        const char c = *m_p++;
        switch (c)
        {
        case '"':
        case '\\':
        case '/':
            m_scratch.push_back(c);
            return true;
        case 'b':
            m_scratch.push_back('\b');
            return true;
        case 'f':
            m_scratch.push_back('\f');
            return true;
        case 'n':
            m_scratch.push_back('\n');
            return true;
        case 'r':
            m_scratch.push_back('\r');
            return true;
        case 't':
            m_scratch.push_back('\t');
            return true;
        case 'u':
        {
            uint32_t unit = 0;
            if (!ReadUnit(unit))
            {
                return false;
            }
            if (unit >= 0xDC00 && unit <= 0xDFFF)
            {
                return false; // a low surrogate without its high one
            }
            if (unit >= 0xD800 && unit <= 0xDBFF)
            {
                uint32_t low = 0;
                if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                {
                    return false;
                }
                m_p += 2;
                if (!ReadUnit(low) || low < 0xDC00 || low > 0xDFFF)
                {
                    return false;
                }
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            Utf8::Append(m_scratch, unit);
            return true;
        }
        default:
            // Unknown escape: the backslash and the character after it are dropped.
            if (static_cast<unsigned char>(c) >= 0x80)
            {
                --m_p;
                Utf8::Decode(m_p, m_end);
            }
            return true;
        }
    }

    // m_p is at the opening quote. The text is a view of the input when it holds no escape
    // and no invalid UTF-8, else of the scratch buffer (`inScratch`), which the next string
    // reuses.
    bool ReadString(std::string_view& out, bool& inScratch)
    {
        ++m_p;
        const char* run = m_p;
        bool scratch = false;
        for (;;)
        {
            m_p = SkipPlainText(m_p, m_end);
            if (m_p >= m_end)
            {
                return false;
            }
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"')
            {
                if (scratch)
                {
                    m_scratch.append(run, m_p);
                    out = m_scratch;
                }
                else
                {
                    out = std::string_view(run, static_cast<size_t>(m_p - run));
                }
                inScratch = scratch;
                ++m_p;
                return true;
            }
            if (!scratch)
            {
                if (m_scratch.capacity() < JSON::BUILDER_CAPACITY)
                {
                    m_scratch.reserve(JSON::BUILDER_CAPACITY);
                }
                m_scratch.clear();
            }
            if (c >= 0x80)
            {
                const char* at = m_p;
                const char32_t code = Utf8::Decode(m_p, m_end);
                const bool valid = code != Utf8::REPLACEMENT || (m_p - at == 3 && std::memcmp(at, "\xEF\xBF\xBD", 3) == 0);
                if (valid)
                {
                    continue;
                }
                scratch = true;
                m_scratch.append(run, at);
                Utf8::Append(m_scratch, Utf8::REPLACEMENT);
                run = m_p;
                continue;
            }
            scratch = true;
            m_scratch.append(run, m_p);
            ++m_p;
            if (!ReadEscape())
            {
                return false;
            }
            run = m_p;
        }
    }

    bool ReadNumber(JsonValue& out)
    {
        const char* start = m_p;
        const char* p = start;
        const bool negative = *p == '-';
        if (negative)
        {
            ++p;
        }
        // Fast path: a plain integer of up to 19 digits, read in one pass.
        const char* digits = p;
        uint64_t magnitude = 0;
        while (p < m_end && IsDigit(*p) && p - digits < 19)
        {
            magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
            ++p;
        }
        if (p > digits && (p >= m_end || !IsNumberChar(*p)))
        {
            m_p = p;
            return MakeInteger(negative, magnitude, static_cast<size_t>(p - start), out);
        }
        // Fast path: a float read on from the integer part.
        if (p > digits && p - digits < 19 && (ClassOf(*p) & FLOAT_MARK) != 0)
        {
            float value = 0.0f;
            const char* stop = ReadShortFloat(p, m_end, magnitude, static_cast<int>(p - digits), negative, value);
            if (stop != nullptr)
            {
                m_p = stop;
                out = JsonValue(value);
                return true;
            }
        }
        // The number's text is the whole run of number characters; what was read so far holds
        // no float mark.
        uint8_t marks = 0;
        while (p < m_end)
        {
            const uint8_t kind = ClassOf(*p);
            if ((kind & NUMBER_CHAR) == 0)
            {
                break;
            }
            marks |= kind;
            ++p;
        }
        m_p = p;
        if ((marks & FLOAT_MARK) != 0)
        {
            return ReadFloat(start, m_p, out);
        }
        const size_t length = static_cast<size_t>(m_p - start);
        p = digits;
        if (p == m_p)
        {
            return false;
        }
        magnitude = 0;
        for (; p < m_p; ++p)
        {
            if (!IsDigit(*p))
            {
                return false;
            }
            const auto digit = static_cast<uint64_t>(*p - '0');
            if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            {
                return false;
            }
            magnitude = magnitude * 10 + digit;
        }
        return MakeInteger(negative, magnitude, length, out);
    }

    // The typed number rule for integer texts of `length` characters.
    static bool MakeInteger(bool negative, uint64_t magnitude, size_t length, JsonValue& out)
    {
        constexpr uint64_t INT_LIMIT = std::numeric_limits<int32_t>::max();
        constexpr uint64_t LONG_LIMIT = std::numeric_limits<int64_t>::max();
        if (length <= 11 && magnitude <= INT_LIMIT)
        {
            const auto value = static_cast<int32_t>(magnitude);
            out = JsonValue(negative ? -value : value);
            return true;
        }
        if (negative)
        {
            if (magnitude > LONG_LIMIT + 1)
            {
                return false;
            }
            out = JsonValue(magnitude == LONG_LIMIT + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude));
            return true;
        }
        if (magnitude > LONG_LIMIT)
        {
            return false;
        }
        out = JsonValue(static_cast<int64_t>(magnitude));
        return true;
    }

    // Optional minus, digits with an optional "." (at least one digit in all), optional
    // exponent with an optional sign and at least one digit: the conversion reads exactly that
    // form, so a text it does not read to its end is malformed.
    static bool ReadFloat(const char* start, const char* end, JsonValue& out)
    {
        float value = 0.0f;
        const auto result = std::from_chars(start, end, value);
        if (result.ptr != end)
        {
            return false;
        }
        if (result.ec == std::errc::result_out_of_range)
        {
            if (DecimalMagnitude(start, end) >= 0)
            {
                return false; // beyond the float range
            }
            value = *start == '-' ? -0.0f : 0.0f;
        }
        else if (result.ec != std::errc() || !std::isfinite(value))
        {
            return false;
        }
        out = JsonValue(value);
        return true;
    }

    // The float of a text of at most 19 digits and a small exponent, whose value a double
    // holds exactly before one multiplication or division by an exact power of ten: that one
    // rounding gives the nearest double, and the nearest float of that double is the nearest
    // float of the text unless the double lies exactly halfway between two floats. `p` is just
    // past the integer part, of `digits` digits (at least one) worth `mantissa`. Gives the end
    // of the number, or null for every text that the full conversion must read (also
    // malformed ones, and those followed by more number characters).
    static const char* ReadShortFloat(const char* p, const char* end, uint64_t mantissa, int digits, bool negative,
                                      float& value)
    {
        static constexpr double EXACT_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr int LARGEST_POWER = 22;
        int exponent = 0;
        if (*p == '.')
        {
            const char* fraction = ++p;
            for (; p < end && IsDigit(*p); ++p, ++digits)
            {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            }
            exponent = -static_cast<int>(p - fraction);
        }
        // Up to 19 digits cannot overflow.
        if (digits > 19)
        {
            return nullptr;
        }
        if (p < end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            const bool negativeExponent = p < end && *p == '-';
            if (p < end && (*p == '-' || *p == '+'))
            {
                ++p;
            }
            const char* first = p;
            int written = 0;
            for (; p < end && IsDigit(*p) && p - first < 4; ++p)
            {
                written = written * 10 + (*p - '0');
            }
            if (p == first)
            {
                return nullptr;
            }
            exponent += negativeExponent ? -written : written;
        }
        if ((p < end && IsNumberChar(*p)) || mantissa > (uint64_t{1} << 53) || exponent < -LARGEST_POWER ||
            exponent > LARGEST_POWER)
        {
            return nullptr;
        }
        double exact = static_cast<double>(mantissa);
        exact = exponent < 0 ? exact / EXACT_POWERS[-exponent] : exact * EXACT_POWERS[exponent];
        // From 1e-22 to 1e38 the double lies among normal floats; halfway between two of them
        // its 29 bits below a float's precision are a one followed by zeros.
        uint64_t bits = 0;
        std::memcpy(&bits, &exact, sizeof(bits));
        constexpr uint64_t BELOW_FLOAT = (uint64_t{1} << 29) - 1;
        if ((bits & BELOW_FLOAT) == (uint64_t{1} << 28))
        {
            return nullptr;
        }
        value = static_cast<float>(negative ? -exact : exact);
        return p;
    }

    const char* m_p;
    const char* m_end;
    JsonDocumentBuilder& m_builder;
    std::string m_scratch;
    std::vector<JsonDocumentBuilder::Member> m_members;
    std::vector<JsonValue> m_elements;
};

// ---------------------------------------------------------------------------------------------
// Numbers in the general format with 15 significant digits (as printf's "%.15g"): the exact
// binary value rounded half to even, trailing zeros dropped, exponent form when the decimal
// exponent is below -4 or 15 and above.

__extension__ typedef unsigned __int128 Uint128;

constexpr int MAX_FAST_POWER = 32; // 2^53 * 5^32 < 2^128

constexpr std::array<Uint128, MAX_FAST_POWER + 1> POWERS_OF_FIVE = []
{
    std::array<Uint128, MAX_FAST_POWER + 1> powers{};
    Uint128 power = 1;
    for (auto& entry : powers)
    {
        entry = power;
        power *= 5;
    }
    return powers;
}();

constexpr uint64_t TEN_TO_14 = 100000000000000ull;
constexpr uint64_t TEN_TO_15 = 1000000000000000ull;

// The 15 significant digits D (10^14 <= D < 10^15) and decimal exponent X of a positive
// normal double, value = D * 10^(X - 14) after rounding. False where the exact products do not
// fit in 128 bits (values from 10^15 up, and below about 10^-18); those take the slow path.
bool SignificantDigits(double value, uint64_t& digits, int& exponent)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF)
    {
        return false;
    }
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int binary = biased - 1075; // value = mantissa * 2^binary
    // floor(log10(value)), or one less: log10(2) is about 78913 / 2^18.
    int decimal = ((52 + binary) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int power = 14 - decimal;
        if (power < 0 || power > MAX_FAST_POWER)
        {
            return false;
        }
        // value * 10^power = mantissa * 5^power * 2^(binary + power).
        const Uint128 product = static_cast<Uint128>(mantissa) * POWERS_OF_FIVE[static_cast<size_t>(power)];
        const int shift = binary + power;
        Uint128 whole = 0;
        Uint128 remainder = 0;
        Uint128 half = 0;
        if (shift >= 0)
        {
            if (shift > 60)
            {
                return false; // cannot happen below 10^15; kept out of the shifts below
            }
            whole = product << shift;
        }
        else if (-shift < 128)
        {
            whole = product >> -shift;
            remainder = product & ((Uint128{1} << -shift) - 1);
            half = Uint128{1} << (-shift - 1);
        }
        if (whole >= TEN_TO_15)
        {
            ++decimal;
            continue;
        }
        if (whole < TEN_TO_14)
        {
            --decimal;
            continue;
        }
        uint64_t rounded = static_cast<uint64_t>(whole);
        if (half != 0 && (remainder > half || (remainder == half && (rounded & 1) != 0)))
        {
            ++rounded;
        }
        if (rounded == TEN_TO_15)
        {
            rounded = TEN_TO_14;
            ++decimal;
        }
        digits = rounded;
        exponent = decimal;
        return true;
    }
    return false;
}

// Writes the number at `out` (at least 32 characters of room) and returns the end.
char* WriteGeneral15(double number, char* out)
{
    uint64_t digits = 0;
    int exponent = 0;
    const double magnitude = number < 0 ? -number : number;
    if (!SignificantDigits(magnitude, digits, exponent))
    {
        const auto result = std::to_chars(out, out + 32, number, std::chars_format::general, 15);
        for (char* p = out; p < result.ptr; ++p)
        {
            if (*p == 'e')
            {
                *p = 'E';
            }
        }
        return result.ptr;
    }
    if (number < 0)
    {
        *out++ = '-';
    }
    char text[15];
    std::to_chars(text, text + 15, digits);
    int count = 15;
    while (text[count - 1] == '0')
    {
        --count;
    }
    if (exponent < -4 || exponent >= 15)
    {
        *out++ = text[0];
        if (count > 1)
        {
            *out++ = '.';
            std::memcpy(out, text + 1, static_cast<size_t>(count - 1));
            out += count - 1;
        }
        *out++ = 'E';
        *out++ = exponent < 0 ? '-' : '+';
        const int absolute = exponent < 0 ? -exponent : exponent;
        if (absolute < 10)
        {
            *out++ = '0';
        }
        return std::to_chars(out, out + 4, absolute).ptr;
    }
    if (exponent >= 0)
    {
        const int whole = exponent + 1;
        if (count <= whole)
        {
            std::memcpy(out, text, static_cast<size_t>(count));
            std::memset(out + count, '0', static_cast<size_t>(whole - count));
            return out + whole;
        }
        std::memcpy(out, text, static_cast<size_t>(whole));
        out += whole;
        *out++ = '.';
        std::memcpy(out, text + whole, static_cast<size_t>(count - whole));
        return out + (count - whole);
    }
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', static_cast<size_t>(-exponent - 1));
    out += -exponent - 1;
    std::memcpy(out, text, static_cast<size_t>(count));
    return out + count;
}

// Bytes the writer copies as they are: printable ASCII other than the double quote and the
// backslash.
inline bool IsPlainOutput(unsigned char c)
{
    return c >= 32 && c < 127 && c != '"' && c != '\\';
}

// Starts loading the storage of a string, list or table that is written soon: the nodes of a
// large document are mostly not in the processor's caches.
inline void Prefetch(const JsonValue& value)
{
    const void* storage = nullptr;
    switch (value.GetKind())
    {
    case JsonValue::Kind::String:
        storage = value.TryString();
        break;
    case JsonValue::Kind::List:
        storage = value.TryList();
        break;
    case JsonValue::Kind::Table:
        storage = value.TryTable();
        break;
    default:
        return;
    }
#if defined(__x86_64__)
    // Written out: GCC 12 leaves the prefetch builtin out of the writer below.
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(storage)));
#else
    __builtin_prefetch(storage);
#endif
}

// Writes straight into the text it returns, sized from the expected length (that of the text a
// document was read from, when it is written back whole) and doubled when that is short.
class Writer
{
public:
    Writer(std::string_view separator, size_t expected) : m_separator(separator)
    {
        // The slack keeps the last requests for room (a number, the bytes a string's copy
        // stores past its end) from doubling a text that was sized right.
        m_text.resize(std::max(expected + SLACK, JSON::BUILDER_CAPACITY));
        m_cursor = m_text.data();
        m_limit = m_cursor + m_text.size();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool Write(const JsonValue& value, int depth)
    {
        switch (value.GetKind())
        {
        case JsonValue::Kind::Null:
            Put("null", 4);
            return true;
        case JsonValue::Kind::Bool:
            if (value.AsBool())
            {
                Put("true", 4);
            }
            else
            {
                Put("false", 5);
            }
            return true;
        case JsonValue::Kind::Int:
        case JsonValue::Kind::Long:
        {
            char* out = Room(24);
            m_cursor = std::to_chars(out, out + 24, value.AsLong()).ptr;
            return true;
        }
        case JsonValue::Kind::Float:
        case JsonValue::Kind::Double:
            return WriteFloat(value.AsDouble());
        case JsonValue::Kind::String:
            WriteString(value.AsString());
            return true;
        case JsonValue::Kind::List:
        {
            if (depth + 1 > JSON::MAX_DEPTH)
            {
                return false;
            }
            Put('[');
            const JsonList& list = value.AsList();
            for (size_t i = 0; i < std::min(list.size(), PREFETCH_AHEAD); ++i)
            {
                Prefetch(list[i]);
            }
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (i + PREFETCH_AHEAD < list.size())
                {
                    Prefetch(list[i + PREFETCH_AHEAD]);
                }
                if (i != 0)
                {
                    PutSeparator();
                }
                if (!Write(list[i], depth + 1))
                {
                    return false;
                }
            }
            Put(']');
            return true;
        }
        case JsonValue::Kind::Table:
        {
            if (depth + 1 > JSON::MAX_DEPTH)
            {
                return false;
            }
            Put('{');
            const JsonTable& table = value.AsTable();
            for (size_t i = 0; i < std::min(table.Size(), PREFETCH_AHEAD); ++i)
            {
                Prefetch(table.At(i).second);
            }
            for (size_t i = 0; i < table.Size(); ++i)
            {
                if (i + PREFETCH_AHEAD < table.Size())
                {
                    Prefetch(table.At(i + PREFETCH_AHEAD).second);
                }
                if (i != 0)
                {
                    PutSeparator();
                }
                const auto& [key, member] = table.At(i);
                WriteString(key);
                Put(':');
                if (!Write(member, depth + 1))
                {
                    return false;
                }
            }
            Put('}');
            return true;
        }
        }
        return false;
    }

    std::string Take()
    {
        m_text.resize(static_cast<size_t>(m_cursor - m_text.data()));
        // A text much shorter than its buffer (a small value, or one that outgrew its guess)
        // is not kept at the buffer's size by whoever stores it.
        if (m_text.size() + m_text.size() / 4 + SLACK < m_text.capacity())
        {
            m_text.shrink_to_fit();
        }
        return std::move(m_text);
    }

private:
    static constexpr size_t SLACK = 64;
    // How many elements or members ahead of the one being written have their storage loaded.
    static constexpr size_t PREFETCH_AHEAD = 8;

    // Room for `bytes` more characters at the cursor.
    char* Room(size_t bytes)
    {
        if (static_cast<size_t>(m_limit - m_cursor) < bytes)
        {
            Grow(bytes);
        }
        return m_cursor;
    }

    [[gnu::noinline]] void Grow(size_t bytes)
    {
        const size_t used = static_cast<size_t>(m_cursor - m_text.data());
        m_text.resize(std::max(m_text.size() * 2, used + bytes + SLACK));
        m_cursor = m_text.data() + used;
        m_limit = m_text.data() + m_text.size();
    }

    void Put(char c)
    {
        *Room(1) = c;
        ++m_cursor;
    }

    void Put(const char* text, size_t length)
    {
        std::memcpy(Room(length), text, length);
        m_cursor += length;
    }

    // ", " or ",", stored as two characters at once.
    void PutSeparator()
    {
        char* out = Room(2);
        out[0] = ',';
        out[1] = ' ';
        m_cursor = out + m_separator.size();
    }

    bool WriteFloat(double number)
    {
        if (!std::isfinite(number))
        {
            return false;
        }
        if (number == 0.0)
        {
            Put('0'); // also for negative zero
            return true;
        }
        m_cursor = WriteGeneral15(number, Room(32));
        return true;
    }

    static char* WriteUnit(char* out, uint32_t unit)
    {
        static constexpr char HEX[] = "0123456789abcdef";
        out[0] = '\\';
        out[1] = 'u';
        out[2] = HEX[(unit >> 12) & 0xF];
        out[3] = HEX[(unit >> 8) & 0xF];
        out[4] = HEX[(unit >> 4) & 0xF];
        out[5] = HEX[unit & 0xF];
        return out + 6;
    }

    void WriteString(std::string_view text)
    {
        // Room for the text copied as it is, the quotes and the sixteen bytes the copy below
        // stores at a time; each escape makes sure of room for itself and the rest.
        char* out = Room(text.size() + 18);
        *out++ = '"';
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end)
        {
#if defined(__SSE2__)
            // Sixteen bytes are copied at a time and the cursor moves past the plain ones; the
            // room taken above covers the bytes stored beyond them.
            const __m128i space = _mm_set1_epi8(' ');
            const __m128i quote = _mm_set1_epi8('"');
            const __m128i backslash = _mm_set1_epi8('\\');
            const __m128i del = _mm_set1_epi8(127);
            while (end - p >= 16)
            {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
                // Signed: bytes of 128 and above count as below the space.
                const __m128i special =
                    _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(chunk, space), _mm_cmpeq_epi8(chunk, quote)),
                                 _mm_or_si128(_mm_cmpeq_epi8(chunk, backslash), _mm_cmpeq_epi8(chunk, del)));
                const int mask = _mm_movemask_epi8(special);
                if (mask != 0)
                {
                    const int plain = __builtin_ctz(static_cast<unsigned>(mask));
                    p += plain;
                    out += plain;
                    break;
                }
                p += 16;
                out += 16;
            }
#endif
            while (p < end && IsPlainOutput(static_cast<unsigned char>(*p)))
            {
                *out++ = *p++;
            }
            if (p >= end)
            {
                break;
            }
            // The longest escape is twelve characters (a surrogate pair) for four bytes.
            const size_t needed = 12 + static_cast<size_t>(end - p) + 18;
            if (static_cast<size_t>(m_limit - out) < needed)
            {
                m_cursor = out;
                out = Room(needed);
            }
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x80)
            {
                switch (c)
                {
                case '"':
                    *out++ = '\\';
                    *out++ = '"';
                    break;
                case '\\':
                    *out++ = '\\';
                    *out++ = '\\';
                    break;
                case '\b':
                    *out++ = '\\';
                    *out++ = 'b';
                    break;
                case '\f':
                    *out++ = '\\';
                    *out++ = 'f';
                    break;
                case '\n':
                    *out++ = '\\';
                    *out++ = 'n';
                    break;
                case '\r':
                    *out++ = '\\';
                    *out++ = 'r';
                    break;
                case '\t':
                    *out++ = '\\';
                    *out++ = 't';
                    break;
                default:
                    out = WriteUnit(out, c);
                    break;
                }
                ++p;
            }
            else
            {
                char32_t code = Utf8::Decode(p, end);
                if (code > 0xFFFF)
                {
                    code -= 0x10000;
                    out = WriteUnit(out, 0xD800 + (code >> 10));
                    out = WriteUnit(out, 0xDC00 + (code & 0x3FF));
                }
                else
                {
                    out = WriteUnit(out, code);
                }
            }
        }
        *out++ = '"';
        m_cursor = out;
    }

    std::string_view m_separator;
    std::string m_text;
    char* m_cursor = nullptr;
    char* m_limit = nullptr;
};

std::optional<std::string> Encode(const JsonValue& json, std::string_view separator, size_t expected)
{
    try
    {
        Writer writer(separator, expected);
        if (!writer.Write(json, 0))
        {
            return std::nullopt;
        }
        return writer.Take();
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

} // namespace

JsonValue JSON::JsonDecode(std::string_view json)
{
    bool success = false;
    return JsonDecode(json, success);
}

JsonValue JSON::JsonDecode(std::string_view json, bool& success)
{
    success = false;
    const char* begin = json.data();
    const char* end = begin + json.size();
    if (json.size() >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
    {
        begin += 3;
    }
    try
    {
        JsonDocumentBuilder builder(static_cast<size_t>(end - begin));
        Reader reader(begin, end, builder);
        JsonValue value;
        if (reader.ReadValue(value, 0))
        {
            success = true;
            return builder.Finish(std::move(value));
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    return JsonValue();
}

JsonValue JSON::JsonDecode(const char* json)
{
    bool success = false;
    return JsonDecode(json, success);
}

JsonValue JSON::JsonDecode(const char* json, bool& success)
{
    if (json == nullptr)
    {
        success = true;
        return JsonValue();
    }
    return JsonDecode(std::string_view(json), success);
}

JsonValue JSON::JsonDecode(const std::vector<uint8_t>& json)
{
    bool success = false;
    return JsonDecode(json, success);
}

JsonValue JSON::JsonDecode(const std::vector<uint8_t>& json, bool& success)
{
    return JsonDecode(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()), success);
}

std::optional<std::string> JSON::JsonEncode(const JsonValue& json)
{
    return Encode(json, ", ", SourceSize(json));
}

std::optional<std::string> JSON::JsonEncodeCompact(const JsonValue& json)
{
    return Encode(json, ",", SourceSize(json));
}

size_t JSON::SourceSize(const JsonValue& json)
{
    if (json.m_kind < JsonValue::Kind::String)
    {
        return 0;
    }
    const JsonArena* document = json.m_node->Document();
    return document != nullptr && document->Top() == json.m_node ? document->TextSize() : 0;
}
