#pragma once

#include "backend/RequestBaseBehaviour.h"
#include "core/events/HubEvent.h"
#include "services/Notification.h"

#include "platform/Routine.h"

#include <vector>

namespace Core::Notifications
{

// A read marker placed on a screen: half a second after it starts, and again half a second
// after every GotNotifications or AddLocalNotification heard while it is active and enabled,
// it marks its filters read (NotificationRefresher::SetNotificationsRead). Several clearing
// waits may run at once; each runs once and all stop with the marker's object.
class SetNotificationRead : public Grovik::RequestBaseBehaviour
{
public:
    static constexpr float CLEAR_DELAY = 0.5f;

    void SetNotifications(std::vector<Notification> notifications) { m_notifications = std::move(notifications); }
    const std::vector<Notification>& GetNotifications() const { return m_notifications; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override;

private:
    void HandleNotificationsArrived();
    Platform::Routine WaitAndClearNotifications();

    std::vector<Notification> m_notifications;
    Core::Events::SubscriptionId m_gotSubscription = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_addSubscription = Core::Events::NO_SUBSCRIPTION;
};

} // namespace Core::Notifications
