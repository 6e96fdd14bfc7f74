/*
 * Applies a debug record to an input field and passes the text of each finished edit to the
 * record's action. Without a field, Config stores the record and stops.
 */
#include "ui/ZembraDebugInputField.h"

#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

void ZembraDebugInputField::Config(const ZembraDebugMenu::DebugInputFieldConfig& config)
{
    m_config = config;
    Platform::InputField* field = m_inputField.Get();
    if (field == nullptr)
    {
        return;
    }
    field->SetContentType(config.m_contentType);
    field->SetText(config.m_defaultText);
    // A missing placeholder, or one that is not a text, leaves the field without a hint.
    if (auto* hint = dynamic_cast<Platform::Text*>(field->Placeholder()))
    {
        hint->SetText(config.m_defaultText);
    }
    // Configuring again replaces the old listener, so one edit runs the action once.
    if (m_endEditListener != 0)
    {
        field->OnEndEdit().RemoveListener(m_endEditListener);
    }
    Platform::Ref<ZembraDebugInputField> self(this);
    m_endEditListener = field->OnEndEdit().AddListener([self](const std::string& text) {
        ZembraDebugInputField* edited = self.Get();
        if (edited != nullptr && edited->m_config && edited->m_config->m_onEndEdit)
        {
            edited->m_config->m_onEndEdit(text);
        }
    });
}

std::shared_ptr<Platform::Component> ZembraDebugInputField::Clone() const
{
    // The copy gets no record and no listener until its own Config.
    auto copy = std::make_shared<ZembraDebugInputField>();
    copy->m_inputField = m_inputField;
    return copy;
}

void ZembraDebugInputField::RemapReferences(const Platform::CloneMap& map)
{
    map.Remap(m_inputField);
}
