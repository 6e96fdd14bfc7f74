/*
 * Decides from a provider's white and black lists whether an event name may pass, and forwards a
 * permitted call to the matching internal operation of the derived class. A refused event is
 * dropped silently.
 */
#include "ads/Provider.h"

#include <algorithm>

namespace Core::Analytics
{

namespace
{

// An absent list contains nothing, just as an empty one does; callers for whom the two differ must
// test has_value themselves.
bool Contains(const std::optional<std::vector<std::string>>& list, const std::string& name)
{
    return list.has_value() && std::find(list->begin(), list->end(), name) != list->end();
}

} // namespace

bool Provider::CanSendEvent(const std::string& eventName) const
{
    // An absent white list admits every name, but one that is present and empty admits none. A
    // name on both lists is refused.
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

void Provider::LogEvent(const std::string& eventName, const JsonTable* parameters)
{
    if (CanSendEvent(eventName))
    {
        LogEventInternal(eventName, parameters);
    }
}

void Provider::LogAdEvent(const std::string& eventName)
{
    if (CanSendEvent(eventName))
    {
        LogAdEventInternal(eventName);
    }
}

void Provider::LogErrorEvent(const std::string& eventName, const std::string& errorDescription)
{
    if (CanSendEvent(eventName))
    {
        LogErrorEventInternal(eventName, errorDescription);
    }
}

void Provider::StartTimedEvent(const std::string& eventName, const JsonTable* parameters)
{
    if (CanSendEvent(eventName))
    {
        StartTimedEventInternal(eventName, parameters);
    }
}

void Provider::StopTimedEvent(const std::string& eventName)
{
    // The lists are read afresh, so a stop is judged by the lists as they stand now.
    if (CanSendEvent(eventName))
    {
        StopTimedEventInternal(eventName);
    }
}

} // namespace Core::Analytics
