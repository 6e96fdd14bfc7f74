#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Grovik
{

// A query of the object cache: documents of a class (or a class derived from it) whose full
// JSON table (GenerateHashTable of every field) holds, under each key of fieldData, exactly the
// given text.
class CacheSearchCriteria
{
public:
    template <class T>
    static CacheSearchCriteria Of()
    {
        static_assert(std::is_base_of_v<ServerObjectDocument, T>, "the cache holds documents");
        CacheSearchCriteria criteria(std::type_index(typeid(T)));
        criteria.m_isOfType = [](const ServerObjectDocument& document)
        {
            if constexpr (std::is_same_v<T, ServerObjectDocument>)
            {
                return true; // every document is one
            }
            else
            {
                return dynamic_cast<const T*>(&document) != nullptr;
            }
        };
        return criteria;
    }

    std::type_index type() const { return m_type; }
    bool IsOfType(const ServerObjectDocument& document) const { return m_isOfType && m_isOfType(document); }
    // Class and every field pair match.
    bool Matches(ServerObjectDocument& document) const;

    // Matches documents one after another. The class test and the fields of the keys are found
    // once per document class (documents of a class come in runs), and each field is compared
    // as the text it generates, without generating the document's table.
    class Scan
    {
    public:
        explicit Scan(const CacheSearchCriteria& criteria) : m_criteria(criteria) {}
        // As CacheSearchCriteria::Matches; populates a document of the class that has fields to compare.
        bool Matches(ServerObjectDocument& document);

    private:
        void Resolve(ServerObjectDocument& document);

        const CacheSearchCriteria& m_criteria;
        std::type_index m_class = typeid(void);
        bool m_resolved = false;
        bool m_classMatches = false;
        // The field of each key of fieldData, in its order; null for a key the class does not map.
        std::vector<const ServerObjectField*> m_fields;
    };

    std::map<std::string, std::string> fieldData;
    // Merge the matches into every answer to the request, from the cache or from the server.
    bool includeInServerResponse = false;

private:
    explicit CacheSearchCriteria(std::type_index type) : m_type(type) {}

    std::type_index m_type;
    std::function<bool(const ServerObjectDocument&)> m_isOfType;
};

} // namespace Grovik
