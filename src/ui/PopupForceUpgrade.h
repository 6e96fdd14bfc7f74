#pragma once

#include "core/BaseBehaviour.h"

// Shown when the backend answers that this app version must be updated. It cannot be closed;
// its button opens the app's store page.
class PopupForceUpgrade : public Core::BaseBehaviour
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Popups/ForceUpgradePopup";

    // Opens the app's store page.
    void OnUpgradePressed();
    // Does nothing: this popup stays until the app ends.
    void Close() {}
};
