#pragma once

#include "core/events/HubEvent.h"

class InventoryItemAccessor;

// The static event hub of the UI.
class UIEvents
{
public:
    UIEvents() = delete;

    using GameEvent = Core::Events::HubEvent<>::Handler;
    using ItemEquipEvent = Core::Events::HubEvent<const InventoryItemAccessor&>::Handler;

    // An item (or the equipped ball after a change) has become the equipped one of its category.
    static inline Core::Events::HubEvent<const InventoryItemAccessor&> ItemEquipped;
    // A popup is about to open.
    static inline Core::Events::HubEvent<> PopUpOpening;

    static void SendItemEquipped(const InventoryItemAccessor& itemInfo) { ItemEquipped.Send(itemInfo); }
    static void SendPopUpOpening() { PopUpOpening.Send(); }
};
