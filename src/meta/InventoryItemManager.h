#pragma once

#include "core/MonoSingleton.h"

// The item catalogue and the player's inventory: which items the player owns.
// Its one-time set-up requests the catalogue and the inventory; the backend's endpoint wrappers
// are not connected yet, so the catalogue stays empty.
class InventoryItemManager : public Core::MonoSingleton<InventoryItemManager>
{
protected:
    void Init() override {}
};
