#pragma once

#include "platform/Component.h"

#include <functional>
#include <string>
#include <vector>

namespace Platform
{
class Button;
class Image;
class RectTransform;
class SceneObject;
class Text;
} // namespace Platform

// One option of an AB test in a selection cell: shows its group code; selecting it hands the
// code to its action and turns the background green (white when deselected).
class ABTestOptionItem : public Platform::Component
{
public:
    void SetParts(Platform::Image* background, Platform::Text* text);
    void Initialise(const std::string& code, std::function<void(const std::string&)> action);
    // Bound to the item's button.
    void OnSelected();
    void Select();
    void Deselect();

    const std::string& Code() const { return m_code; }

private:
    Platform::Ref<Platform::Image> m_background;
    Platform::Ref<Platform::Text> m_text;
    std::string m_code;
    std::function<void(const std::string&)> m_selectedAction;
};

// A cell of the AB-test selection panel: the option template, the test's name and where the
// options go. Designer data only.
class ABTestSelectionCell : public Platform::Component
{
public:
    std::string m_prefabOption;
    Platform::Ref<Platform::Text> m_testName;
    Platform::Ref<Platform::RectTransform> m_optionItemRoot;
};

// The AB-test selection panel. Designer data only.
class ABTestsSelection : public Platform::Component
{
public:
    std::string m_prefabSelectionCell;
    std::vector<Platform::Ref<Platform::RectTransform>> m_cellContainers;
    Platform::Ref<Platform::Text> m_recordAnalyticsText;
    Platform::Ref<Platform::Image> m_recordAnalyticsBackground;
    Platform::Ref<Platform::Button> m_doneButton;
    Platform::Ref<Platform::Text> m_actionText;
    Platform::Ref<Platform::RectTransform> m_buttonsGroup;
    std::vector<std::string> m_allClientABTestNames;
};

// The two groups of the gameplay view test; the game always runs GROUP_TWISTED_NAME.
struct ViewABTest
{
    static constexpr const char* GROUP_NORMAL_NAME = "A";
    static constexpr const char* GROUP_TWISTED_NAME = "B";
};
