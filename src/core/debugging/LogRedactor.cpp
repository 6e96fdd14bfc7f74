/*
 * Masks secret and bulky values in log text and in JSON data, judging each by the key it belongs
 * to. RedactText scans its text once from left to right, copying as it goes and swapping a value
 * only where a recognised key, a separator and a value follow one another. RedactTable and
 * RedactValue call each other to walk nested data. Both routes ask IsSecretKey and IsPayloadKey,
 * so a name is judged alike in text and in tables. No state is kept between calls.
 */
#include "core/debugging/LogRedactor.h"

#include <array>

namespace Core::Debugging
{

namespace
{

// Entries must be lower case and free of "_" and "-", because they are compared with keys that
// went through Normalise; "api_key" here would never match.
constexpr std::array<std::string_view, 10> SECRET_FRAGMENTS = {
    "token", "creationkey", "signature", "requestdatahash", "hmac",
    "password", "secret", "apikey", "privatekey", "authorization",
};
constexpr std::array<std::string_view, 4> PAYLOAD_NAMES = {"requestdata", "body", "requestbody", "payload"};

std::string Normalise(std::string_view key)
{
    std::string normal;
    normal.reserve(key.size());
    for (char c : key)
    {
        if (c == '_' || c == '-')
        {
            continue;
        }
        normal.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return normal;
}

bool IsKeyChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool EndsBareValue(char c)
{
    switch (c)
    {
    case '&':
    case ',':
    case ';':
    case '}':
    case ']':
    case '"':
    // The backslash ends a bare value so that one inside embedded JSON stops before an escaped
    // quote or line break.
    case '\\':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
        return true;
    default:
        return false;
    }
}

std::string PayloadSummary(size_t length)
{
    return "<" + std::to_string(length) + " characters>";
}

// Start of the UTF-8 character that holds byte `index` of the text.
size_t CharacterStart(std::string_view text, size_t index)
{
    // UTF-8 continuation bytes have the form 10xxxxxx. If a two-byte character fills bytes 255 and
    // 256, index 256 steps back to 255 and the character is left out whole.
    while (index > 0 && index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80)
    {
        --index;
    }
    return index;
}

} // namespace

bool LogRedactor::IsSecretKey(std::string_view key)
{
    std::string normal = Normalise(key);
    for (std::string_view fragment : SECRET_FRAGMENTS)
    {
        // A fragment anywhere in the name is enough: "X-Api-Key" becomes "xapikey", which contains
        // "apikey".
        if (normal.find(fragment) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

bool LogRedactor::IsPayloadKey(std::string_view key)
{
    std::string normal = Normalise(key);
    for (std::string_view name : PAYLOAD_NAMES)
    {
        // Here the whole name must match, so "Request-Body" counts and "body_size" does not.
        if (normal == name)
        {
            return true;
        }
    }
    return false;
}

std::string LogRedactor::Shorten(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
    {
        return std::string(text);
    }
    size_t cut = CharacterStart(text, limit);
    std::string shortened(text.substr(0, cut));
    // 300 ASCII bytes with a limit of 256 give the first 256 and "... (44 more characters)". The
    // note comes on top of the limit, and it counts bytes.
    shortened += "... (" + std::to_string(text.size() - cut) + " more characters)";
    return shortened;
}

// For "access_token=abc&x=1" the key is copied, "=" is copied, "abc" becomes "<redacted>", and the
// scan resumes at "&".
std::string LogRedactor::RedactText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() < MAX_TEXT_CHARACTERS ? text.size() : MAX_TEXT_CHARACTERS);
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        if (!IsKeyChar(text[i]) || (i > 0 && IsKeyChar(text[i - 1])))
        {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        size_t keyEnd = i;
        while (keyEnd < n && IsKeyChar(text[keyEnd]))
        {
            ++keyEnd;
        }
        std::string_view key = text.substr(i, keyEnd - i);
        out.append(key);
        bool secret = IsSecretKey(key);
        bool payload = !secret && IsPayloadKey(key);
        // Stepping past the key before the checks means that each "continue" below hands the
        // separator and value back to the main loop, which copies them and looks for further keys
        // inside.
        i = keyEnd;
        if (!secret && !payload)
        {
            continue;
        }

        // The key's closing quote (plain or escaped), then ":" or "=".
        size_t k = keyEnd;
        if (k + 1 < n && text[k] == '\\' && text[k + 1] == '"')
        {
            k += 2;
        }
        else if (k < n && text[k] == '"')
        {
            k += 1;
        }
        while (k < n && IsSpace(text[k]))
        {
            ++k;
        }
        if (k >= n || (text[k] != ':' && text[k] != '='))
        {
            continue;
        }
        ++k;
        while (k < n && IsSpace(text[k]))
        {
            ++k;
        }

        size_t valueStart = k;
        size_t valueEnd = k;
        if (k + 1 < n && text[k] == '\\' && text[k + 1] == '"')
        {
            valueStart = k + 2;
            size_t close = text.find("\\\"", valueStart);
            // Without a closing escaped quote the value runs to the end of the text, so a
            // truncated message still has its secret covered.
            valueEnd = close == std::string_view::npos ? n : close;
        }
        else if (k < n && text[k] == '"')
        {
            valueStart = k + 1;
            valueEnd = valueStart;
            while (valueEnd < n && text[valueEnd] != '"')
            {
                // A backslash takes the next character with it, so the quote in a\"b does not end
                // the value.
                valueEnd += (text[valueEnd] == '\\' && valueEnd + 1 < n) ? 2 : 1;
            }
            if (valueEnd > n)
            {
                valueEnd = n;
            }
        }
        else if (secret && Normalise(key).find("authorization") != std::string::npos)
        {
            // "Authorization: Bearer x" - the scheme and its credentials up to the line's end.
            while (valueEnd < n && text[valueEnd] != '\r' && text[valueEnd] != '\n')
            {
                ++valueEnd;
            }
        }
        else if (k < n && (text[k] == '{' || text[k] == '['))
        {
            // A nested object or list: its own members are looked at one by one.
            continue;
        }
        else
        {
            while (valueEnd < n && !EndsBareValue(text[valueEnd]))
            {
                ++valueEnd;
            }
        }
        std::string_view value = text.substr(valueStart, valueEnd - valueStart);
        if (value.empty() || (value.front() == '<' && value.back() == '>'))
        {
            // Nothing to hide, or already replaced.
            continue;
        }
        // Copies what stands between key and value, such as the closing quote, colon, space and
        // opening quote. The value's own closing quote is left for the main loop, which keeps the
        // quoting balanced.
        out.append(text.substr(keyEnd, valueStart - keyEnd));
        out += secret ? std::string(REDACTED) : PayloadSummary(valueEnd - valueStart);
        i = valueEnd;
    }
    // The cut comes after the replacements, so the limit applies to the redacted text and a key
    // near the cut has already been handled with its full value.
    return Shorten(out, MAX_TEXT_CHARACTERS);
}

JsonValue LogRedactor::RedactValue(const JsonValue& value)
{
    if (const std::string* text = value.TryString())
    {
        return JsonValue(Shorten(*text, MAX_VALUE_CHARACTERS));
    }
    if (const JsonList* list = value.TryList())
    {
        JsonList copy;
        copy.reserve(list->size());
        for (const JsonValue& element : *list)
        {
            // List elements have no key of their own; tables among them reach RedactTable through
            // this call and have their keys checked there.
            copy.push_back(RedactValue(element));
        }
        return JsonValue(std::move(copy));
    }
    if (const JsonTable* table = value.TryTable())
    {
        return JsonValue(RedactTable(*table));
    }
    return value;
}

JsonTable LogRedactor::RedactTable(const JsonTable& table)
{
    JsonTable copy;
    copy.Reserve(table.Size());
    for (const auto& [key, value] : table)
    {
        // Secret keys are tested first and replaced whatever the value's type, null included.
        if (IsSecretKey(key))
        {
            copy.Set(key, JsonValue(REDACTED));
        }
        else if (IsPayloadKey(key) && !value.IsNull())
        {
            // A five-byte string gives "<5 characters>", while a table, list or number gives
            // "<payload>". A null payload takes the last branch and stays null.
            std::string length = value.IsString() ? std::to_string(value.AsString().size()) + " characters" : "payload";
            copy.Set(key, JsonValue("<" + length + ">"));
        }
        else
        {
            copy.Set(key, RedactValue(value));
        }
    }
    return copy;
}

} // namespace Core::Debugging
