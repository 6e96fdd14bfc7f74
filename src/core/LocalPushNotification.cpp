/*
 * Forwards each call to the shared scheduler and keeps no state of its own, so a caller must hold
 * on to the returned id to cancel a single notification later.
 */
#include "core/LocalPushNotification.h"

#include "platform/LocalNotificationScheduler.h"
#include "platform/Log.h"

#include <algorithm>

namespace Core::Notifications
{

int LocalPushNotification::SendLocalPushNotification(int64_t inMilisecons, const std::string& title,
                                                     const std::string& messageBody, const std::string& cancelKey)
{
    (void)cancelKey;
    // Division comes before the clamp: 1999 gives 1, 999 gives 0, and -5000 gives -5, which is
    // raised to 0. The explicit int64_t lets max take the int literal 0.
    int64_t seconds = std::max<int64_t>(0, inMilisecons / 1000);
    Platform::Log::Warning("Set NOTIFICATION " + std::to_string(seconds));
    int id = Platform::LocalNotificationScheduler::Shared().Schedule(
        seconds, title, messageBody, Platform::NotificationIcon::Bell, Platform::NotificationColor{0, 0, 0, 0}, true);
    Platform::Log::Warning("Notification Send with ID: " + std::to_string(id));
    return id;
}

void LocalPushNotification::CancelLocalNotification(const std::string& cancelKey, int cancelID)
{
    (void)cancelKey;
    Platform::LocalNotificationScheduler::Shared().Cancel(cancelID);
}

void LocalPushNotification::CancelAllLocalNotifications()
{
    Platform::LocalNotificationScheduler::Shared().CancelAll();
}

} // namespace Core::Notifications
