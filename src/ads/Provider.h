#pragma once

#include "core/JsonValue.h"

#include <optional>
#include <string>
#include <vector>

namespace Core::Analytics
{

// One destination of analytics events. The handler offers every event to each registered
// provider that CanSendEvent allows and calls the internal operation itself; a provider's
// failure never reaches the sender.
//
// The provider name is what the server's sampling lists name (compared exactly, letter case
// included); a provider without one is never named by a list.
class Provider
{
public:
    explicit Provider(std::optional<std::string> providerName = std::nullopt) : m_providerName(std::move(providerName)) {}
    virtual ~Provider() = default;

    virtual void StartSession() = 0;
    virtual void FlushSession() = 0;
    virtual void LogAdEventInternal(const std::string& eventName) = 0;
    // parameters: the name-to-value table, or null for an event without parameters.
    virtual void LogEventInternal(const std::string& eventName, const JsonTable* parameters) = 0;
    virtual void LogErrorEventInternal(const std::string& eventName, const std::string& errorDescription) = 0;
    virtual void StartTimedEventInternal(const std::string& eventName, const JsonTable* parameters) = 0;
    virtual void StopTimedEventInternal(const std::string& eventName) = 0;
    virtual void SetUserId(const std::optional<std::string>& userId) { m_userId = userId; }

    // No white list or the name is on it, and no black list or the name is not on it.
    bool CanSendEvent(const std::string& eventName) const;
    // False while the list is absent.
    bool IsEventOnWhiteList(const std::string& eventName) const;
    bool IsEventOnBlackList(const std::string& eventName) const;

    // The internal operations, called only when CanSendEvent allows the name.
    void LogEvent(const std::string& eventName, const JsonTable* parameters);
    void LogAdEvent(const std::string& eventName);
    void LogErrorEvent(const std::string& eventName, const std::string& errorDescription);
    void StartTimedEvent(const std::string& eventName, const JsonTable* parameters);
    void StopTimedEvent(const std::string& eventName);

    const std::optional<std::string>& GetName() const { return m_providerName; }
    const std::optional<std::string>& GetUserId() const { return m_userId; }
    const std::optional<std::vector<std::string>>& GetWhiteList() const { return m_whiteList; }
    const std::optional<std::vector<std::string>>& GetBlackList() const { return m_blackList; }
    void SetWhiteList(std::optional<std::vector<std::string>> list) { m_whiteList = std::move(list); }
    void SetBlackList(std::optional<std::vector<std::string>> list) { m_blackList = std::move(list); }
    void ClearLists()
    {
        m_whiteList.reset();
        m_blackList.reset();
    }

protected:
    std::optional<std::string> m_providerName;
    std::optional<std::string> m_userId;
    std::optional<std::vector<std::string>> m_whiteList;
    std::optional<std::vector<std::string>> m_blackList;
};

} // namespace Core::Analytics
