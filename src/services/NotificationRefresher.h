#pragma once

#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"
#include "services/Notification.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Core::Notifications
{

// The store of new-item badges: at most one entry per item (the latest add wins), mirrored
// after every change in the save data under "local_notifications" (the default bucket) as one
// JSON object whose members are the items, each an object {"location": ..., "item": ...}:
//   {"Ocean":{"location":"inventory","item":"Ocean"}}
// An empty store is written as {}. An absent or empty value holds no entries; a text that is not
// such an object (a member that is not an object of two strings included) counts as no entries,
// is logged, and is replaced at the next change.
//
// Entries are added through NotificationEvents AddLocalNotification (SendLocalNotification),
// so that every live view counts them too. Main thread only; created on first use.
class NotificationRefresher : public Core::MonoSingleton<NotificationRefresher>
{
public:
    static constexpr const char* LOCAL_NOTIFICATIONS = "local_notifications";

    using Store = std::map<std::string, Notification>;

    // Announces an entry; the refresher's own handler stores it and every view counts it.
    void SendLocalNotification(const std::string& item, const std::string& location);
    // Stores {location, item} under item, replacing an entry of that item, and writes the table.
    void HandleAddLocalNotification(const std::string& item, const std::string& location);
    // Writes the whole store as the saved table.
    void WriteOutLocalNotifications();
    // Every view resets, then every entry is re-broadcast (and stored again, and written).
    void RefreshLocalNotifications();
    // Removes the entries the filters match (an empty item: every entry of that location; an
    // item: the entry of that item, whatever its location). When one was removed: a
    // ClearNotificationsLocation per filter, a refresh and a write; otherwise nothing.
    void SetNotificationsRead(const std::vector<Notification>& notifications);

    const Store& GetLocalNotifications() const { return m_localNotificationLocations; }

    // The saved table of a store, and back. Decode answers false (with the reason), leaving the
    // store as it was, for a text that is not an object of entry objects.
    static std::string EncodeTable(const Store& store);
    static bool DecodeTable(std::string_view text, Store& store, std::string& problem);

    // Empty handlers of the app bridge's remote-notification and opened-URL events.
    void HandleRemoteNotification(const std::string& payload);
    void HandleOpenURL(const std::string& url);

protected:
    void Init() override;
    void OnDestroy() override;

private:
    void Load();

    Store m_localNotificationLocations;
    Core::Events::SubscriptionId m_addSubscription = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_remoteSubscription = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_urlSubscription = Core::Events::NO_SUBSCRIPTION;
};

} // namespace Core::Notifications
