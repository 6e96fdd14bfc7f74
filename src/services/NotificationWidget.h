#pragma once

#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"
#include "services/Notification.h"

#include "platform/Component.h"

#include <vector>

namespace Platform
{
class RectTransform;
class Text;
} // namespace Platform

namespace Core::Notifications
{

// A badge view: counts the announced entries that match its filters (one per matching filter
// and announcement) and shows the count. Its display parts are template content and each may
// be absent: the number text, the badge object (shown while the count is above 0) and the flag
// object. A refresh zeroes the count (and, with clear-instantly on, hides badge and flag at once;
// otherwise the display keeps what it showed until the next count). Configure and every enable
// after a disable ask the refresher to re-broadcast, so the view counts from scratch.
class NotificationWidget : public Core::BaseBehaviour
{
public:
    struct Parts
    {
        Platform::Text* num = nullptr;
        Platform::RectTransform* notification = nullptr;
        Platform::RectTransform* flag = nullptr;
    };
    void SetParts(const Parts& parts);

    void Configure(std::vector<Notification> notifications, bool clearInstantly);

    void HandleRefreshingNotifications();
    void HandleAddLocalNotification(const std::string& item, const std::string& location);
    void HandleClearNotificationsLocation(const std::string& location);
    void ApplyTotal();

    bool IsShowingNotification() const;
    // Sets the item of the first filter of that location.
    void SetItemForLocation(const std::string& location, const std::string& item);
    void ForceClearFlag();

    int GetCount() const { return m_numTotalLocal; }
    const std::vector<Notification>& GetFilters() const { return m_notifications; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnReEnable() override;
    std::shared_ptr<Platform::Component> Clone() const override;
    void RemapReferences(const Platform::CloneMap& map) override;

private:
    void HideBadges();
    static void Show(const Platform::Ref<Platform::RectTransform>& part, bool shown);

    Platform::Ref<Platform::Text> m_num;
    Platform::Ref<Platform::RectTransform> m_notification;
    Platform::Ref<Platform::RectTransform> m_flag;
    bool m_clearInstantly = false;
    std::vector<Notification> m_notifications;
    int m_numTotalLocal = 0;
    std::vector<Core::Events::SubscriptionId> m_subscriptions;
};

} // namespace Core::Notifications
