/*
 * Parses JSON text into a tree of nodes and writes text as a quoted JSON string. Parsing is a
 * recursive descent with one position that moves forward through the text: ReadValue looks at the
 * next character and hands over to the reader for that kind, and the object and array readers call
 * it again one level deeper. A value that fails to read ends the whole parse with no result.
 * Limits on depth and on the number of values bound the recursion and the size of the tree.
 */
#include "platform/JsonNode.h"

#include "platform/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace Platform
{

namespace
{

class Reader
{
public:
    // Holds only a view, so the text must outlive the reader; the strings in the nodes are copies.
    Reader(std::string_view text, int maxDepth, size_t maxValues) : m_text(text), m_maxDepth(maxDepth), m_valuesLeft(maxValues) {}

    std::optional<JsonNode> ReadDocument()
    {
        JsonNode node;
        if (!ReadValue(node, 0))
        {
            return std::nullopt;
        }
        SkipSpace();
        // Only white space may follow the value: "1 2" fails here with the 2 left over.
        if (m_pos != m_text.size())
        {
            return std::nullopt;
        }
        return node;
    }

private:
    void SkipSpace()
    {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
        {
            ++m_pos;
        }
    }

    // Moves the position only on a match, so ReadValue can try one word after another. compare
    // cuts its range at the end of the text, so a shortened "tru" fails without reading past it.
    bool Literal(const char* word)
    {
        size_t length = std::char_traits<char>::length(word);
        if (m_text.compare(m_pos, length, word) != 0)
        {
            return false;
        }
        m_pos += length;
        return true;
    }

    bool ReadValue(JsonNode& node, int depth)
    {
        // The outermost value has depth 0, so with maxDepth 1 "[1]" parses and "[[1]]" fails at
        // the inner 1. Containers count as values too: "[1,2]" uses up 3 of maxValues.
        if (depth > m_maxDepth || m_valuesLeft == 0)
        {
            return false;
        }
        --m_valuesLeft;
        SkipSpace();
        if (m_pos >= m_text.size())
        {
            return false;
        }
        char c = m_text[m_pos];
        if (c == '{')
        {
            return ReadObject(node, depth);
        }
        if (c == '[')
        {
            return ReadArray(node, depth);
        }
        if (c == '"')
        {
            node.kind = JsonNode::Kind::String;
            return ReadString(node.text);
        }
        if (Literal("true"))
        {
            node.kind = JsonNode::Kind::Bool;
            node.boolean = true;
            return true;
        }
        if (Literal("false"))
        {
            node.kind = JsonNode::Kind::Bool;
            return true;
        }
        if (Literal("null"))
        {
            node.kind = JsonNode::Kind::Null;
            return true;
        }
        // Whatever is left must be a number. A character that starts no value, such as the ']'
        // after a trailing comma, gives an empty number and fails there.
        return ReadNumber(node);
    }

    bool ReadObject(JsonNode& node, int depth)
    {
        node.kind = JsonNode::Kind::Object;
        ++m_pos;
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == '}')
        {
            ++m_pos;
            return true;
        }
        for (;;)
        {
            SkipSpace();
            std::string name;
            // Each round needs a name, so a comma before '}' fails. The quote is tested first
            // because ReadString skips one character unseen.
            if (m_pos >= m_text.size() || m_text[m_pos] != '"' || !ReadString(name))
            {
                return false;
            }
            SkipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
            {
                return false;
            }
            ++m_pos;
            JsonNode value;
            if (!ReadValue(value, depth + 1))
            {
                return false;
            }
            // Names and values are pushed together and so share an index, which Member relies on.
            // A repeated name is kept twice, and Member finds the first.
            node.memberNames.push_back(std::move(name));
            node.memberValues.push_back(std::move(value));
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == '}')
            {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool ReadArray(JsonNode& node, int depth)
    {
        node.kind = JsonNode::Kind::Array;
        ++m_pos;
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == ']')
        {
            ++m_pos;
            return true;
        }
        for (;;)
        {
            JsonNode value;
            if (!ReadValue(value, depth + 1))
            {
                return false;
            }
            node.items.push_back(std::move(value));
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == ']')
            {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool ReadHex4(uint32_t& code)
    {
        // Checked once for all four digits, so the loop can read without a test of its own.
        if (m_pos + 4 > m_text.size())
        {
            return false;
        }
        code = 0;
        for (int i = 0; i < 4; ++i)
        {
            char h = m_text[m_pos++];
            // Each digit shifts the earlier ones up by 4 bits: "00e9" goes through 0, 0 and 0xe
            // and ends at 0xe9.
            code <<= 4;
            if (h >= '0' && h <= '9')
            {
                code |= static_cast<uint32_t>(h - '0');
            }
            else if (h >= 'a' && h <= 'f')
            {
                code |= static_cast<uint32_t>(h - 'a' + 10);
            }
            else if (h >= 'A' && h <= 'F')
            {
                code |= static_cast<uint32_t>(h - 'A' + 10);
            }
            else
            {
                return false;
            }
        }
        return true;
    }

    bool ReadString(std::string& out)
    {
        ++m_pos; // opening quote
        while (m_pos < m_text.size())
        {
            // Plain characters go over in runs (long texts, such as Base64 pictures, are most of them).
            size_t run = m_pos;
            // The cast matters where char is signed: bytes of UTF-8 sequences, 0x80 and up, would
            // otherwise be negative and count as control characters.
            while (run < m_text.size() && m_text[run] != '"' && m_text[run] != '\\' &&
                   static_cast<unsigned char>(m_text[run]) >= 0x20)
            {
                ++run;
            }
            out.append(m_text.data() + m_pos, run - m_pos);
            m_pos = run;
            if (m_pos >= m_text.size())
            {
                return false;
            }
            char c = m_text[m_pos++];
            if (c == '"')
            {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
            {
                return false;
            }
            if (c != '\\')
            {
                out.push_back(c);
                continue;
            }
            if (m_pos >= m_text.size())
            {
                return false;
            }
            char e = m_text[m_pos++];
            switch (e)
            {
            case '"':
            case '\\':
            case '/':
                out.push_back(e);
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'u':
            {
                uint32_t code = 0;
                if (!ReadHex4(code))
                {
                    return false;
                }
                if (code >= 0xD800 && code < 0xDC00 && m_text.compare(m_pos, 2, "\\u") == 0)
                {
                    m_pos += 2;
                    uint32_t low = 0;
                    if (!ReadHex4(low) || low < 0xDC00 || low >= 0xE000)
                    {
                        return false;
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                Utf8::Append(out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool ReadNumber(JsonNode& node)
    {
        size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
        {
            ++m_pos;
        }
        bool integral = true;
        // Gathers digits, signs, points and exponent letters without checking their order;
        // from_chars judges the form below. "1-2" is gathered whole, then fails because from_chars
        // stops after the 1.
        while (m_pos < m_text.size())
        {
            char c = m_text[m_pos];
            if (c >= '0' && c <= '9')
            {
                ++m_pos;
            }
            else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
            {
                integral = false;
                ++m_pos;
            }
            else
            {
                break;
            }
        }
        std::string_view number = m_text.substr(start, m_pos - start);
        if (number.empty() || number == "-")
        {
            return false;
        }
        node.kind = JsonNode::Kind::Number;
        if (integral)
        {
            auto result = std::from_chars(number.data(), number.data() + number.size(), node.integer);
            // An integer too large for the field fails the parse; it does not fall back to a
            // double.
            if (result.ec != std::errc() || result.ptr != number.data() + number.size())
            {
                return false;
            }
            node.integral = true;
            // Set as well, so a reader of number need not ask whether the value was written as an
            // integer.
            node.number = static_cast<double>(node.integer);
            return true;
        }
        auto result = std::from_chars(number.data(), number.data() + number.size(), node.number);
        // A value beyond the range of double, such as 1e400, fails too.
        return result.ec == std::errc() && result.ptr == number.data() + number.size() && std::isfinite(node.number);
    }

    std::string_view m_text;
    int m_maxDepth;
    size_t m_valuesLeft;
    size_t m_pos = 0;
};


} // namespace

// Searches from the front and answers null when no name matches. The result points into this
// node's own values, so it is good only while the node lives and its members stay unchanged.
const JsonNode* JsonNode::Member(const std::string& name) const
{
    for (size_t i = 0; i < memberNames.size(); ++i)
    {
        if (memberNames[i] == name)
        {
            return &memberValues[i];
        }
    }
    return nullptr;
}

std::optional<JsonNode> JsonNode::Parse(std::string_view text, int maxDepth, size_t maxValues)
{
    return Reader(text, maxDepth, maxValues).ReadDocument();
}

std::string JsonNode::Quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Unsigned, so the bytes of UTF-8 characters (0x80 and up) do not fall under the 0x20 test and
    // are copied as they are.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7f)
            {
                char buffer[8];
                std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
                out += buffer;
            }
            else
            {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

} // namespace Platform
