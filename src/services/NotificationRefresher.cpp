/*
 * Keeps the badge entries in memory and in the save data, and drives the views through events. An
 * add travels as an event to the refresher's own handler, which stores and writes it, and to every
 * subscribed view. Reading removes entries directly, then announces the cleared locations and
 * replays what is left so that the views count again.
 */
#include "services/NotificationRefresher.h"

#include "core/JSON.h"
#include "core/JsonValue.h"
#include "core/native/AppDelegateLoudspeaker.h"
#include "core/savedata/SaveDataManager.h"
#include "services/NotificationEvents.h"

#include "platform/Log.h"

namespace Core::Notifications
{

void NotificationRefresher::Init()
{
    m_remoteSubscription = AppDelegateLoudspeaker::ReceivedRemoteNotification.Subscribe(
        this, [this](const std::string& payload) { HandleRemoteNotification(payload); });
    m_urlSubscription = AppDelegateLoudspeaker::OpenURL.Subscribe(this, [this](const std::string& url) { HandleOpenURL(url); });
    m_addSubscription = NotificationEvents::AddLocalNotification.Subscribe(
        this, [this](const std::string& item, const std::string& location) { HandleAddLocalNotification(item, location); });
    // Load fills the store without sending anything; views learn of the loaded entries at the next
    // refresh.
    Load();
}

void NotificationRefresher::OnDestroy()
{
    AppDelegateLoudspeaker::ReceivedRemoteNotification.Unsubscribe(m_remoteSubscription);
    AppDelegateLoudspeaker::OpenURL.Unsubscribe(m_urlSubscription);
    NotificationEvents::AddLocalNotification.Unsubscribe(m_addSubscription);
    MonoSingleton<NotificationRefresher>::OnDestroy();
}

void NotificationRefresher::HandleRemoteNotification(const std::string&) {}

void NotificationRefresher::HandleOpenURL(const std::string&) {}

void NotificationRefresher::Load()
{
    // Cleared first, so that an absent or unreadable value ends with an empty store.
    m_localNotificationLocations.clear();
    const std::string text = Core::Utils::SaveDataManager::GetString(LOCAL_NOTIFICATIONS, std::string());
    if (text.empty())
    {
        return;
    }
    std::string problem;
    if (!DecodeTable(text, m_localNotificationLocations, problem))
    {
        // No entries; the next change writes a clean table.
        Platform::Log::Warning("Stored new-item badges are not readable (" + problem + "); they start empty");
    }
}

void NotificationRefresher::SendLocalNotification(const std::string& item, const std::string& location)
{
    NotificationEvents::SendAddLocalNotificationEvent(item, location);
}

void NotificationRefresher::HandleAddLocalNotification(const std::string& item, const std::string& location)
{
    // The item alone is the key: adding "Ocean" for a second location moves the entry there
    // instead of making another.
    m_localNotificationLocations[item] = Notification{location, item};
    WriteOutLocalNotifications();
}

void NotificationRefresher::WriteOutLocalNotifications()
{
    Core::Utils::SaveDataManager::SetString(LOCAL_NOTIFICATIONS, EncodeTable(m_localNotificationLocations));
}

void NotificationRefresher::RefreshLocalNotifications()
{
    // The reset must come before the replay, or the views would add the replayed entries to their
    // old counts.
    NotificationEvents::RefreshingNotificationsEvent();
    // Each send below runs HandleAddLocalNotification, which inserts into the member, so the loop
    // walks a copy. The cleared store is refilled only by that handler, which must be subscribed
    // at this point. Every replayed entry also writes the table once.
    const Store copy = m_localNotificationLocations;
    m_localNotificationLocations.clear();
    for (const auto& [item, entry] : copy)
    {
        NotificationEvents::SendAddLocalNotificationEvent(item, entry.location);
    }
}

void NotificationRefresher::SetNotificationsRead(const std::vector<Notification>& notifications)
{
    // All filters are applied before anything is announced, so handlers already see the reduced
    // store. With Ocean and Forest both in "inventory", the filter {"inventory", ""} gives a count
    // of 2.
    int count = 0;
    for (const Notification& filter : notifications)
    {
        if (filter.item.empty())
        {
            count += static_cast<int>(std::erase_if(m_localNotificationLocations,
                                                    [&](const auto& entry) { return entry.second.location == filter.location; }));
        }
        else
        {
            count += static_cast<int>(m_localNotificationLocations.erase(filter.item));
        }
    }
    if (count == 0)
    {
        // Nothing was removed, so views and save data still agree with the store.
        return;
    }
    for (const Notification& filter : notifications)
    {
        NotificationEvents::SendClearNotificationsLocationEvent(filter.location);
    }
    RefreshLocalNotifications();
    // The replay writes only when it has an entry to send; this write stores the {} when the last
    // entry was removed.
    WriteOutLocalNotifications();
}

std::string NotificationRefresher::EncodeTable(const Store& store)
{
    JsonTable table;
    for (const auto& [item, entry] : store)
    {
        table.Set(item, JsonValue(JsonTable{{Notification::LOCATION, JsonValue(entry.location)},
                                            {Notification::ITEM, JsonValue(entry.item)}}));
    }
    return JSON::JsonEncodeCompact(JsonValue(std::move(table))).value_or("{}");
}

bool NotificationRefresher::DecodeTable(std::string_view text, Store& store, std::string& problem)
{
    bool ok = false;
    const JsonValue decoded = JSON::JsonDecode(text, ok);
    if (!ok || !decoded.IsTable())
    {
        problem = "not a JSON object";
        return false;
    }
    Store read;
    for (const auto& [item, value] : decoded.AsTable())
    {
        // The conditional yields a temporary value in both cases, whose life the const reference
        // extends to the end of the loop body.
        const JsonValue& location = value.IsTable() ? value.AsTable().Get(Notification::LOCATION) : JsonValue();
        const JsonValue& stored = value.IsTable() ? value.AsTable().Get(Notification::ITEM) : JsonValue();
        if (!location.IsString() || !stored.IsString())
        {
            problem = "the entry of \"" + item + "\" is not an object of two strings";
            return false;
        }
        read[item] = Notification{location.AsString(), stored.AsString()};
    }
    // Replaced only after every entry was accepted, so a fault in a later entry cannot leave a
    // partial store.
    store = std::move(read);
    return true;
}

} // namespace Core::Notifications
