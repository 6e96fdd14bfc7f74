/*
 * Turns a decoded JSON language file into a tree of texts and a flat table of arrays, and answers
 * key lookups on both. ParseJsonData checks the outer members, then ParseRecursive fills the two
 * containers. GetString walks the tree one dotted part at a time, while GetArray looks up the
 * whole path at once. Lookups return pointers into the object's own containers, so they must not
 * outlive it.
 */
#include "services/LocalisedLanguage.h"

#include <stdexcept>

namespace Core::Localisation
{

LocalisedLanguage::ParseResult LocalisedLanguage::ParseJsonData(const JsonValue& data)
{
    // Nothing is cleared beforehand, so parse into a fresh object: a second parse would merge its
    // texts with the first.
    ParseResult result;
    try
    {
        const JsonTable* root = data.TryTable();
        if (root == nullptr)
        {
            throw std::invalid_argument("the file is not a JSON object");
        }
        const JsonTable* text = root->Get("text").TryTable();
        if (text == nullptr)
        {
            throw std::invalid_argument("\"text\" is not an object");
        }
        const JsonValue& version = root->Get("version");
        if (!version.IsInt())
        {
            throw std::invalid_argument("\"version\" is not an integer");
        }
        const std::string* locale = root->Get("locale").TryString();
        if (locale == nullptr)
        {
            throw std::invalid_argument("\"locale\" is not a string");
        }
        // Set only after all the outer members passed their checks, and before the texts, so a
        // fault deep inside "text" still leaves a version and an id to register.
        m_version = version.AsInt();
        m_id = *locale;
        result.localeRead = true;
        ParseRecursive(*text, m_strings, std::string());
    }
    catch (const std::invalid_argument& error)
    {
        result.error = error.what();
    }
    return result;
}

void LocalisedLanguage::ParseRecursive(const JsonTable& object, Map& map, const std::string& path)
{
    for (const auto& [name, value] : object)
    {
        // Texts are keyed by bare name inside nested maps, arrays by full path:
        // {"A":{"B":"x","C":["y"]}} puts "B" in the map under "A", but the array in m_arrays as
        // "A.C".
        const std::string memberPath = path.empty() ? name : path + "." + name;
        if (const std::string* text = value.TryString())
        {
            map[name] = Node{*text};
        }
        else if (const JsonList* list = value.TryList())
        {
            // Collected locally and stored only when complete, so a faulty entry leaves no
            // half-read array behind.
            std::vector<std::string> entries;
            entries.reserve(list->size());
            for (const JsonValue& entry : *list)
            {
                const std::string* entryText = entry.TryString();
                if (entryText == nullptr)
                {
                    throw std::invalid_argument("the array \"" + memberPath + "\" holds something other than text");
                }
                entries.push_back(*entryText);
            }
            m_arrays[memberPath] = std::move(entries);
        }
        else if (const JsonTable* nested = value.TryTable())
        {
            auto child = std::make_shared<Map>();
            // Linked into the parent before the descent, so texts read before a deeper fault stay
            // reachable.
            map[name] = Node{child};
            ParseRecursive(*nested, *child, memberPath);
        }
        else
        {
            throw std::invalid_argument("\"" + memberPath + "\" is neither a text, an array nor an object");
        }
    }
}

const std::string* LocalisedLanguage::GetString(std::string_view key) const
{
    if (key.empty())
    {
        return nullptr;
    }
    const Map* map = &m_strings;
    size_t start = 0;
    while (true)
    {
        // For "StartScreen.TapAndHold" the first dot is at 11, so the part is "StartScreen" and
        // start becomes 12; the next search finds no dot and the rest is the last part.
        const size_t dot = key.find('.', start);
        const std::string_view part = key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        auto it = map->find(part);
        if (it == map->end())
        {
            return nullptr;
        }
        if (dot == std::string_view::npos)
        {
            // get_if gives null when the last part names an object.
            return std::get_if<std::string>(&it->second.value);
        }
        const auto* nested = std::get_if<std::shared_ptr<Map>>(&it->second.value);
        if (nested == nullptr)
        {
            return nullptr;
        }
        map = nested->get();
        start = dot + 1;
    }
}

bool LocalisedLanguage::ContainsKey(std::string_view key) const
{
    return m_strings.find(key) != m_strings.end();
}

const std::vector<std::string>* LocalisedLanguage::GetArray(std::string_view key) const
{
    auto it = m_arrays.find(key);
    return it != m_arrays.end() ? &it->second : nullptr;
}

} // namespace Core::Localisation
