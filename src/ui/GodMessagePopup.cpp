/*
 * Registers a template for a message card with a title, a wrapped body and an OK button, and fills
 * in the texts afterwards. The builder passes its two labels to SetTexts, and Init writes through
 * those references, so Init has an effect only once SetTexts has run.
 */
#include "ui/GodMessagePopup.h"

#include "services/TextManager.h"
#include "ui/UIShapes.h"

#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

void GodMessagePopup::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        auto* popup = root.AddComponent<GodMessagePopup>();
        Platform::SceneObject* card = UIShapes::PopupCard(root, {600.0f, 520.0f}, " ");
        // Looked up before the body label is created, so the search cannot return the body
        // instead.
        auto* title = card->GetComponentInChildren<Platform::Text>();
        Platform::Text* body = UIShapes::Label("Body", card, {0.0f, 10.0f}, {520.0f, 240.0f}, {}, 34, UIShapes::DARK_INK);
        body->SetWrap(true);
        popup->SetTexts(title, body);
        Platform::Button* ok = UIShapes::TextButton("OkButton", card, {0.0f, -190.0f}, {300.0f, 96.0f}, UIShapes::POSITIVE,
                                                    Core::Localisation::TextManager::Get("Generic.Ok"), 40);
        UIShapes::Bind<PopupBase>(*ok, popup, &PopupBase::Close);
        PopupBase::AddAnimator(root, "Panel");
    });
}

void GodMessagePopup::SetTexts(Platform::Text* title, Platform::Text* body)
{
    m_title = title;
    m_body = body;
}

Platform::Text* GodMessagePopup::GetTitle() const
{
    return m_title.Get();
}

Platform::Text* GodMessagePopup::GetBody() const
{
    return m_body.Get();
}

// Each label is handled separately, so a missing one is skipped and the other still gets its text.
void GodMessagePopup::Init(const std::string& title, const std::string& body)
{
    if (Platform::Text* text = m_title.Get())
    {
        text->SetText(title);
    }
    if (Platform::Text* text = m_body.Get())
    {
        text->SetText(body);
    }
}
