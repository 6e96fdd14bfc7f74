/*
 * Turns parsed JSON into a UINodeDescription tree, all or nothing. Parse runs one Parser from the
 * root: Node checks the limits, the kind and the member names, then passes each member to Member,
 * which checks and stores its value and calls Node again for children. A failed check goes through
 * Fail, and its false passes straight up to Parse, which drops the partial tree and hands out the
 * reason.
 */
#include "platform/ui/UINodeDescription.h"

#include "platform/JsonNode.h"

#include <array>
#include <cmath>
#include <utility>

namespace Platform
{

namespace
{

// Positions and sizes beyond this many canvas units are no layout a screen holds.
constexpr float MAX_EXTENT = 100000.0f;
// The duplicate check compares every pair of names, so this cap holds it to 276 comparisons a node
// (24 * 23 / 2).
constexpr size_t MAX_MEMBERS = 24;

constexpr std::array<std::pair<const char*, TextAnchor>, 9> ALIGNMENTS{{
    {"upper_left", TextAnchor::UpperLeft},
    {"upper_center", TextAnchor::UpperCenter},
    {"upper_right", TextAnchor::UpperRight},
    {"middle_left", TextAnchor::MiddleLeft},
    {"middle_center", TextAnchor::MiddleCenter},
    {"middle_right", TextAnchor::MiddleRight},
    {"lower_left", TextAnchor::LowerLeft},
    {"lower_center", TextAnchor::LowerCenter},
    {"lower_right", TextAnchor::LowerRight},
}};

// Compares plain ranges instead of calling isalnum, whose answer depends on the locale and which
// is undefined for a negative char.
bool IsIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The state of one parse. The node count and the first error run across the whole tree, so a
// Parser serves a single Parse call. The settings are held by reference and must outlive it.
class Parser
{
public:
    explicit Parser(const UINodeDescription::ParseSettings& settings) : m_settings(settings) {}

    // Fills node from json, reaching the children through Member. After a false the node may be
    // half filled, so the caller must not use it.
    bool Node(const JsonNode& json, UINodeDescription& node, int depth, bool isRoot)
    {
        // The root is at depth 0, so the default limit of 24 allows 25 levels. The test comes
        // before any descent and so bounds the recursion.
        if (depth > m_settings.maxDepth)
        {
            return Fail("nodes nest deeper than " + std::to_string(m_settings.maxDepth));
        }
        // Counted across the whole tree, not per branch: with the default limit the 4096th node
        // passes and the 4097th fails.
        if (++m_nodes > m_settings.maxNodes)
        {
            return Fail("more than " + std::to_string(m_settings.maxNodes) + " nodes");
        }
        if (!json.IsObject())
        {
            return Fail("a node is not an object");
        }
        // The kind is read ahead of the other members because Member decides by it which names are
        // allowed, wherever "kind" stands in the JSON.
        const JsonNode* kind = json.Member("kind");
        if (kind == nullptr || !kind->IsString())
        {
            return Fail("a node has no kind");
        }
        if (kind->text == "image")
        {
            node.kind = UINodeDescription::Kind::Image;
        }
        else if (kind->text == "text")
        {
            node.kind = UINodeDescription::Kind::Text;
        }
        else if (kind->text == "button")
        {
            node.kind = UINodeDescription::Kind::Button;
        }
        else
        {
            return Fail("unknown node kind \"" + kind->text + "\"");
        }
        node.name = kind->text;
        // Each member may stand once; more members than a node knows cannot be a valid node.
        if (json.memberNames.size() > MAX_MEMBERS)
        {
            return Fail("a node has more members than a node knows");
        }
        for (size_t i = 0; i < json.memberNames.size(); ++i)
        {
            for (size_t j = 0; j < i; ++j)
            {
                if (json.memberNames[i] == json.memberNames[j])
                {
                    return Fail("a node has the member \"" + json.memberNames[i] + "\" twice");
                }
            }
        }
        for (size_t i = 0; i < json.memberNames.size(); ++i)
        {
            if (!Member(json.memberNames[i], json.memberValues[i], node, depth, isRoot))
            {
                return false;
            }
        }
        // Equal presence means both or neither. The JSON members are tested rather than the stored
        // strings, because a literal text may be empty.
        if (node.kind == UINodeDescription::Kind::Text && (json.Member("text") != nullptr) == (json.Member("text_key") != nullptr))
        {
            return Fail("a text node needs exactly one of text and text_key");
        }
        // Text refuses an empty id, so an empty buttonId here means the member was absent.
        if (node.kind == UINodeDescription::Kind::Button && node.buttonId.empty())
        {
            return Fail("a button has no id");
        }
        return true;
    }

