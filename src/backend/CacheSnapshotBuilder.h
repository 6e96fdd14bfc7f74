#pragma once

#include "core/JsonValue.h"

#include <string>
#include <string_view>

namespace Grovik
{

// Builds a packaged first-start snapshot from readable source documents: JSON arrays of
// server documents in the backend's form. Every document goes into "cached_objects" under its
// "object_id"; "cached_queue" and "cached_requests" stay empty.
class CacheSnapshotBuilder
{
public:
    // Adds the documents of one source text. Throws std::runtime_error naming the source and
    // the document on bad input: not a JSON array, an element that is not an object, a missing
    // or empty "object_id" or "object_type", an id that another document already has.
    void AddDocuments(std::string_view jsonText, const std::string& sourceName);

    size_t Count() const { return m_objects.Size(); }
    // The payload {"cached_objects", "cached_queue", "cached_requests"}.
    JsonTable Payload() const;
    // The framed snapshot file content.
    std::string Build() const;

private:
    JsonTable m_objects;
};

} // namespace Grovik
