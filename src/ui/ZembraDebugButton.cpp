/*
 * Puts a debug record's label, colours and action on a button made of a text, a button and an
 * image. SetParts names the widgets, Config applies a record to those present, and the click
 * listener reads the stored record at the time of the click.
 */
#include "ui/ZembraDebugButton.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void ZembraDebugButton::SetParts(Platform::Text* buttonDesc, Platform::Button* button, Platform::Image* buttonImage)
{
    m_buttonDesc = buttonDesc;
    m_button = button;
    m_buttonImage = buttonImage;
}

void ZembraDebugButton::Config(const ZembraDebugMenu::DebugButtonConfig& config)
{
    m_config = config;
    SetButtonText(config.m_buttonDesc);
    if (Platform::Image* image = m_buttonImage.Get())
    {
        image->SetColor(config.m_buttonColour);
    }
    if (Platform::Text* label = m_buttonDesc.Get())
    {
        label->SetColor(config.m_textColour);
    }
    Platform::Button* button = m_button.Get();
    if (button == nullptr)
    {
        return;
    }
    // A button configured again runs the new record's action only.
    if (m_clickListener != 0)
    {
        button->OnClick().RemoveListener(m_clickListener);
    }
    // The listener holds a Ref instead of this, so a click after the component is gone does
    // nothing.
    Platform::Ref<ZembraDebugButton> self(this);
    m_clickListener = button->OnClick().AddListener([self] {
        ZembraDebugButton* pressed = self.Get();
        if (pressed != nullptr && pressed->m_config && pressed->m_config->m_callBack)
        {
            pressed->m_config->m_callBack();
        }
    });
}

void ZembraDebugButton::SetButtonText(const std::string& text)
{
    if (Platform::Text* label = m_buttonDesc.Get())
    {
        label->SetText(text);
    }
}

std::shared_ptr<Platform::Component> ZembraDebugButton::Clone() const
{
    // The record and the listener id stay behind: the copy starts with id 0 and needs its own
    // Config before a click does anything.
    auto copy = std::make_shared<ZembraDebugButton>();
    copy->m_buttonDesc = m_buttonDesc;
    copy->m_button = m_button;
    copy->m_buttonImage = m_buttonImage;
    return copy;
}

void ZembraDebugButton::RemapReferences(const Platform::CloneMap& map)
{
    // Clone leaves these three references on the original's widgets; the map exchanges them here.
    map.Remap(m_buttonDesc);
    map.Remap(m_button);
    map.Remap(m_buttonImage);
}
