#pragma once

#include "core/JsonValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads JSON text into generic values and writes them back.
//
// Reader: UTF-8 text (a leading byte-order mark is skipped; invalid byte sequences inside
// strings become U+FFFD). Objects become tables, arrays lists. Numbers follow the typed number
// rule: a number with ".", "e" or "E" is a 32-bit float; otherwise a text of up to 9
// characters is an int, of 10 or 11 characters an int when its absolute value is at most
// 2147483647 and a 64-bit integer otherwise, of 12 or more characters a 64-bit integer.
// The reader is lenient about commas ([1 2,,3,] is a list of three) and ignores whatever follows
// the top-level value. Malformed input, nesting deeper than MAX_DEPTH and numbers out of range
// give a null value and a false success flag; the reader never throws.
//
// Writer: members in table order separated by ", ", ":" without spaces, strings with every
// character outside space to tilde escaped as \uXXXX (lower-case hex, UTF-16 units), integers
// as exact decimal digits, floats widened to 64 bits in the general format with 15 significant
// digits (exponent form from 1E+15 and below 1E-04). Values without a JSON form (not-a-number,
// infinities, nesting deeper than MAX_DEPTH) make the whole write give nothing.
class JSON
{
public:
    static constexpr int TOKEN_NONE = 0;
    static constexpr int TOKEN_CURLY_OPEN = 1;
    static constexpr int TOKEN_CURLY_CLOSE = 2;
    static constexpr int TOKEN_SQUARED_OPEN = 3;
    static constexpr int TOKEN_SQUARED_CLOSE = 4;
    static constexpr int TOKEN_COLON = 5;
    static constexpr int TOKEN_COMMA = 6;
    static constexpr int TOKEN_STRING = 7;
    static constexpr int TOKEN_NUMBER = 8;
    static constexpr int TOKEN_TRUE = 9;
    static constexpr int TOKEN_FALSE = 10;
    static constexpr int TOKEN_NULL = 11;

    // Initial capacity in characters of the string reader's buffer; the writer's first buffer
    // holds at least as many.
    static constexpr size_t BUILDER_CAPACITY = 2000;
    // Deepest nesting of lists and tables that is read or written.
    static constexpr int MAX_DEPTH = 512;

    // The value of the text; null when it does not parse.
    static JsonValue JsonDecode(std::string_view json);
    static JsonValue JsonDecode(std::string_view json, bool& success);
    // A null pointer is no text at all: null, and success.
    static JsonValue JsonDecode(const char* json);
    static JsonValue JsonDecode(const char* json, bool& success);
    // Bytes, read as UTF-8 text.
    static JsonValue JsonDecode(const std::vector<uint8_t>& json);
    static JsonValue JsonDecode(const std::vector<uint8_t>& json, bool& success);

    // The JSON text of the value, or nothing when some value inside has no JSON form.
    static std::optional<std::string> JsonEncode(const JsonValue& json);
    // The same without any white space between tokens (elements and members joined by ","
    // alone): the form of the small local documents of plain records.
    static std::optional<std::string> JsonEncodeCompact(const JsonValue& json);

private:
    // The length of the text `json` was read from when it is a whole parsed document (the
    // likely length of its own text), else 0.
    static size_t SourceSize(const JsonValue& json);
};
