/*
 * Puts together a one-button notice and closes it. Registration stores a builder that adds the
 * popup component, its card, wrapped text, button and animator to a root object, and TryToShow
 * relies on that template through the shared helper. The button and the back key share one closing
 * path.
 */
#include "ui/PopupCameraAccess.h"

#include "services/TextManager.h"
#include "ui/UIShapes.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

void PopupCameraAccess::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        using Core::Localisation::TextManager;
        auto* popup = root.AddComponent<PopupCameraAccess>();
        Platform::SceneObject* card = UIShapes::PopupCard(root, {600.0f, 460.0f}, TextManager::Get("PopupCameraAccess.Title"));
        Platform::Text* body = UIShapes::Label("Body", card, {0.0f, 20.0f}, {520.0f, 180.0f},
                                               TextManager::Get("PopupCameraAccess.Body"), 34, UIShapes::DARK_INK);
        body->SetWrap(true);
        Platform::Button* close = UIShapes::TextButton("CloseButton", card, {0.0f, -160.0f}, {300.0f, 96.0f}, UIShapes::POSITIVE,
                                                       TextManager::Get("Generic.Ok"), 40);
        UIShapes::Bind(*close, popup, &PopupCameraAccess::OnClosePressed);
        PopupBase::AddAnimator(root, "Panel");
    });
}

void PopupCameraAccess::TryToShow()
{
    UIShapes::ShowPackagedPopup<PopupCameraAccess>();
}

void PopupCameraAccess::OnClosePressed()
{
    // A further press once the popup counts as closed ends here, so the sound and the callback do
    // not repeat.
    if (IsClosed())
    {
        return;
    }
    UIShapes::PlayButtonSound(MENU_SELECT_SFX);
    if (m_callback)
    {
        // The callback runs before Close, so this call has not yet closed the popup at that
        // moment.
        m_callback(POP_UP_CLOSED);
    }
    Close();
}

void PopupCameraAccess::OnBackPressed()
{
    OnClosePressed();
}
