#pragma once

#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"

#include "platform/Routine.h"

namespace Platform
{
class Button;
}

class UIAnimator;

namespace Core::GDPR
{

// The top-of-screen reminder of a refused consent: a banner over every screen with a privacy
// button and a close button. At most one exists at a time; it leaves (sliding up) when any
// popup opens, when it is closed, when its auto-close time of game time passes, or after its
// privacy button opened the privacy settings. However it goes, the next Show may make a new one.
class GDPRReminderWidget : public BaseBehaviour
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Widgets/GDPRReminderWidget";
    static constexpr const char* ANIM_INTRO = "GDPRReminderWidgetIntro";
    static constexpr const char* ANIM_OUTRO = "GDPRReminderWidgetOutro";

    static void RegisterTemplate();

    // A new widget over everything on the screen manager's canvas; null while one shows or
    // without the template.
    static GDPRReminderWidget* Show();
    static bool IsShowing() { return s_isShowing; }

    void Config(bool autoClose, float autoCloseTime);
    void OnPrivacyPressed();
    // Plays the outro (once), then goes.
    void ClosePopup();
    void OnCloseAnimFinished();
    bool IsClosing() const { return m_closing; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    static void Build(Platform::SceneObject& root);
    Platform::Routine AutoClose();

    static inline bool s_isShowing = false;
    float m_closeTime = 0.0f;
    Platform::RoutineId m_autoClose = 0;
    bool m_closing = false;
    Platform::Ref<Platform::Button> m_closeButton;
    Platform::Ref<UIAnimator> m_animator;
    Events::SubscriptionId m_popupOpening = Events::NO_SUBSCRIPTION;
};

} // namespace Core::GDPR
