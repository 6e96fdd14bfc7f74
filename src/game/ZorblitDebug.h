#pragma once

#include "ui/ZembraDebugMenu.h"

// The game's debug menu: the framework's menu and pages, and the game's "Zorblit" page after
// them.
class ZorblitDebug : public ZembraDebugMenu
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Debug/ZorblitDebug";

    // Registers the game's menu template at PREFAB_NAME, and the page template it copies.
    static void RegisterTemplates();

    void AddProjectPages() override;
};
