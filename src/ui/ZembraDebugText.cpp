/*
 * Applies a text record to the linked text object and does nothing when there is none.
 */
#include "ui/ZembraDebugText.h"

#include "platform/ui/Text.h"

void ZembraDebugText::Config(const ZembraDebugMenu::DebugTextConfig& config)
{
    Platform::Text* text = m_text.Get();
    if (text == nullptr)
    {
        return;
    }
    text->SetText(config.m_textString);
    text->SetColor(config.m_colour);
    text->SetFontSize(config.m_fontSize);
    text->SetAlignment(config.m_alignment);
}

std::shared_ptr<Platform::Component> ZembraDebugText::Clone() const
{
    auto copy = std::make_shared<ZembraDebugText>();
    // The clone still points at the original's text until RemapReferences passes the link through
    // the clone map.
    copy->m_text = m_text;
    return copy;
}

void ZembraDebugText::RemapReferences(const Platform::CloneMap& map)
{
    map.Remap(m_text);
}
