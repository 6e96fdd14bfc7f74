#pragma once

#include "core/BaseBehaviour.h"
#include "services/Notification.h"

#include <string>
#include <vector>

namespace Core::Notifications
{

class NotificationWidget;

// Template content: when it is created, makes a badge view from the widget template (a
// template path) as its child and configures it with its own filters. A template that is
// missing or has no NotificationWidget is logged and leaves the holder without a view.
class NotificationHolder : public Core::BaseBehaviour
{
public:
    void SetNotifications(std::vector<Notification> notifications) { m_notifications = std::move(notifications); }
    void SetNotificationWidget(std::string templatePath) { m_notificationWidget = std::move(templatePath); }
    void SetClearInstantly(bool clear) { m_clearIstantly = clear; }

    NotificationWidget* GetWidget() const;

    void OnCreate() override;
    std::shared_ptr<Platform::Component> Clone() const override;

private:
    std::vector<Notification> m_notifications;
    std::string m_notificationWidget;
    bool m_clearIstantly = false;
    Platform::Ref<NotificationWidget> m_widget;
};

} // namespace Core::Notifications
