#include "backend/CacheSearchCriteria.h"

namespace Grovik
{

bool CacheSearchCriteria::Matches(ServerObjectDocument& document) const
{
    if (!IsOfType(document))
    {
        return false;
    }
    if (fieldData.empty())
    {
        return true;
    }
    const JsonTable table = document.GenerateHashTable(false);
    for (const auto& [key, expected] : fieldData)
    {
        const JsonValue* value = table.Find(key);
        const std::string* text = value != nullptr ? value->TryString() : nullptr;
        if (text == nullptr || *text != expected)
        {
            return false;
        }
    }
    return true;
}

} // namespace Grovik
