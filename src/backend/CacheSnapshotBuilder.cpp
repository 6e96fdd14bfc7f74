/*
 * Collects server documents by id from one or more JSON texts, then encodes them with two empty
 * tables and frames the result as a snapshot. Sources are added first; Build can be called at any
 * point and leaves the collection unchanged.
 */
#include "backend/CacheSnapshotBuilder.h"

#include "backend/CacheSnapshotFile.h"
#include "core/JSON.h"

#include <stdexcept>

namespace Grovik
{

// Documents are stored as they are checked: if the third one throws, the first two of that source
// remain in the builder.
void CacheSnapshotBuilder::AddDocuments(std::string_view jsonText, const std::string& sourceName)
{
    bool success = false;
    JsonValue decoded = JSON::JsonDecode(jsonText, success);
    const JsonList* documents = success ? decoded.TryList() : nullptr;
    if (documents == nullptr)
    {
        throw std::runtime_error(sourceName + ": not a JSON array of documents");
    }
    for (size_t index = 0; index < documents->size(); ++index)
    {
        // Positions count from 0, so the second document of a source is reported as "[1]".
        const std::string where = sourceName + " [" + std::to_string(index) + "]";
        const JsonTable* document = (*documents)[index].TryTable();
        if (document == nullptr)
        {
            throw std::runtime_error(where + ": not a JSON object");
        }
        const std::string* id = document->Get("object_id").TryString();
        const std::string* type = document->Get("object_type").TryString();
        if (id == nullptr || id->empty())
        {
            throw std::runtime_error(where + ": no \"object_id\" text");
        }
        if (type == nullptr || type->empty())
        {
            throw std::runtime_error(where + " (" + *id + "): no \"object_type\" text");
        }
        // The table spans all sources, so an id repeated in another file is refused too, not
        // silently replaced.
        if (m_objects.Contains(*id))
        {
            throw std::runtime_error(where + ": the id \"" + *id + "\" is used twice");
        }
        m_objects.Set(*id, JsonValue(*document));
    }
}

JsonTable CacheSnapshotBuilder::Payload() const
{
    JsonTable payload;
    payload.Set("cached_objects", JsonValue(m_objects));
    payload.Set("cached_queue", JsonValue(JsonTable()));
    payload.Set("cached_requests", JsonValue(JsonTable()));
    return payload;
}

std::string CacheSnapshotBuilder::Build() const
{
    std::optional<std::string> text = JSON::JsonEncode(JsonValue(Payload()));
    // Encoding can give no text; throwing here keeps an empty snapshot from being framed.
    if (!text)
    {
        throw std::runtime_error("the documents have no JSON form");
    }
    return CacheSnapshotFile::Frame(*text);
}

} // namespace Grovik
