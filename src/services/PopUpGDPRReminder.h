#pragma once

#include "core/PopupBase.h"

#include "platform/Routine.h"

namespace Core::GDPR
{

// The mid-screen reminder of a refused consent: its privacy button opens the privacy settings
// and closes the reminder; it may close by itself after a time of game time. The back key does
// nothing.
class PopUpGDPRReminder : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Popups/PopUpGDPRReminder";

    static void RegisterTemplate();

    // Reports the reminder and, with autoClose, closes it after autoCloseTime seconds.
    void Config(bool autoClose, float autoCloseTime);
    void OnPrivacyPressed();
    // Stops the auto-close, calls the result callback (if any) with 0 and closes.
    void ClosePopup();
    void OnBackPressed() override {}

    bool IsAutoClosing() const { return m_autoClose != 0; }

private:
    static void Build(Platform::SceneObject& root);
    Platform::Routine AutoClose();

    float m_closeTime = 0.0f;
    Platform::RoutineId m_autoClose = 0;
};

} // namespace Core::GDPR
