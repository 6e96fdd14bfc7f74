#pragma once

#include "core/JsonValue.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Core::Debugging
{

// Takes secrets and whole payloads out of diagnostic text before it is written anywhere.
//
// Secret fields: any key whose name, lower-cased and without "_" and "-", contains "token",
// "creationkey", "signature", "requestdatahash", "hmac", "password", "secret", "apikey",
// "privatekey" or "authorization" (the creation key, access tokens, request signatures).
// Payload fields: "request_data", "body", "request_body" and "payload" (whole request bodies).
//
// In text, a secret key followed by ":" or "=" has its value replaced by "<redacted>", a
// payload key's value by "<N characters>"; keys are found quoted ("key": "v"), escaped inside
// embedded JSON (\"key\":\"v\"), in query strings (key=v&...) and bare (key: v); a value
// already in angle brackets is left as it is. Text longer
// than MAX_TEXT_CHARACTERS is cut there. In tables the same keys are replaced at any depth and
// strings longer than MAX_VALUE_CHARACTERS are cut.
class LogRedactor
{
public:
    static constexpr size_t MAX_TEXT_CHARACTERS = 2000;
    static constexpr size_t MAX_VALUE_CHARACTERS = 256;
    static constexpr const char* REDACTED = "<redacted>";

    static std::string RedactText(std::string_view text);
    static JsonValue RedactValue(const JsonValue& value);
    static JsonTable RedactTable(const JsonTable& table);

    static bool IsSecretKey(std::string_view key);
    static bool IsPayloadKey(std::string_view key);

    // The text cut to at most `limit` bytes on a character boundary, with a note of what was left out.
    static std::string Shorten(std::string_view text, size_t limit);
};

} // namespace Core::Debugging
