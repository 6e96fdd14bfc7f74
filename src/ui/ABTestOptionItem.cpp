/*
 * Shows an option's code and passes it to an action when the option is selected. SetParts belongs
 * before Initialise, which writes the code into the text only once.
 */
#include "ui/ABTestOptionItem.h"

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void ABTestOptionItem::SetParts(Platform::Image* background, Platform::Text* text)
{
    m_background = background;
    m_text = text;
}

void ABTestOptionItem::Initialise(const std::string& code, std::function<void(const std::string&)> action)
{
    m_code = code;
    m_selectedAction = std::move(action);
    if (Platform::Text* text = m_text.Get())
    {
        text->SetText(code);
    }
}

void ABTestOptionItem::OnSelected()
{
    if (m_selectedAction)
    {
        m_selectedAction(m_code);
    }
    // Follows the action, so an action that deselects all items, this one included, still leaves
    // this one green.
    Select();
}

void ABTestOptionItem::Select()
{
    if (Platform::Image* background = m_background.Get())
    {
        background->SetColor({0.0f, 1.0f, 0.0f, 1.0f});
    }
}

void ABTestOptionItem::Deselect()
{
    if (Platform::Image* background = m_background.Get())
    {
        background->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    }
}
