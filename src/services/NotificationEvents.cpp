/*
 * Announces badge changes to the subscribers of the static hub events, leaving a debug line before
 * each announcement. Since the line is written before the handlers run, a send made inside a
 * handler is logged after the send that led to it.
 */
#include "services/NotificationEvents.h"

#include "core/debugging/Debugger.h"
#include "core/debugging/SharedSystems.h"

namespace Core::Notifications
{

namespace
{

void Note(const std::string& line)
{
    Core::Debugging::Debugger::Log(line, Core::Debugging::Debugger::MESSAGE, Core::Debugging::SharedSystems::NOTIFICATIONS);
}

} // namespace

void NotificationEvents::SendUnseenMessagesEvent(const std::string& location, int num)
{
    // Testing first keeps the log free of sends that reach nobody.
    if (SendUnseenMessages.HasSubscribers())
    {
        Note("Event Unseen Messages Sent " + location + ", " + std::to_string(num));
        SendUnseenMessages.Send(location, num);
    }
}

void NotificationEvents::SendGotNotificationsEvent()
{
    if (GotNotifications.HasSubscribers())
    {
        Note("Got notifications");
        GotNotifications.Send();
    }
}

void NotificationEvents::RefreshingNotificationsEvent()
{
    if (RefreshingNotifications.HasSubscribers())
    {
        Note("Refreshing notifications");
        RefreshingNotifications.Send();
    }
}

void NotificationEvents::SendAddLocalNotificationEvent(const std::string& item, const std::string& location)
{
    if (AddLocalNotification.HasSubscribers())
    {
        Note("AddLocalNotification");
        // The order is item, then location, the reverse of the fields of Notification; both are
        // strings, so the compiler does not catch a swap.
        AddLocalNotification.Send(item, location);
    }
}

void NotificationEvents::SendClearNotificationsLocationEvent(const std::string& location)
{
    if (ClearNotificationsLocation.HasSubscribers())
    {
        Note("SendClearNotificationsLocationDelegateEvent");
        ClearNotificationsLocation.Send(location);
    }
}

} // namespace Core::Notifications
