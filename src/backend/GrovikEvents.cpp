/*
 * Passes backend happenings on to subscribers: each function hands its argument to the matching
 * static event, whose handlers have run by the time the call returns. All but the game settings
 * one first log a line, and only when a live subscriber exists, so the log shows events that
 * somebody could receive. That line is logged before the handlers run, so it precedes whatever
 * they log themselves.
 */
#include "backend/GrovikEvents.h"

#include "core/debugging/Debugger.h"

namespace Grovik::Utils
{

namespace
{

template <class Event>
void LogIfHeard(const Event& event, const char* line)
{
    // Listeners whose owner was destroyed hear nothing, so they do not count.
    if (event.HasLiveSubscribers())
    {
        Core::Debugging::Debugger::Log(line, Core::Debugging::Debugger::MESSAGE, Core::Debugging::SharedSystems::GROVIK);
    }
}

} // namespace

void GrovikEvents::SendNetworkStatusChangedEvent(bool networkLoss)
{
    LogIfHeard(NetworkStatusChanged, "Event NetworkStatusChanged sent");
    NetworkStatusChanged.Send(networkLoss);
}

void GrovikEvents::SendExtraDataEvent(const ExtraData& extraData)
{
    LogIfHeard(ReceivedExtraData, "Event Received Extra Data sent");
    ReceivedExtraData.Send(extraData);
}

void GrovikEvents::SendNewPlayerEvent(const std::shared_ptr<GrovikObjects::Player>& player)
{
    LogIfHeard(NewPlayer, "New player created");
    NewPlayer.Send(player);
}

void GrovikEvents::SendPlayerSwappedAccountEvent(const std::shared_ptr<GrovikObjects::Player>& player)
{
    LogIfHeard(PlayerSwappedAccount, "Player Swapped Account");
    PlayerSwappedAccount.Send(player);
}

void GrovikEvents::SendGameSettingsUpdatedEvent()
{
    // Unlike the other senders this one logs nothing, so the absence of a line does not show that
    // no settings update was sent.
    GameSettingsUpdated.Send();
}

void GrovikEvents::SendInventoryItemsFetchedEvent()
{
    LogIfHeard(InventoryItemsFetched, "Event InventoryItemsFetched sent");
    InventoryItemsFetched.Send();
}

void GrovikEvents::SendBankFetchedEvent()
{
    LogIfHeard(BankFetched, "Event BankFetched sent");
    BankFetched.Send();
}

void GrovikEvents::SendServerRecievedCountryCodeEvent()
{
    LogIfHeard(ServerRecievedCountryCode, "Event ServerRecievedCountryCode sent");
    ServerRecievedCountryCode.Send();
}

void GrovikEvents::SendGrovikInitializedEvent()
{
    LogIfHeard(GrovikHasBeenInitialized, "GrovikInitialized");
    GrovikHasBeenInitialized.Send();
}

} // namespace Grovik::Utils
