#pragma once

#include "ui/ZembraDebugMenu.h"

#include "platform/Component.h"

#include <optional>

namespace Platform
{
class InputField;
}

// A debug-page input field: starts with its record's default text (also shown as the hint, as a
// number field drops letters) and content type; the end of an edit hands the entered text to the
// record's action.
class ZembraDebugInputField : public Platform::Component
{
public:
    void SetInputField(Platform::InputField* field) { m_inputField = field; }
    Platform::InputField* GetInputField() const { return m_inputField.Get(); }
    void Config(const ZembraDebugMenu::DebugInputFieldConfig& config);

    std::shared_ptr<Platform::Component> Clone() const override;
    void RemapReferences(const Platform::CloneMap& map) override;

private:
    Platform::Ref<Platform::InputField> m_inputField;
    std::optional<ZembraDebugMenu::DebugInputFieldConfig> m_config;
    uint64_t m_endEditListener = 0;
};
