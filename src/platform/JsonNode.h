#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform
{

// A JSON document read into a tree, for the platform's own files and formats (the game's
// value type lives above this layer). Numbers remember whether they were written as integers;
// members keep their order, and Member answers the first of a name.
struct JsonNode
{
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };

    static constexpr int DEFAULT_MAX_DEPTH = 32;

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    // Written without fraction or exponent and within 64 bits: `integer` holds it.
    bool integral = false;
    int64_t integer = 0;
    std::string text;
    std::vector<JsonNode> items;
    // Member names and values side by side (a pair of an incomplete type is not allowed here).
    std::vector<std::string> memberNames;
    std::vector<JsonNode> memberValues;

    bool IsObject() const { return kind == Kind::Object; }
    bool IsArray() const { return kind == Kind::Array; }
    bool IsString() const { return kind == Kind::String; }
    bool IsNumber() const { return kind == Kind::Number; }
    bool IsBool() const { return kind == Kind::Bool; }

    // The first member of that name, or null (also for a node that is no object).
    const JsonNode* Member(const std::string& name) const;

    // The document, or nothing when the text is not exactly one JSON value: trailing bytes,
    // nesting deeper than maxDepth, more than maxValues values in all (which bounds the tree's
    // memory for text from outside), control characters or bad escapes in strings, integers
    // beyond 64 bits and numbers that are not finite all fail.
    // The text as a JSON string, quotes included: quotes, backslashes and control characters
    // escaped, everything else (UTF-8 included) as it stands.
    static std::string Quoted(std::string_view text);

    static std::optional<JsonNode> Parse(std::string_view text, int maxDepth = DEFAULT_MAX_DEPTH,
                                         size_t maxValues = SIZE_MAX);
};

} // namespace Platform
