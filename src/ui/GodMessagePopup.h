#pragma once

#include "core/PopupBase.h"

#include <string>

namespace Platform
{
class Text;
}

// A popup with a title, a body text and an OK button that closes it.
class GodMessagePopup : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Popups/GodMessagePopup";

    // Registers the packaged template at PREFAB_NAME (again: registering twice replaces it).
    static void RegisterTemplate();

    void Init(const std::string& title, const std::string& body);

    void SetTexts(Platform::Text* title, Platform::Text* body);
    Platform::Text* GetTitle() const;
    Platform::Text* GetBody() const;

private:
    Platform::Ref<Platform::Text> m_title;
    Platform::Ref<Platform::Text> m_body;
};
