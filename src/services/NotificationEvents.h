#pragma once

#include "core/events/HubEvent.h"

#include <string>

namespace Core::Notifications
{

// The static hub of the new-item badges. A send with subscribers first writes its debug line
// (severity MESSAGE) and then calls the subscribers present when it started, synchronously; a
// handler may subscribe or unsubscribe during a send, and may send again (a refresh re-sends
// every entry from inside its own send). Without subscribers a send does nothing.
class NotificationEvents
{
public:
    NotificationEvents() = delete;

    using UnseenMessagesHandler = Core::Events::HubEvent<const std::string&, int>::Handler;
    using PlainHandler = Core::Events::HubEvent<>::Handler;
    using AddLocalNotificationHandler = Core::Events::HubEvent<const std::string&, const std::string&>::Handler;
    using LocationHandler = Core::Events::HubEvent<const std::string&>::Handler;

    // Location and count of unseen messages (nothing sends it).
    static inline Core::Events::HubEvent<const std::string&, int> SendUnseenMessages;
    // Notifications arrived (nothing sends it).
    static inline Core::Events::HubEvent<> GotNotifications;
    // Every view starts counting again.
    static inline Core::Events::HubEvent<> RefreshingNotifications;
    // An entry (item, location) was added or re-broadcast.
    static inline Core::Events::HubEvent<const std::string&, const std::string&> AddLocalNotification;
    // The entries of a location were read.
    static inline Core::Events::HubEvent<const std::string&> ClearNotificationsLocation;

    static void SendUnseenMessagesEvent(const std::string& location, int num);
    static void SendGotNotificationsEvent();
    static void RefreshingNotificationsEvent();
    static void SendAddLocalNotificationEvent(const std::string& item, const std::string& location);
    static void SendClearNotificationsLocationEvent(const std::string& location);
};

} // namespace Core::Notifications
