/*
 * Builds a notice whose body text can be replaced, and answers its button. The builder gives the
 * body label a text lookup and hands that lookup to the popup; Show creates the popup first and
 * then passes the override key to Init, which changes the text through the lookup.
 */
#include "ui/PopupNoConnection.h"

#include "services/TextManager.h"
#include "services/UITextLookup.h"
#include "ui/UIShapes.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

void PopupNoConnection::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        using Core::Localisation::TextManager;
        auto* popup = root.AddComponent<PopupNoConnection>();
        Platform::SceneObject* card = UIShapes::PopupCard(root, {600.0f, 480.0f}, TextManager::Get("PopupNoConnection.Title"));
        // The label gets no text here because the lookup added below supplies it from a key.
        Platform::Text* body = UIShapes::Label("Body", card, {0.0f, 20.0f}, {520.0f, 200.0f}, {}, 34, UIShapes::DARK_INK);
        body->SetWrap(true);
        popup->SetBodyTextLookup(body->Object()->AddComponent<Core::Localisation::UITextLookup>("PopupNoConnection.Body"));
        Platform::Button* ok = UIShapes::TextButton("CloseButton", card, {0.0f, -170.0f}, {300.0f, 96.0f}, UIShapes::POSITIVE,
                                                    TextManager::Get("PopupNoConnection.Ok"), 40);
        UIShapes::Bind(*ok, popup, &PopupNoConnection::OnClosePressed);
        PopupBase::AddAnimator(root, "Panel");
    });
}

PopupNoConnection* PopupNoConnection::Show(const std::string& textOverrideKey)
{
    PopupNoConnection* popup = UIShapes::ShowPackagedPopup<PopupNoConnection>();
    if (popup != nullptr)
    {
        // The key can be applied only now, since Init needs the popup and the lookup its builder
        // attached.
        popup->Init(textOverrideKey);
    }
    return popup;
}

void PopupNoConnection::SetBodyTextLookup(Core::Localisation::UITextLookup* lookup)
{
    m_bodyTextUILookup = lookup;
}

Core::Localisation::UITextLookup* PopupNoConnection::GetBodyTextLookup() const
{
    return m_bodyTextUILookup.Get();
}

void PopupNoConnection::Init(const std::string& textOverrideKey)
{
    // The lookup is fetched through its reference and checked at each use; if there is none, the
    // key has no effect.
    Core::Localisation::UITextLookup* lookup = m_bodyTextUILookup.Get();
    if (!textOverrideKey.empty() && lookup != nullptr)
    {
        lookup->SetText(textOverrideKey);
    }
}

void PopupNoConnection::OnClosePressed()
{
    UIShapes::PlayButtonSound(MENU_SELECT_SFX);
    if (m_callback)
    {
        m_callback(POP_UP_CLOSED);
    }
    Close();
}
