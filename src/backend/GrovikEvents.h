/*
 * Declares one process-wide set of events, each paired with a function that sends it. The events
 * are static inline members, so every source file that includes this header shares the same
 * subscriber lists and no instance is needed. The events are public because subscribers attach to
 * them directly; sending through the functions adds the log line where there is one.
 */
#pragma once

#include "core/events/HubEvent.h"

#include <map>
#include <memory>
#include <string>

namespace GrovikObjects
{
class Player;
}

namespace Grovik
{
class ServerObjectBase;
}

namespace Grovik::Utils
{

// The backend client's event hub. Handlers run synchronously, in subscription order, on the
// sender's thread; a send without subscribers does nothing.
class GrovikEvents
{
public:
    using BasicEvent = Core::Events::HubEvent<>;
    using PlayerEvent = Core::Events::HubEvent<std::shared_ptr<GrovikObjects::Player>>;
    using NetworkStatusChangedDelegate = Core::Events::HubEvent<bool>;
    using ExtraData = std::map<std::string, std::shared_ptr<Grovik::ServerObjectBase>>;
    using ReceivedExtraDataEvent = Core::Events::HubEvent<const ExtraData&>;

    static inline NetworkStatusChangedDelegate NetworkStatusChanged;
    // Handlers get a reference to the sender's map, so one that needs the entries after it returns
    // must copy them.
    static inline ReceivedExtraDataEvent ReceivedExtraData;
    // Handlers get a shared pointer, so they may keep the player alive beyond the call.
    static inline PlayerEvent NewPlayer;
    static inline PlayerEvent PlayerSwappedAccount;
    static inline BasicEvent GameSettingsUpdated;
    static inline BasicEvent InventoryItemsFetched;
    static inline BasicEvent BankFetched;
    static inline BasicEvent ServerRecievedCountryCode;
    static inline BasicEvent GrovikHasBeenInitialized;

    // True: the network went away; false: it came back.
    static void SendNetworkStatusChangedEvent(bool networkLoss);
    static void SendExtraDataEvent(const ExtraData& extraData);
    static void SendNewPlayerEvent(const std::shared_ptr<GrovikObjects::Player>& player);
    static void SendPlayerSwappedAccountEvent(const std::shared_ptr<GrovikObjects::Player>& player);
    static void SendGameSettingsUpdatedEvent();
    static void SendInventoryItemsFetchedEvent();
    static void SendBankFetchedEvent();
    static void SendServerRecievedCountryCodeEvent();
    static void SendGrovikInitializedEvent();
};

} // namespace Grovik::Utils
