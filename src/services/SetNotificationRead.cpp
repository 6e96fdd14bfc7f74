/*
 * Marks the component's notifications as read a fixed delay after it starts, and again after
 * notifications arrive while it is active. OnCreate subscribes to both arrival events, and
 * OnDestroy ends those subscriptions.
 */
#include "services/SetNotificationRead.h"

#include "services/NotificationEvents.h"
#include "services/NotificationRefresher.h"

namespace Core::Notifications
{

void SetNotificationRead::OnCreate()
{
    RequestBaseBehaviour::OnCreate();
    // The callbacks capture this, so the subscriptions are kept for OnDestroy to cancel.
    m_gotSubscription = NotificationEvents::GotNotifications.Subscribe(this, [this] { HandleNotificationsArrived(); });
    m_addSubscription = NotificationEvents::AddLocalNotification.Subscribe(
        this, [this](const std::string&, const std::string&) { HandleNotificationsArrived(); });
}

void SetNotificationRead::OnStart()
{
    RequestBaseBehaviour::OnStart();
    StartRoutine(WaitAndClearNotifications());
}

void SetNotificationRead::OnDestroy()
{
    RequestBaseBehaviour::OnDestroy();
    NotificationEvents::GotNotifications.Unsubscribe(m_gotSubscription);
    NotificationEvents::AddLocalNotification.Unsubscribe(m_addSubscription);
}

void SetNotificationRead::HandleNotificationsArrived()
{
    // An arrival while inactive is dropped, not queued.
    if (IsActiveAndEnabled())
    {
        // Waits are not merged: two arrivals one second apart lead to two calls, also one second
        // apart.
        StartRoutine(WaitAndClearNotifications());
    }
}

Platform::Routine SetNotificationRead::WaitAndClearNotifications()
{
    co_await Platform::WaitForSeconds{CLEAR_DELAY};
    // Looked up only after the wait; without a refresher at that moment nothing is marked and no
    // retry follows.
    if (NotificationRefresher* refresher = NotificationRefresher::Instance())
    {
        refresher->SetNotificationsRead(m_notifications);
    }
}

std::shared_ptr<Platform::Component> SetNotificationRead::Clone() const
{
    auto copy = std::make_shared<SetNotificationRead>();
    // Only the list is copied; the subscriptions stay with the original, and the clone makes its
    // own in OnCreate.
    copy->m_notifications = m_notifications;
    return copy;
}

} // namespace Core::Notifications
