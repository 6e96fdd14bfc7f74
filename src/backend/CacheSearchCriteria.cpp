/*
 * Tests cached documents against a query: class first, then each key's expected text. A Scan
 * remembers the class result and the field lookups of the last document class, so a run of equal
 * classes pays for them once.
 */
#include "backend/CacheSearchCriteria.h"

namespace Grovik
{

bool CacheSearchCriteria::Matches(ServerObjectDocument& document) const
{
    // A one-off Scan, so nothing is remembered between calls; use one Scan for many documents.
    return Scan(*this).Matches(document);
}

void CacheSearchCriteria::Scan::Resolve(ServerObjectDocument& document)
{
    m_class = document.ClassKey();
    m_resolved = true;
    m_classMatches = m_criteria.IsOfType(document);
    m_fields.clear();
    if (!m_classMatches || m_criteria.fieldData.empty())
    {
        return;
    }
    document.EnsureMappings();
    const ServerObjectMappings::MappingTable* table = ServerObjectMappings::GetTable(m_class);
    for (const auto& [key, expected] : m_criteria.fieldData)
    {
        // Stays null for an unmapped key, which makes every document of this class fail the
        // comparison.
        const ServerObjectField* field = nullptr;
        if (table != nullptr)
        {
            if (auto mapping = table->entries.find(key); mapping != table->entries.end())
            {
                field = mapping->second.field.get();
            }
        }
        m_fields.push_back(field);
    }
}

bool CacheSearchCriteria::Scan::Matches(ServerObjectDocument& document)
{
    if (!m_resolved || document.ClassKey() != m_class)
    {
        Resolve(document);
    }
    if (!m_classMatches)
    {
        return false;
    }
    if (m_criteria.fieldData.empty())
    {
        return true;
    }
    // The generated table reads the fields of a populated document.
    document.Populate();
    // m_fields runs parallel to the map's order, so fieldData must not change once a Scan has
    // resolved a class.
    size_t index = 0;
    for (const auto& [key, expected] : m_criteria.fieldData)
    {
        const ServerObjectField* field = m_fields[index++];
        if (field == nullptr || !field->GeneratesText(document, expected))
        {
            return false;
        }
    }
    return true;
}

} // namespace Grovik
