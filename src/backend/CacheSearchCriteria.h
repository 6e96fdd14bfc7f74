#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>

namespace Grovik
{

// A query of the object cache: documents of a class (or a class derived from it) whose full
// JSON table holds, under each key of fieldData, exactly the given text.
class CacheSearchCriteria
{
public:
    template <class T>
    static CacheSearchCriteria Of()
    {
        static_assert(std::is_base_of_v<ServerObjectDocument, T>, "the cache holds documents");
        CacheSearchCriteria criteria(std::type_index(typeid(T)));
        criteria.m_isOfType = [](const ServerObjectDocument& document)
        { return dynamic_cast<const T*>(&document) != nullptr; };
        return criteria;
    }

    std::type_index type() const { return m_type; }
    bool IsOfType(const ServerObjectDocument& document) const { return m_isOfType && m_isOfType(document); }
    // Class and every field pair match.
    bool Matches(ServerObjectDocument& document) const;

    std::map<std::string, std::string> fieldData;
    // Merge the matches into every answer to the request, from the cache or from the server.
    bool includeInServerResponse = false;

private:
    explicit CacheSearchCriteria(std::type_index type) : m_type(type) {}

    std::type_index m_type;
    std::function<bool(const ServerObjectDocument&)> m_isOfType;
};

} // namespace Grovik
