#pragma once

#include "ui/ZembraDebugMenu.h"

#include "platform/Component.h"

namespace Platform
{
class Text;
}

// A debug-page text line: takes its record's text, colour, font size and alignment.
class ZembraDebugText : public Platform::Component
{
public:
    void SetText(Platform::Text* text) { m_text = text; }
    Platform::Text* GetText() const { return m_text.Get(); }
    void Config(const ZembraDebugMenu::DebugTextConfig& config);

    std::shared_ptr<Platform::Component> Clone() const override;
    void RemapReferences(const Platform::CloneMap& map) override;

private:
    Platform::Ref<Platform::Text> m_text;
};
