/*
 * Builds a debug page out of records and keeps its frame-rate line current. Config finds the
 * title, the frame-rate text, the widget templates and the grid below the page's object, lets the
 * virtual hooks fill the record lists, and turns each record into a configured copy of a template.
 * The Create methods depend on the template and grid references that Config stores, so they return
 * null before it has run. OnFrame needs only the text that Config found and does nothing without
 * it.
 */
#include "ui/ZembraDebugPage.h"

#include "backend/PlayerHandler.h"
#include "core/Application.h"
#include "ui/ZembraDebugButton.h"
#include "ui/ZembraDebugInputField.h"
#include "ui/ZembraDebugText.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <cstdio>

namespace
{

// Every descendant of object (itself left out) named name, depth first in sibling order.
void CollectNamed(const Platform::SceneObject& object, const std::string& name, std::vector<Platform::SceneObject*>& out)
{
    for (Platform::SceneObject* child : object.Children())
    {
        if (child->Name() == name)
        {
            out.push_back(child);
        }
        // The search also goes below an object that matched, so nested objects of the same name
        // are collected too, outer before inner.
        CollectNamed(*child, name, out);
    }
}

// A fresh copy of a widget template as the grid's last child, shown even when the template was
// already hidden.
template <class T>
T* CopyUnder(const Platform::Ref<T>& widget, const Platform::Ref<Platform::GridLayoutGroup>& grid)
{
    T* original = widget.Get();
    Platform::GridLayoutGroup* parent = grid.Get();
    if (original == nullptr || parent == nullptr)
    {
        return nullptr;
    }
    Platform::SceneObject* copy = Platform::SceneObject::Instantiate(*original->Object(), parent->Object());
    if (copy == nullptr)
    {
        return nullptr;
    }
    // The copy takes over the template's active state, and CleanUp switches the templates off.
    // Without this, a widget created after Config would stay hidden.
    copy->SetActive(true);
    return copy->GetComponent<T>();
}

} // namespace

ZembraDebugMenu::DebugTextConfig ZembraDebugPage::Line(const std::string& text)
{
    return ZembraDebugMenu::DebugTextConfig(text, TEXT_COLOUR, TEXT_SIZE, Platform::TextAnchor::MiddleCenter);
}

void ZembraDebugPage::Config(const std::string& title)
{
    Platform::SceneObject* page = Object();
    if (page == nullptr)
    {
        return;
    }
    // Only direct children are checked for the title, while the frame-rate text below may sit at
    // any depth.
    for (Platform::SceneObject* child : page->Children())
    {
        if (child->Name() == TITLE_NAME)
        {
            if (auto* text = child->GetComponent<Platform::Text>())
            {
                text->SetText(title);
            }
        }
    }
    std::vector<Platform::SceneObject*> fpsObjects;
    CollectNamed(*page, FPSObject, fpsObjects);
    for (Platform::SceneObject* object : fpsObjects)
    {
        // Each match overwrites the one before, so with several text objects of this name the last
        // in depth-first order is the one updated.
        if (auto* text = object->GetComponent<Platform::Text>())
        {
            m_fpsText = text;
        }
    }
    // These lookups come before the hooks and the copying: an override may then create widgets
    // directly, and the grid holds no copies yet that could be mistaken for the templates.
    m_debugButton = page->GetComponentInChildren<ZembraDebugButton>(true);
    m_textObject = page->GetComponentInChildren<ZembraDebugText>(true);
    m_inputField = page->GetComponentInChildren<ZembraDebugInputField>(true);
    m_scrollView = page->GetComponentInChildren<Platform::ScrollView>(true);
    m_grid = page->GetComponentInChildren<Platform::GridLayoutGroup>(true);

    AddFunctionButtonsToList();
    AddInputFieldsToList();
    AddTextStringsToList();
    for (const auto& config : m_debugButtons)
    {
        CreateButton(config);
    }
    for (const auto& config : m_inputFields)
    {
        CreateInputFields(config);
    }
    for (const auto& config : m_debugText)
    {
        CreateTextStrings(config);
    }
    page->SetName(title);
    CleanUp();
}

void ZembraDebugPage::CleanUp()
{
    const Platform::Component* templates[] = {m_debugButton.Get(), m_textObject.Get(), m_inputField.Get()};
    for (const Platform::Component* widget : templates)
    {
        if (widget != nullptr)
        {
            widget->Object()->SetActive(false);
        }
    }
    // The widgets already exist, so these records are spent; DebugButtons() and DebugTexts()
    // return empty lists once Config is done.
    m_debugButtons.clear();
    m_debugText.clear();
}

// An override replaces these three lines unless it calls this method as well.
void ZembraDebugPage::AddTextStringsToList()
{
    m_debugText.push_back(Line(VERSION_LINE));
    m_debugText.push_back(Line("PlayerID: " + Grovik::PlayerHandler::GetPlayerID()));
    m_debugText.push_back(Line("Editor Version: " + Core::Utils::Application::GetApplicationVersion()));
}

// The record is applied to the copy, never to the template, so every later copy starts from the
// same unconfigured original.
ZembraDebugButton* ZembraDebugPage::CreateButton(const ZembraDebugMenu::DebugButtonConfig& config)
{
    ZembraDebugButton* button = CopyUnder(m_debugButton, m_grid);
    if (button != nullptr)
    {
        button->Config(config);
    }
    return button;
}

ZembraDebugText* ZembraDebugPage::CreateTextStrings(const ZembraDebugMenu::DebugTextConfig& config)
{
    ZembraDebugText* text = CopyUnder(m_textObject, m_grid);
    if (text != nullptr)
    {
        text->Config(config);
    }
    return text;
}

ZembraDebugInputField* ZembraDebugPage::CreateInputFields(const ZembraDebugMenu::DebugInputFieldConfig& config)
{
    ZembraDebugInputField* field = CopyUnder(m_inputField, m_grid);
    if (field != nullptr)
    {
        field->Config(config);
    }
    return field;
}

std::string ZembraDebugPage::FrameRateLine(float deltaTime)
{
    // No frame has been timed yet while the smoothed time is 0: no rate to divide out.
    const double fps = deltaTime > 0.0f ? 1.0 / static_cast<double>(deltaTime) : 0.0;
    // For example, 0.02 gives "20.0 ms (50 fps)".
    char line[64];
    std::snprintf(line, sizeof(line), "%.1f ms (%.0f fps)", static_cast<double>(deltaTime) * 1000.0, fps);
    return line;
}

void ZembraDebugPage::OnFrame()
{
    Platform::Text* text = m_fpsText.Get();
    if (text == nullptr)
    {
        return;
    }
    // Moves a tenth of the way towards the latest frame time, which steadies the display. It
    // starts from 0, so with constant 0.02 s frames it holds 0.002, then 0.0038, and the rate
    // shown begins near 500 fps before settling at 50.
    m_deltaTime += (Platform::Time::UnscaledDeltaTime() - m_deltaTime) * 0.1f;
    text->SetText(FrameRateLine(m_deltaTime));
}
