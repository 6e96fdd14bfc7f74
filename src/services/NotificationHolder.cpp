/*
 * Creates a badge view from a template under the holder's own object and hands it the holder's
 * filters. The path and filters must therefore be set before OnCreate runs.
 */
#include "services/NotificationHolder.h"

#include "services/NotificationWidget.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

namespace Core::Notifications
{

void NotificationHolder::OnCreate()
{
    BaseBehaviour::OnCreate();
    if (!Platform::Templates::Exists(m_notificationWidget))
    {
        Platform::Log::Error("No badge view template at path " + m_notificationWidget);
        return;
    }
    Platform::SceneObject* object = Platform::Templates::Instantiate(m_notificationWidget, Object());
    NotificationWidget* widget = object != nullptr ? object->GetComponent<NotificationWidget>() : nullptr;
    if (widget == nullptr)
    {
        Platform::Log::Error("The badge view template at path " + m_notificationWidget + " has no view");
        return;
    }
    m_widget = widget;
    // Configure also triggers a re-broadcast, so the new view shows its count at once.
    widget->Configure(m_notifications, m_clearIstantly);
}

NotificationWidget* NotificationHolder::GetWidget() const
{
    return m_widget.Get();
}

std::shared_ptr<Platform::Component> NotificationHolder::Clone() const
{
    // m_widget is not copied: the copy makes a view of its own in its OnCreate.
    auto copy = std::make_shared<NotificationHolder>();
    copy->m_notifications = m_notifications;
    copy->m_notificationWidget = m_notificationWidget;
    copy->m_clearIstantly = m_clearIstantly;
    return copy;
}

} // namespace Core::Notifications
