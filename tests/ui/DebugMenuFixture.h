#pragma once

// The game's debug menu over the XP fixture's app start (catalogue, descriptors, ads, settings):
// the menu made from its template, kept alive or not, and the widgets its pages show.
#include "meta/XPFixture.h"
#include "support/TapCanvas.h"

#include "game/LevelManager.h"
#include "game/ZorblitDebug.h"
#include "game/ZorblitDebugPage.h"
#include "ui/DebugMenuDebugPage.h"
#include "ui/ZembraDebugButton.h"
#include "ui/ZembraDebugInputField.h"
#include "ui/ZembraDebugMenu.h"
#include "ui/ZembraDebugPage.h"
#include "ui/ZembraDebugText.h"

#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

class DebugMenuFixture : public XPFixture
{
protected:
    void SetUp() override
    {
        XPFixture::SetUp();
        DebugMenuDebugPage::ResetForTesting();
        ZorblitDebugPage::ResetForTesting();
        ZorblitDebug::RegisterTemplates();
    }
    void TearDown() override
    {
        ZembraDebugMenu::SetKeepAlive(false);
        DebugMenuDebugPage::ResetForTesting();
        ZorblitDebugPage::ResetForTesting();
        for (const char* path : {ZorblitDebug::PREFAB_NAME, ZembraDebugMenu::PREFAB_NAME, ZembraDebugMenu::PAGE_PREFAB_NAME})
        {
            Platform::Templates::Unregister(path);
        }
        XPFixture::TearDown();
    }

    // The game's menu from its template; with keep, it survives its start.
    static ZorblitDebug* MakeMenu(bool keep)
    {
        ZembraDebugMenu::SetKeepAlive(keep);
        Platform::SceneObject* object = Platform::Templates::Instantiate(ZorblitDebug::PREFAB_NAME);
        return object != nullptr ? object->GetComponent<ZorblitDebug>() : nullptr;
    }

    // What a page's grid shows, in order: "button <label>", "field <hint>", "text <line>".
    static std::vector<std::string> Shown(const ZembraDebugPage& page)
    {
        std::vector<std::string> shown;
        if (page.GetGrid() == nullptr)
        {
            return shown;
        }
        for (Platform::SceneObject* child : page.GetGrid()->Object()->Children())
        {
            if (!child->ActiveSelf())
            {
                continue;
            }
            if (auto* button = child->GetComponent<ZembraDebugButton>())
            {
                shown.push_back("button " + button->GetLabel()->GetText());
            }
            else if (auto* field = child->GetComponent<ZembraDebugInputField>())
            {
                shown.push_back("field " + static_cast<Platform::Text*>(field->GetInputField()->Placeholder())->GetText());
            }
            else if (auto* text = child->GetComponent<ZembraDebugText>())
            {
                shown.push_back("text " + text->GetText()->GetText());
            }
        }
        return shown;
    }

    // The shown widget of that type whose text is text, or null.
    template <class T>
    static T* Widget(const ZembraDebugPage& page, const std::string& text)
    {
        for (Platform::SceneObject* child : page.GetGrid()->Object()->Children())
        {
            T* widget = child->GetComponent<T>();
            if (widget == nullptr || !child->ActiveSelf())
            {
                continue;
            }
            if constexpr (std::is_same_v<T, ZembraDebugButton>)
            {
                if (widget->GetLabel()->GetText() == text)
                {
                    return widget;
                }
            }
            else if constexpr (std::is_same_v<T, ZembraDebugText>)
            {
                if (widget->GetText()->GetText() == text)
                {
                    return widget;
                }
            }
            else
            {
                return widget;
            }
        }
        return nullptr;
    }

    // The core page at that place on a kept menu, shown on the open panel.
    ZembraDebugPage* CorePage(size_t index)
    {
        ZorblitDebug* menu = MakeMenu(true);
        Frames(1);
        menu->ShowHideDebug();
        for (size_t i = 0; i < index; ++i)
        {
            menu->NextPagePressed();
        }
        return menu->GetPage(index);
    }
    // Runs the click of the page's button with that label.
    static void Press(const ZembraDebugPage& page, const std::string& label)
    {
        ZembraDebugButton* button = Widget<ZembraDebugButton>(page, label);
        ASSERT_NE(button, nullptr) << label;
        button->GetButton()->Press();
    }

    static Platform::RectTransform* RectOf(const Platform::Component* component)
    {
        return component != nullptr ? component->Object()->GetComponent<Platform::RectTransform>() : nullptr;
    }

    // A tap on the menu's button of that name (the toggle, "PrevButton", "NextButton").
    void TapNamed(ZembraDebugMenu& menu, const std::string& name)
    {
        Platform::SceneObject* found = TestSupport::TapCanvas::Find(*menu.Object(), name);
        ASSERT_NE(found, nullptr) << name;
        Tap(found->GetComponent<Platform::RectTransform>());
    }
};