    const std::string& Error() const { return m_error; }

private:
    // Keeps the first reason given and returns false, so a caller can report and give up in one
    // statement.
    bool Fail(std::string reason)
    {
        if (m_error.empty())
        {
            m_error = std::move(reason);
        }
        return false;
    }

    // Reads one member into node. A name that is known but does not fit, such as font_size on a
    // button or tag below the root, matches no branch and ends in the unknown-member failure at
    // the bottom.
    bool Member(const std::string& name, const JsonNode& value, UINodeDescription& node, int depth, bool isRoot)
    {
        using Kind = UINodeDescription::Kind;
        const bool text = node.kind == Kind::Text;
        if (name == "kind")
        {
            return true;
        }
        if (name == "name")
        {
            return Text(value, name, UINodeDescription::MAX_NAME_LENGTH, node.name);
        }
        if (name == "anchor_min")
        {
            return Pair(value, name, 0.0f, 1.0f, node.anchorMin);
        }
        if (name == "anchor_max")
        {
            return Pair(value, name, 0.0f, 1.0f, node.anchorMax);
        }
        if (name == "pivot")
        {
            return Pair(value, name, 0.0f, 1.0f, node.pivot);
        }
        if (name == "position")
        {
            return Pair(value, name, -MAX_EXTENT, MAX_EXTENT, node.position);
        }
        if (name == "size")
        {
            return Pair(value, name, 0.0f, MAX_EXTENT, node.size);
        }
        if (name == "color")
        {
            return Colour(value, node.color);
        }
        if (name == "image" && !text)
        {
            if (!Text(value, name, UINodeDescription::MAX_NAME_LENGTH, node.image))
            {
                return false;
            }
            if (m_settings.imageExists && !m_settings.imageExists(node.image))
            {
                return Fail("a node shows the image \"" + node.image + "\", which the bundle does not hold");
            }
            return true;
        }
        if (name == "text" && text)
        {
            return Text(value, name, std::string::npos, node.text, true);
        }
        if (name == "text_key" && text)
        {
            return Text(value, name, UINodeDescription::MAX_NAME_LENGTH, node.textKey);
        }
        if (name == "font_size" && text)
        {
            // The range is tested on the parsed integer before the cast, so narrowing it to int
            // cannot change the value.
            if (!value.IsNumber() || !value.integral || value.integer < 1 || value.integer > UINodeDescription::MAX_FONT_SIZE)
            {
                return Fail("font_size is not a whole number from 1 to " + std::to_string(UINodeDescription::MAX_FONT_SIZE));
            }
            node.fontSize = static_cast<int>(value.integer);
            return true;
        }
        if (name == "alignment" && text)
        {
            if (value.IsString())
            {
                for (const auto& [word, anchor] : ALIGNMENTS)
                {
                    if (value.text == word)
                    {
                        node.alignment = anchor;
                        return true;
                    }
                }
            }
            return Fail("alignment is none of upper_left .. lower_right");
        }
        if (name == "id" && node.kind == Kind::Button)
        {
            if (!Text(value, name, UINodeDescription::MAX_ID_LENGTH, node.buttonId))
            {
                return false;
            }
            for (char c : node.buttonId)
            {
                if (!IsIdCharacter(c))
                {
                    return Fail("a button id holds other characters than letters, digits, \"_\" and \"-\"");
                }
            }
            return true;
        }
        if (name == "children")
        {
            if (!value.IsArray())
            {
                return Fail("children is not an array");
            }
            // Sized once before the loop, so each child is parsed in place and no growth of the
            // vector can move a node that is being filled.
            node.children.resize(value.items.size());
            for (size_t i = 0; i < value.items.size(); ++i)
            {
                if (!Node(value.items[i], node.children[i], depth + 1, false))
                {
                    return false;
                }
            }
            return true;
        }
        if (name == "tag" && isRoot)
        {
            return Tag(value, node);
        }
        return Fail("a " + node.name + " node has the unknown member \"" + name + "\"");
    }

