#pragma once

#include "core/events/HubEvent.h"

#include "platform/Component.h"
#include "platform/ui/InputField.h"
#include "platform/ui/TextAnchor.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Platform
{
class Canvas;
class Image;
class SceneObject;
class Text;
} // namespace Platform

class ZembraDebugPage;
class DebugMenuDebugPage;

// The on-screen developer menu: a small round toggle that shows and hides a panel of pages, one
// page at a time, with previous and next buttons. Each page is a copy of the page template under
// the page holder, its class added as a component, built from small configuration records
// (ZembraDebugPage).
//
// The menu destroys its own object when it starts, unless the keep-alive switch is on (only a
// developer build turns it on, from --debug-menu); kept, it builds its pages at start
// (AddCorePages, then AddProjectPages) and shows the first. AddCorePages and AddProjectPages may
// also be called on a menu that has not started. The toggle is white until the game settings
// arrive; then red for the AB group "a" (any case) and green for any other, labelled with the
// group as it stands; fully transparent without a label while the "Debug Menu" page hides it.
class ZembraDebugMenu : public Platform::Component
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Debug/DebugMenu";
    static constexpr const char* PAGE_PREFAB_NAME = "Prefabs/Debug/DebugPage";

    struct DebugButtonConfig
    {
        DebugButtonConfig(std::string buttonDesc, std::function<void()> callBack, glm::vec4 buttonColour,
                          glm::vec4 textColour);
        std::string m_buttonDesc;
        std::function<void()> m_callBack;
        glm::vec4 m_buttonColour;
        glm::vec4 m_textColour;
    };
    struct DebugTextConfig
    {
        DebugTextConfig(std::string textString, glm::vec4 colour, int32_t fontSize, Platform::TextAnchor alignment);
        std::string m_textString;
        glm::vec4 m_colour;
        int32_t m_fontSize;
        Platform::TextAnchor m_alignment;
    };
    struct DebugInputFieldConfig
    {
        DebugInputFieldConfig(std::string defaultText, Platform::InputField::ContentType contentType,
                              std::function<void(const std::string&)> onEndEdit);
        std::string m_defaultText;
        Platform::InputField::ContentType m_contentType;
        std::function<void(const std::string&)> m_onEndEdit;
    };

    // One page the menu offers: its title and what adds the page's class to a fresh page object.
    struct PageRow
    {
        const char* title;
        ZembraDebugPage* (*build)(Platform::SceneObject& page);
    };
    // The framework's pages in the order AddCorePages adds them.
    static const std::vector<PageRow>& CorePages();
    template <class T>
    static ZembraDebugPage* BuildPage(Platform::SceneObject& page);

    // The designer-set parts.
    struct Parts
    {
        Platform::Canvas* canvas = nullptr;
        Platform::SceneObject* pageHolder = nullptr;
        std::string debugPage = PAGE_PREFAB_NAME;
        Platform::SceneObject* panel = nullptr;
        Platform::Image* panelToggle = nullptr;
        Platform::Text* panelText = nullptr;
    };

    // Registers the page template at PAGE_PREFAB_NAME and the menu template at PREFAB_NAME
    // (registering again replaces them).
    static void RegisterTemplates();
    // Builds the menu's canvas, toggle and panel on root around the menu component on it.
    static void BuildMenu(Platform::SceneObject& root, ZembraDebugMenu& menu);

    // Whether a menu survives its start; off unless a developer build asks for the menu.
    static void SetKeepAlive(bool keep);
    static bool KeepAlive();

    void SetParts(const Parts& parts);

    void AddCorePages();
    virtual void AddProjectPages() {}

    void PrevPagePressed();
    void NextPagePressed();
    void SetActivePage();
    void ShowHideDebug();
    void HideAllDebug();
    void SetToggleColour();
    virtual void HandleGameSettingsUpdated();

    const std::vector<Platform::Ref<ZembraDebugPage>>& Pages() const { return m_pages; }
    int32_t CurrentPage() const { return m_currentPage; }
    ZembraDebugPage* GetPage(size_t index) const;
    DebugMenuDebugPage* GetDebugMenuDebugPage() const;
    Platform::SceneObject* Panel() const { return m_panel; }
    Platform::Image* PanelToggle() const { return m_panelToggle.Get(); }
    Platform::Text* PanelText() const { return m_panelText.Get(); }
    Platform::Canvas* GetCanvas() const { return m_canvas.Get(); }
    bool HasReceivedGameSettings() const { return m_hasReceivedGameSettings; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

protected:
    // A copy of the page template under the page holder, the page class added by build, set up
    // under title and appended to the pages; null (logged) without a template.
    ZembraDebugPage* AddPage(const std::string& title, ZembraDebugPage* (*build)(Platform::SceneObject& page));

private:
    Platform::Ref<Platform::Canvas> m_canvas;
    Platform::SceneObject* m_pageHolder = nullptr;
    std::string m_debugPage = PAGE_PREFAB_NAME;
    Platform::SceneObject* m_panel = nullptr;
    Platform::Ref<Platform::Image> m_panelToggle;
    Platform::Ref<Platform::Text> m_panelText;
    std::vector<Platform::Ref<ZembraDebugPage>> m_pages;
    int32_t m_currentPage = 0;
    Platform::Ref<DebugMenuDebugPage> m_debugMenuDebugPage;
    bool m_hasReceivedGameSettings = false;
    Core::Events::SubscriptionId m_settingsSubscription = Core::Events::NO_SUBSCRIPTION;
};

#include "platform/SceneObject.h"

template <class T>
ZembraDebugPage* ZembraDebugMenu::BuildPage(Platform::SceneObject& page)
{
    return page.AddComponent<T>();
}
