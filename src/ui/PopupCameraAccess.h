#pragma once

#include "core/PopupBase.h"

// Tells the player that the camera may not be used. Its close button and the back key play
// "MENU_SELECT", answer POP_UP_CLOSED to the callback and close it.
class PopupCameraAccess : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/PopUps/PopupCameraAccess";
    static constexpr const char* MENU_SELECT_SFX = "MENU_SELECT";
    static constexpr int POP_UP_CLOSED = 0;

    // Registers the packaged template at PREFAB_NAME (again: registering twice replaces it).
    static void RegisterTemplate();
    // Shows the popup without a callback.
    static void TryToShow();

    void OnClosePressed();
    void OnBackPressed() override;
};
