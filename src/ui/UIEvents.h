#pragma once

#include "core/events/HubEvent.h"

#include <string>

class InventoryItemAccessor;

// The static event hub of the UI: what screens, popups and widgets tell each other and the game.
// Every event follows the hub rules (HubEvent): handlers run synchronously in subscription
// order, a handler subscribed twice runs twice and one unsubscribe removes one of them, a
// handler that unsubscribes itself during a send still receives that send, and a component's
// subscription is skipped once the component is destroyed, also by an earlier handler of the
// same send. Sending without subscribers does nothing.
class UIEvents
{
public:
    UIEvents() = delete;

    using GameEvent = Core::Events::HubEvent<>::Handler;
    using ItemEquipEvent = Core::Events::HubEvent<const InventoryItemAccessor&>::Handler;
    // The item category.
    using XPRewardEquipEvent = Core::Events::HubEvent<const std::string&>::Handler;

    // An item (or the equipped ball after a change) has become the equipped one of its category.
    static inline Core::Events::HubEvent<const InventoryItemAccessor&> ItemEquipped;
    // An item stopped being equipped (nothing raises it).
    static inline Core::Events::HubEvent<const InventoryItemAccessor&> ItemUnEquipped;
    // The XP reward screen closed, equipped its item (of that category) or opened.
    static inline Core::Events::HubEvent<> XPRewardClosed;
    static inline Core::Events::HubEvent<const std::string&> XPRewardEquip;
    static inline Core::Events::HubEvent<> XPRewardOpened;
    // A consent popup is shown; closed.
    static inline Core::Events::HubEvent<> GDPRPopupDisplayed;
    static inline Core::Events::HubEvent<> GDPRPopupClosed;
    // A mission widget was created.
    static inline Core::Events::HubEvent<> MissionWidgetCreated;
    // A popup is about to open.
    static inline Core::Events::HubEvent<> PopUpOpening;

    static void SendItemEquipped(const InventoryItemAccessor& itemInfo) { ItemEquipped.Send(itemInfo); }
    static void SendItemUnEquipped(const InventoryItemAccessor& itemInfo) { ItemUnEquipped.Send(itemInfo); }
    static void SendXPRewardClosed() { XPRewardClosed.Send(); }
    static void SendXPRewardEquip(const std::string& category) { XPRewardEquip.Send(category); }
    static void SendXPRewardOpened() { XPRewardOpened.Send(); }
    static void SendGDPRPopupDisplayed() { GDPRPopupDisplayed.Send(); }
    static void SendGDPRPopupClosed() { GDPRPopupClosed.Send(); }
    static void SendMissionWidgetCreatedEvent() { MissionWidgetCreated.Send(); }
    static void SendPopUpOpening() { PopUpOpening.Send(); }
};
