#include "core/JSON.h"

#include "core/utils/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

using Core::Utils::Utf8;

namespace
{

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsNumberChar(char c)
{
    return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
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

class Reader
{
public:
    Reader(const char* begin, const char* end) : m_p(begin), m_end(end) {}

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
            std::string text;
            if (!ReadString(text))
            {
                return false;
            }
            out = JsonValue(std::move(text));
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
    void SkipWhitespace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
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

    // Members and elements are gathered on shared stacks and moved into a container of the
    // right size once it is complete.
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
            std::string name;
            if (!ReadString(name))
            {
                return false;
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
            m_members.emplace_back(std::move(name), std::move(value));
        }
        JsonTable table;
        table.Reserve(m_members.size() - base);
        for (size_t i = base; i < m_members.size(); ++i)
        {
            table.Set(std::move(m_members[i].first), std::move(m_members[i].second));
        }
        m_members.resize(base);
        out = JsonValue(std::move(table));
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
        const auto first = m_elements.begin() + static_cast<std::ptrdiff_t>(base);
        JsonList list(std::make_move_iterator(first), std::make_move_iterator(m_elements.end()));
        m_elements.erase(first, m_elements.end());
        out = JsonValue(std::move(list));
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

    // m_p is at the opening quote. Plain runs are copied straight from the input; escapes and
    // invalid UTF-8 switch to the scratch buffer.
    bool ReadString(std::string& out)
    {
        ++m_p;
        const char* run = m_p;
        bool scratch = false;
        for (;;)
        {
            while (m_p < m_end)
            {
                const auto c = static_cast<unsigned char>(*m_p);
                if (c == '"' || c == '\\' || c >= 0x80)
                {
                    break;
                }
                ++m_p;
            }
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
                    out.assign(run, m_p);
                }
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
        // Fast path: a plain integer of up to 19 digits, read in one pass.
        {
            const char* p = start;
            const bool negative = *p == '-';
            if (negative)
            {
                ++p;
            }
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
        }
        bool isFloat = false;
        while (m_p < m_end && IsNumberChar(*m_p))
        {
            isFloat = isFloat || *m_p == '.' || *m_p == 'e' || *m_p == 'E';
            ++m_p;
        }
        if (isFloat)
        {
            return ReadFloat(start, m_p, out);
        }
        const size_t length = static_cast<size_t>(m_p - start);
        const char* p = start;
        const bool negative = *p == '-';
        if (negative)
        {
            ++p;
        }
        if (p == m_p)
        {
            return false;
        }
        uint64_t magnitude = 0;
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
    // exponent with an optional sign and at least one digit.
    static bool ReadFloat(const char* start, const char* end, JsonValue& out)
    {
        const char* p = start;
        if (*p == '-')
        {
            ++p;
        }
        size_t digits = 0;
        for (; p < end && IsDigit(*p); ++p)
        {
            ++digits;
        }
        if (p < end && *p == '.')
        {
            for (++p; p < end && IsDigit(*p); ++p)
            {
                ++digits;
            }
        }
        if (digits == 0)
        {
            return false;
        }
        if (p < end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
            {
                ++p;
            }
            const char* exponentStart = p;
            for (; p < end && IsDigit(*p); ++p)
            {
            }
            if (p == exponentStart)
            {
                return false;
            }
        }
        if (p != end)
        {
            return false;
        }
        float value = 0.0f;
        const auto result = std::from_chars(start, end, value);
        if (result.ec == std::errc::result_out_of_range)
        {
            if (DecimalMagnitude(start, end) >= 0)
            {
                return false; // beyond the float range
            }
            value = *start == '-' ? -0.0f : 0.0f;
        }
        else if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        {
            return false;
        }
        out = JsonValue(value);
        return true;
    }

    const char* m_p;
    const char* m_end;
    std::string m_scratch;
    std::vector<JsonTable::Entry> m_members;
    std::vector<JsonValue> m_elements;
};

class Writer
{
public:
    explicit Writer(std::string_view separator) : m_separator(separator) { m_out.reserve(JSON::BUILDER_CAPACITY); }

    bool Write(const JsonValue& value, int depth)
    {
        switch (value.GetKind())
        {
        case JsonValue::Kind::Null:
            m_out.append("null");
            return true;
        case JsonValue::Kind::Bool:
            m_out.append(value.AsBool() ? "true" : "false");
            return true;
        case JsonValue::Kind::Int:
        case JsonValue::Kind::Long:
            WriteInteger(value.AsLong());
            return true;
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
            m_out.push_back('[');
            bool first = true;
            for (const JsonValue& element : value.AsList())
            {
                if (!first)
                {
                    m_out.append(m_separator);
                }
                first = false;
                if (!Write(element, depth + 1))
                {
                    return false;
                }
            }
            m_out.push_back(']');
            return true;
        }
        case JsonValue::Kind::Table:
        {
            if (depth + 1 > JSON::MAX_DEPTH)
            {
                return false;
            }
            m_out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.AsTable())
            {
                if (!first)
                {
                    m_out.append(m_separator);
                }
                first = false;
                WriteString(key);
                m_out.push_back(':');
                if (!Write(member, depth + 1))
                {
                    return false;
                }
            }
            m_out.push_back('}');
            return true;
        }
        }
        return false;
    }

    std::string& Text() { return m_out; }

private:
    void WriteInteger(int64_t number)
    {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), number);
        m_out.append(buffer, result.ptr);
    }

    // General format with 15 significant digits: 0.5, 5, 1E+15, 1.5E+20, 1E-05.
    bool WriteFloat(double number)
    {
        if (!std::isfinite(number))
        {
            return false;
        }
        if (number == 0.0)
        {
            m_out.push_back('0'); // also for negative zero
            return true;
        }
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), number, std::chars_format::general, 15);
        for (char* p = buffer; p < result.ptr; ++p)
        {
            if (*p == 'e')
            {
                *p = 'E';
            }
        }
        m_out.append(buffer, result.ptr);
        return true;
    }

    void WriteUnit(uint32_t unit)
    {
        static constexpr char HEX[] = "0123456789abcdef";
        const char escape[6] = {'\\', 'u', HEX[(unit >> 12) & 0xF], HEX[(unit >> 8) & 0xF], HEX[(unit >> 4) & 0xF], HEX[unit & 0xF]};
        m_out.append(escape, sizeof(escape));
    }

    void WriteString(std::string_view text)
    {
        m_out.push_back('"');
        const char* p = text.data();
        const char* end = p + text.size();
        const char* run = p;
        while (p < end)
        {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 32 && c < 127 && c != '"' && c != '\\')
            {
                ++p;
                continue;
            }
            m_out.append(run, p);
            if (c < 0x80)
            {
                switch (c)
                {
                case '"':
                    m_out.append("\\\"");
                    break;
                case '\\':
                    m_out.append("\\\\");
                    break;
                case '\b':
                    m_out.append("\\b");
                    break;
                case '\f':
                    m_out.append("\\f");
                    break;
                case '\n':
                    m_out.append("\\n");
                    break;
                case '\r':
                    m_out.append("\\r");
                    break;
                case '\t':
                    m_out.append("\\t");
                    break;
                default:
                    WriteUnit(c);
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
                    WriteUnit(0xD800 + (code >> 10));
                    WriteUnit(0xDC00 + (code & 0x3FF));
                }
                else
                {
                    WriteUnit(code);
                }
            }
            run = p;
        }
        m_out.append(run, p);
        m_out.push_back('"');
    }

    std::string_view m_separator;
    std::string m_out;
};

std::optional<std::string> Encode(const JsonValue& json, std::string_view separator)
{
    try
    {
        Writer writer(separator);
        if (!writer.Write(json, 0))
        {
            return std::nullopt;
        }
        return std::move(writer.Text());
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
        Reader reader(begin, end);
        JsonValue value;
        if (reader.ReadValue(value, 0))
        {
            success = true;
            return value;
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
    return Encode(json, ", ");
}

std::optional<std::string> JSON::JsonEncodeCompact(const JsonValue& json)
{
    return Encode(json, ",");
}
