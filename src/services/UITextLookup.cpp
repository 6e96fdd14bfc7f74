/*
 * Writes the localised text of a key into the text element on the same object. OnCreate finds that
 * element, and both it and SetText go through LookupText.
 */
#include "services/UITextLookup.h"

#include "platform/SceneObject.h"
#include "platform/TextSink.h"
#include "services/TextManager.h"

namespace Core::Localisation
{

void UITextLookup::OnCreate()
{
    Grovik::RequestBaseBehaviour::OnCreate();
    m_textObject = Object()->GetComponent<Platform::TextSink>();
    m_textComponent = dynamic_cast<Platform::Component*>(m_textObject);
    LookupText();
}

void UITextLookup::SetText(const std::string& key)
{
    m_stringKey = key;
    LookupText();
}

void UITextLookup::LookupText()
{
    if (m_textObject == nullptr || !m_textComponent || m_stringKey == m_prevStringKey)
    {
        return;
    }
    TextManager::Initialize();
    m_textObject->SetText(TextManager::Get(m_stringKey));
    // Recorded only once the element is filled, so a key set before OnCreate is still looked up
    // there.
    m_prevStringKey = m_stringKey;
    if (m_delegate != nullptr)
    {
        m_delegate->OnTextLocalised();
    }
}

} // namespace Core::Localisation
