#pragma once

#include "core/PopupBase.h"

// Shown when the backend answers that this app version must be updated. It cannot be closed
// (neither by the back key nor otherwise); its button opens the app's store page.
class PopupForceUpgrade : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Popups/ForceUpgradePopup";
    static constexpr const char* FORCED_UPGRADE_EVENT = "forced_upgrade_popup";

    // Registers the packaged template at PREFAB_NAME (again: registering twice replaces it).
    static void RegisterTemplate();
    // Shows the popup without a callback unless one is already up (it stays until the app
    // ends, so every later "update required" answer of the run finds it there); answers the
    // popup shown, or null.
    static PopupForceUpgrade* ShowOnce();
    static bool IsShowing() { return s_live > 0; }

    // Opens the app's store page (the build configuration's store link).
    void OnUpgradePressed();
    // Does nothing: this popup stays until the app ends.
    void Close() override {}

    // Reports the popup to analytics with the running app version.
    void OnCreate() override;
    void OnDestroy() override;

private:
    static inline int s_live = 0;
};