    // Fills a local tag and stores it only once it is complete. The component is required;
    // asset_type may be left out and then stays empty, but if present it must not be empty.
    bool Tag(const JsonNode& value, UINodeDescription& node)
    {
        if (!value.IsObject())
        {
            return Fail("tag is not an object");
        }
        UINodeDescription::Tag tag;
        for (size_t i = 0; i < value.memberNames.size(); ++i)
        {
            const std::string& name = value.memberNames[i];
            std::string* target = name == "component" ? &tag.component : name == "asset_type" ? &tag.assetType : nullptr;
            if (target == nullptr)
            {
                return Fail("tag has the unknown member \"" + name + "\"");
            }
            if (!Text(value.memberValues[i], "tag " + name, UINodeDescription::MAX_NAME_LENGTH, *target))
            {
                return false;
            }
        }
        if (tag.component.empty())
        {
            return Fail("tag names no component");
        }
        node.tag = std::move(tag);
        return true;
    }

    // Measures the string in bytes, not characters: a two-byte UTF-8 letter counts twice. The
    // target is untouched on failure. Only a text node's literal text is read with allowEmpty.
    bool Text(const JsonNode& value, const std::string& name, size_t maxLength, std::string& target, bool allowEmpty = false)
    {
        if (!value.IsString() || (!allowEmpty && value.text.empty()) || value.text.size() > maxLength)
        {
            return Fail(name + " is not a text of 1 to " + std::to_string(maxLength) + " bytes");
        }
        target = value.text;
        return true;
    }

    // Demands exactly count numbers, each from low to high with both ends allowed. The out array
    // needs room for count floats and may be partly written when a later value fails, so Pair and
    // Colour read into a local array first.
    bool Numbers(const JsonNode& value, const std::string& name, size_t count, float low, float high, float* out)
    {
        if (!value.IsArray() || value.items.size() != count)
        {
            return Fail(name + " is not an array of " + std::to_string(count) + " numbers");
        }
        for (size_t i = 0; i < count; ++i)
        {
            const JsonNode& item = value.items[i];
            // Written as a negated range so that NaN, for which both comparisons are false, fails
            // too.
            if (!item.IsNumber() || !(item.number >= low && item.number <= high))
            {
                return Fail(name + " holds a value outside " + std::to_string(low) + " .. " + std::to_string(high));
            }
            out[i] = static_cast<float>(item.number);
        }
        return true;
    }

    bool Pair(const JsonNode& value, const std::string& name, float low, float high, glm::vec2& out)
    {
        float numbers[2];
        if (!Numbers(value, name, 2, low, high, numbers))
        {
            return false;
        }
        out = {numbers[0], numbers[1]};
        return true;
    }

    bool Colour(const JsonNode& value, glm::vec4& out)
    {
        float numbers[4];
        if (!Numbers(value, "color", 4, 0.0f, 1.0f, numbers))
        {
            return false;
        }
        out = {numbers[0], numbers[1], numbers[2], numbers[3]};
        return true;
    }

    const UINodeDescription::ParseSettings& m_settings;
    size_t m_nodes = 0;
    std::string m_error;
};

} // namespace

// The error string is written only on failure; a success leaves in it whatever the caller had
// there.
std::optional<UINodeDescription> UINodeDescription::Parse(const JsonNode& root, const ParseSettings& settings,
                                                          std::string& error)
{
    Parser parser(settings);
    UINodeDescription node;
    if (!parser.Node(root, node, 0, true))
    {
        error = parser.Error();
        return std::nullopt;
    }
    return node;
}

// Counts this node and everything below it: a leaf gives 1, a root with two leaves gives 3.
size_t UINodeDescription::CountNodes() const
{
    size_t count = 1;
    for (const UINodeDescription& child : children)
    {
        count += child.CountNodes();
    }
    return count;
}

} // namespace Platform
