/*
 * Shows a small notice with a button to the privacy settings and a close button, and can close
 * itself after a delay. Config is called on the shown popup to report it and, if wanted, start the
 * AutoClose routine. The timer and both buttons end in ClosePopup, which stops a pending timer,
 * informs the callback and closes, so the result is given once whichever comes first.
 */
#include "services/PopUpGDPRReminder.h"

#include "ads/Dispatcher.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "services/ConsentLook.h"
#include "services/PopUpGDPRPrivacy.h"

namespace Core::GDPR
{

void PopUpGDPRReminder::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, &PopUpGDPRReminder::Build);
}

void PopUpGDPRReminder::Build(Platform::SceneObject& root)
{
    auto* popup = root.AddComponent<PopUpGDPRReminder>();
    Platform::SceneObject* panel = ConsentLook::PopupRoot(root, 560.0f)->Object();
    ConsentLook::Label("Title", panel, ConsentLook::Lookup("GDPRReminder.Title"), 40, ConsentLook::INK, 44.0f, 560.0f, 64.0f);
    ConsentLook::Label("Body", panel, ConsentLook::Lookup("GDPRReminder.Body"), 26, ConsentLook::INK, 130.0f, 560.0f, 180.0f);
    Platform::Button* privacy = ConsentLook::PrimaryButton("PrivacyButton", panel, "GDPROneTap.PrivacySettings", 330.0f);
    Platform::Button* close = ConsentLook::SecondaryButton("CloseButton", panel, "Generic.Close", 442.0f);
    ConsentLook::OnClick(privacy, [popup] { popup->OnPrivacyPressed(); });
    ConsentLook::OnClick(close, [popup] { popup->ClosePopup(); });
}

void PopUpGDPRReminder::Config(bool autoClose, float autoCloseTime)
{
    Analytics::Dispatcher::SendEvent("gdpr_interrupting_popup", "name", JsonValue("popup"));
    // Set before the routine starts, because AutoClose reads the member for its wait.
    m_closeTime = autoCloseTime;
    if (autoClose)
    {
        m_autoClose = StartRoutine(AutoClose(), "AutoClose");
    }
}

Platform::Routine PopUpGDPRReminder::AutoClose()
{
    co_await Platform::WaitForSeconds{m_closeTime};
    // The routine has finished waiting, so its id is cleared first; otherwise ClosePopup would
    // call StopRoutine on the very routine that is running it.
    m_autoClose = 0;
    ClosePopup();
}

void PopUpGDPRReminder::OnPrivacyPressed()
{
    // The settings are opened before this popup closes, so the callback in ClosePopup runs when
    // they have already been requested.
    PopupBase::ShowPopup<PopUpGDPRPrivacy>(PopUpGDPRPrivacy::PREFAB_NAME);
    ClosePopup();
}

void PopUpGDPRReminder::ClosePopup()
{
    // Guards against a second press or a late timer, which would call the callback again.
    if (IsClosed())
    {
        return;
    }
    if (m_autoClose != 0)
    {
        StopRoutine(m_autoClose);
        m_autoClose = 0;
    }
    if (m_callback)
    {
        // Calling a copy keeps the function alive even if the callback replaces or clears
        // m_callback while it runs.
        Callback callback = m_callback;
        callback(0);
    }
    Close();
}

} // namespace Core::GDPR
