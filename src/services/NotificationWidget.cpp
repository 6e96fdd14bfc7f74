/*
 * Counts badge announcements against a list of filters and shows the result in optional display
 * parts. A refresh event zeroes the count, the add events that follow raise it, and each add
 * updates the display. The view must be subscribed before Configure asks for a re-broadcast,
 * because the count comes from those events alone.
 */
#include "services/NotificationWidget.h"

#include "services/NotificationEvents.h"
#include "services/NotificationRefresher.h"

#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Core::Notifications
{

void NotificationWidget::SetParts(const Parts& parts)
{
    m_num = parts.num;
    m_notification = parts.notification;
    m_flag = parts.flag;
}

void NotificationWidget::OnCreate()
{
    BaseBehaviour::OnCreate();
    // The order matters: OnDestroy takes the ids back by position, 0 for refresh, 1 for add and 2
    // for clear.
    m_subscriptions = {
        NotificationEvents::RefreshingNotifications.Subscribe(this, [this] { HandleRefreshingNotifications(); }),
        NotificationEvents::AddLocalNotification.Subscribe(
            this, [this](const std::string& item, const std::string& location) { HandleAddLocalNotification(item, location); }),
        NotificationEvents::ClearNotificationsLocation.Subscribe(
            this, [this](const std::string& location) { HandleClearNotificationsLocation(location); }),
    };
}

void NotificationWidget::OnDestroy()
{
    // The handlers capture this, so they must be gone before the view is. at() throws if OnCreate
    // never filled the list.
    NotificationEvents::RefreshingNotifications.Unsubscribe(m_subscriptions.at(0));
    NotificationEvents::AddLocalNotification.Unsubscribe(m_subscriptions.at(1));
    NotificationEvents::ClearNotificationsLocation.Unsubscribe(m_subscriptions.at(2));
    m_subscriptions.clear();
    BaseBehaviour::OnDestroy();
}

void NotificationWidget::OnReEnable()
{
    if (NotificationRefresher* refresher = NotificationRefresher::Instance())
    {
        refresher->RefreshLocalNotifications();
    }
}

void NotificationWidget::Configure(std::vector<Notification> notifications, bool clearInstantly)
{
    // Filters are set before the refresh, since the re-broadcast is matched against them while
    // this call is still running.
    m_notifications = std::move(notifications);
    m_clearInstantly = clearInstantly;
    Show(m_flag, false);
    if (NotificationRefresher* refresher = NotificationRefresher::Instance())
    {
        refresher->RefreshLocalNotifications();
    }
}

void NotificationWidget::HandleRefreshingNotifications()
{
    m_numTotalLocal = 0;
    if (m_clearInstantly)
    {
        HideBadges();
    }
}

void NotificationWidget::HandleAddLocalNotification(const std::string& item, const std::string& location)
{
    if (m_notifications.empty())
    {
        return;
    }
    for (const Notification& filter : m_notifications)
    {
        // No break after a match: with the filters {"inventory", ""} and {"inventory", "Ocean"},
        // one announcement of Ocean in "inventory" adds 2.
        if (filter.location == location && (filter.item.empty() || filter.item == item))
        {
            ++m_numTotalLocal;
        }
    }
    // Runs even when no filter matched, so after a refresh the first announcement of any entry
    // brings a stale number down to the current count.
    ApplyTotal();
    if (m_flag)
    {
        // The flag is hidden here only with clear-instantly on; otherwise a total of 0 leaves it
        // as it was.
        if (m_clearInstantly && m_numTotalLocal == 0)
        {
            Show(m_flag, false);
        }
        else if (m_numTotalLocal > 0)
        {
            Show(m_flag, true);
        }
    }
}

void NotificationWidget::HandleClearNotificationsLocation(const std::string& location)
{
    for (const Notification& filter : m_notifications)
    {
        if (filter.location == location)
        {
            // The count is shared by all filters, so one match resets it whole and the search can
            // stop. Entries of the other locations are counted again by the refresh that
            // SetNotificationsRead sends afterwards.
            m_numTotalLocal = 0;
            if (m_clearInstantly)
            {
                HideBadges();
            }
            return;
        }
    }
}

void NotificationWidget::ApplyTotal()
{
    if (Platform::Text* num = m_num.Get())
    {
        num->SetText(std::to_string(m_numTotalLocal));
    }
    Show(m_notification, m_numTotalLocal > 0);
}

bool NotificationWidget::IsShowingNotification() const
{
    const Platform::RectTransform* badge = m_notification.Get();
    return badge != nullptr && badge->Object()->ActiveSelf();
}

void NotificationWidget::SetItemForLocation(const std::string& location, const std::string& item)
{
    for (Notification& filter : m_notifications)
    {
        if (filter.location == location)
        {
            // Only the filter changes; the count follows at the next refresh.
            filter.item = item;
            return;
        }
    }
}

void NotificationWidget::ForceClearFlag()
{
    Show(m_flag, false);
}

void NotificationWidget::HideBadges()
{
    Show(m_notification, false);
    Show(m_flag, false);
}

void NotificationWidget::Show(const Platform::Ref<Platform::RectTransform>& part, bool shown)
{
    if (Platform::RectTransform* rect = part.Get())
    {
        rect->Object()->SetActive(shown);
    }
}

std::shared_ptr<Platform::Component> NotificationWidget::Clone() const
{
    // Subscriptions and the count stay behind: they belong to the live view, and the copy gets its
    // own in OnCreate.
    auto copy = std::make_shared<NotificationWidget>();
    copy->m_num = m_num;
    copy->m_notification = m_notification;
    copy->m_flag = m_flag;
    copy->m_clearInstantly = m_clearInstantly;
    copy->m_notifications = m_notifications;
    return copy;
}

void NotificationWidget::RemapReferences(const Platform::CloneMap& map)
{
    // Clone copied refs to the source's parts; this step points them at the matching parts of the
    // copied tree.
    map.Remap(m_num);
    map.Remap(m_notification);
    map.Remap(m_flag);
}

} // namespace Core::Notifications
