#include "ads/Provider.h"

#include <algorithm>

namespace Core::Analytics
{

namespace
{

bool Contains(const std::optional<std::vector<std::string>>& list, const std::string& name)
{
    return list.has_value() && std::find(list->begin(), list->end(), name) != list->end();
}

} // namespace

bool Provider::CanSendEvent(const std::string& eventName) const
{
    bool allowed = !m_whiteList.has_value() || Contains(m_whiteList, eventName);
    bool blocked = Contains(m_blackList, eventName);
    return allowed && !blocked;
}

bool Provider::IsEventOnWhiteList(const std::string& eventName) const
{
    return Contains(m_whiteList, eventName);
}

bool Provider::IsEventOnBlackList(const std::string& eventName) const
{
    return Contains(m_blackList, eventName);
}

} // namespace Core::Analytics
