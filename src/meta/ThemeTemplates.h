#pragma once

#include "meta/InventoryItemThemeManager.h"

// The packaged template of the item-theme manager (InventoryItemThemeManager::PREFAB_NAME),
// whose descriptors are the packaged ball skins (BallSkinTable), one BallThemeAccessor each in
// table order.
class ThemeTemplates
{
public:
    ThemeTemplates() = delete;

    static InventoryItemThemeManager::AccessorList PackagedDescriptors();
};

// Registers the theme manager's template (again: registering twice replaces it).
void RegisterThemeTemplates();
