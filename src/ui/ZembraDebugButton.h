#pragma once

#include "ui/ZembraDebugMenu.h"

#include "platform/Component.h"

#include <optional>
#include <string>

namespace Platform
{
class Button;
class Image;
class Text;
} // namespace Platform

// A debug-page button: shows its record's label, its image takes the button colour and the label
// the text colour; a click runs the record's action.
class ZembraDebugButton : public Platform::Component
{
public:
    void SetParts(Platform::Text* buttonDesc, Platform::Button* button, Platform::Image* buttonImage);
    void Config(const ZembraDebugMenu::DebugButtonConfig& config);
    void SetButtonText(const std::string& text);

    Platform::Text* GetLabel() const { return m_buttonDesc.Get(); }
    Platform::Button* GetButton() const { return m_button.Get(); }
    Platform::Image* GetImage() const { return m_buttonImage.Get(); }

    std::shared_ptr<Platform::Component> Clone() const override;
    void RemapReferences(const Platform::CloneMap& map) override;

private:
    Platform::Ref<Platform::Text> m_buttonDesc;
    Platform::Ref<Platform::Button> m_button;
    Platform::Ref<Platform::Image> m_buttonImage;
    std::optional<ZembraDebugMenu::DebugButtonConfig> m_config;
    uint64_t m_clickListener = 0;
};
