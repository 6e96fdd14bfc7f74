#pragma once

#include "ui/ZembraDebugMenu.h"

#include "platform/Component.h"

#include <string>
#include <vector>

namespace Platform
{
class GridLayoutGroup;
class ScrollView;
class Text;
} // namespace Platform

class ZembraDebugButton;
class ZembraDebugInputField;
class ZembraDebugText;

// The base of every debug-menu page: a copy of the page template carrying a title text object,
// an optional frame-rate line and a grid with one button, one text and one input-field template.
// Config(title) sets the page up: the title, the lists of records filled by the three hooks
// (buttons, then input fields, then texts), one widget per record under the grid in that order,
// then the templates hidden. The base page lists three black version lines and no buttons or
// fields; a page overrides the hooks it needs.
//
// The frame-rate line (the descendant "FPSTitle", when the template has one) shows the smoothed
// frame time and the frame rate each frame; 0 fps while the smoothed time is still 0.
class ZembraDebugPage : public Platform::Component
{
public:
    static constexpr const char* TITLE_NAME = "TitleTextObject";
    static constexpr const char* FPSObject = "FPSTitle";
    // The version line of the base page, as it stands.
    static constexpr const char* VERSION_LINE = "Version:1.1.5.992";
    // The colour, size and alignment of every text line of the pages.
    static constexpr glm::vec4 TEXT_COLOUR{0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr int32_t TEXT_SIZE = 14;
    static constexpr glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};

    virtual void Config(const std::string& title);
    virtual void CleanUp();
    virtual void AddFunctionButtonsToList() {}
    virtual void AddTextStringsToList();
    virtual void AddInputFieldsToList() {}

    // A copy of the widget template under the grid, configured; null without a template or grid.
    ZembraDebugButton* CreateButton(const ZembraDebugMenu::DebugButtonConfig& config);
    ZembraDebugText* CreateTextStrings(const ZembraDebugMenu::DebugTextConfig& config);
    ZembraDebugInputField* CreateInputFields(const ZembraDebugMenu::DebugInputFieldConfig& config);

    // A black line of the pages' size, centred.
    static ZembraDebugMenu::DebugTextConfig Line(const std::string& text);

    Platform::Text* GetFpsText() const { return m_fpsText.Get(); }
    float GetDeltaTime() const { return m_deltaTime; }
    Platform::GridLayoutGroup* GetGrid() const { return m_grid.Get(); }
    Platform::ScrollView* GetScrollView() const { return m_scrollView.Get(); }
    ZembraDebugButton* GetButtonTemplate() const { return m_debugButton.Get(); }
    ZembraDebugText* GetTextTemplate() const { return m_textObject.Get(); }
    ZembraDebugInputField* GetInputFieldTemplate() const { return m_inputField.Get(); }
    const std::vector<ZembraDebugMenu::DebugButtonConfig>& DebugButtons() const { return m_debugButtons; }
    const std::vector<ZembraDebugMenu::DebugTextConfig>& DebugTexts() const { return m_debugText; }
    const std::vector<ZembraDebugMenu::DebugInputFieldConfig>& InputFields() const { return m_inputFields; }

    void OnFrame() override;

    // The text of the frame-rate line for a smoothed frame time in seconds.
    static std::string FrameRateLine(float deltaTime);

protected:
    std::vector<ZembraDebugMenu::DebugButtonConfig> m_debugButtons;
    std::vector<ZembraDebugMenu::DebugTextConfig> m_debugText;
    std::vector<ZembraDebugMenu::DebugInputFieldConfig> m_inputFields;

private:
    Platform::Ref<ZembraDebugButton> m_debugButton;
    Platform::Ref<ZembraDebugText> m_textObject;
    Platform::Ref<ZembraDebugInputField> m_inputField;
    Platform::Ref<Platform::ScrollView> m_scrollView;
    Platform::Ref<Platform::GridLayoutGroup> m_grid;
    float m_deltaTime = 0.0f;
    Platform::Ref<Platform::Text> m_fpsText;
};
