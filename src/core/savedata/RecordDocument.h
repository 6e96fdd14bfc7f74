#pragma once

#include "core/JsonValue.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Core::Utils
{

// A small stored document of plain records: one JSON object whose members are the record's
// fields (the member names keep their "m_" prefixes), written compact, without white space.
class RecordDocument
{
public:
    // A list member read from a document.
    struct ListMember
    {
        // The parsed document, which the list lives in.
        JsonValue document;
        // Null when the member is missing or null: the record keeps its value.
        const JsonList* list = nullptr;
    };

    // The compact text of a document with one list member.
    static std::string WriteList(const char* member, JsonList list);

    // The list member of the document in `text`; nothing, with `problem` saying why, when the
    // text is not a JSON object or the member is neither a list nor null.
    static std::optional<ListMember> ReadList(std::string_view text, const char* member, std::string& problem);

    // Reads the save-data string `key` with `decode` (text, problem) -> readable; false when the
    // text is empty (nothing is read). A text that `decode` refuses is logged (under `owner`) and
    // `unreadable` is called; a problem with a readable text is logged alone.
    static bool Load(const std::string& key, const std::string& owner,
                     const std::function<bool(std::string_view, std::string&)>& decode,
                     const std::function<void()>& unreadable);
};

} // namespace Core::Utils
