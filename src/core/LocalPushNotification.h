#pragma once

#include <cstdint>
#include <string>

namespace Core::Notifications
{

// The game's front to the device's local-notification scheduler. Every notification is
// silent, with the scheduler's bell icon coloured fully transparent black.
class LocalPushNotification
{
public:
    // Schedules one notification inMilisecons from now (whole seconds, the fraction dropped; a
    // negative delay fires at once) and answers the scheduler's id. cancelKey is not used.
    static int SendLocalPushNotification(int64_t inMilisecons, const std::string& title,
                                         const std::string& messageBody, const std::string& cancelKey = {});
    // Cancels the notification with that id; cancelKey is not used.
    static void CancelLocalNotification(const std::string& cancelKey, int cancelID);
    // Cancels every notification this app has scheduled, also those of earlier runs.
    static void CancelAllLocalNotifications();
};

} // namespace Core::Notifications
