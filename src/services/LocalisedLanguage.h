#pragma once

#include "core/JsonValue.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Core::Localisation
{

// One parsed language file: {"version": int, "locale": string, "text": {...}} where every member
// of "text" (and of the objects inside it) is a text, an array of texts or a nested object.
//
// Texts are found by dotted key ("StartScreen.TapAndHold"); arrays by their dotted path.
class LocalisedLanguage
{
public:
    struct Node;
    using Map = std::map<std::string, Node, std::less<>>;
    // A text or a nested object.
    struct Node
    {
        std::variant<std::string, std::shared_ptr<Map>> value;
    };

    // The outcome of ParseJsonData: on a fault, `error` names it; the texts read before the fault
    // stay, and `localeRead` tells whether the language can still be registered.
    struct ParseResult
    {
        bool localeRead = false;
        std::optional<std::string> error;
    };

    ParseResult ParseJsonData(const JsonValue& data);

    // The text of a dotted key, or none (no key, a missing part, a part naming a text where an
    // object is needed, or a last part naming an object).
    const std::string* GetString(std::string_view key) const;
    // Whether "text" has a top-level member of exactly that name.
    bool ContainsKey(std::string_view key) const;
    // The array registered under the dotted path, or null.
    const std::vector<std::string>* GetArray(std::string_view key) const;

    int GetVersion() const { return m_version; }
    const std::string& GetId() const { return m_id; }

private:
    // Throws std::invalid_argument at the first member of a kind the layout does not allow.
    void ParseRecursive(const JsonTable& object, Map& map, const std::string& path);

    Map m_strings;
    int m_version = 0;
    std::string m_id;
    std::map<std::string, std::vector<std::string>, std::less<>> m_arrays;
};

} // namespace Core::Localisation
