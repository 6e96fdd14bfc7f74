#pragma once

#include "core/PopupBase.h"

// Shown when the app comes back to the foreground in the middle of a level: the game stands
// still and is silent until the player closes it. One at a time: IsShowing from its creation
// until it closes (or is destroyed). When it starts it notes the time scale and the listener
// volume and sets both to 0; closing, by its button or the back key, or its destruction without
// closing, puts back what it noted.
class PopupPausedAfterSoftReset : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/PopUps/PopupPausedAfterSoftReset";
    static constexpr int POP_UP_CLOSED = 0;
    static constexpr const char* MENU_SELECT_SFX = "MENU_SELECT";

    // Registers the packaged template at PREFAB_NAME (again: registering twice replaces it).
    static void RegisterTemplate();

    // Unless an ad is on screen or this popup is already showing, shows the popup.
    static void TryToShow();
    static bool IsShowing() { return s_showing; }

    void OnClosePressed();
    void OnBackPressed() override;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    // Puts back the time scale and the volume noted at the start, once.
    void Resume();

    bool m_paused = false;
    float m_timeScale = 1.0f;
    float m_listenerVolume = 1.0f;

    static inline bool s_showing = false;
};
