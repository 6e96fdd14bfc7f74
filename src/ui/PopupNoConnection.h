#pragma once

#include "core/PopupBase.h"

#include <string>

namespace Core::Localisation
{
class UITextLookup;
}

// Tells the player that the internet connection, or an ad, is missing. Its close button plays
// "MENU_SELECT", answers POP_UP_CLOSED to the callback and closes it; the back key closes it
// through the base close (its own sound, no callback).
class PopupNoConnection : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/PopUps/PopUpNoConnection";
    static constexpr int POP_UP_CLOSED = 0;
    static constexpr const char* MENU_SELECT_SFX = "MENU_SELECT";
    static constexpr const char* NO_AD_TO_SHOW_KEY = "PopupNoConnection.NoAdToShow";

    // Registers the packaged template at PREFAB_NAME (again: registering twice replaces it).
    static void RegisterTemplate();
    // Shows the popup without a callback; null when it cannot be shown (logged).
    static PopupNoConnection* Show(const std::string& textOverrideKey = {});

    // A non-empty key replaces the body text; an empty one keeps the template's.
    void Init(const std::string& textOverrideKey);
    void OnClosePressed();

    void SetBodyTextLookup(Core::Localisation::UITextLookup* lookup);
    Core::Localisation::UITextLookup* GetBodyTextLookup() const;

private:
    Platform::Ref<Core::Localisation::UITextLookup> m_bodyTextUILookup;
};
