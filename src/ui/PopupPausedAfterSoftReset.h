#pragma once

#include "core/BaseBehaviour.h"

// Shown when the app comes back to the foreground in the middle of a level.
class PopupPausedAfterSoftReset : public Core::BaseBehaviour
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/PopUps/PopupPausedAfterSoftReset";
    static constexpr int POP_UP_CLOSED = 0;
    static constexpr const char* MENU_SELECT_SFX = "MENU_SELECT";

    // Unless an ad is playing or this popup is already showing, shows the popup.
    static void TryToShow();
    static bool IsShowing() { return s_showing; }

private:
    static inline bool s_showing = false;
};
