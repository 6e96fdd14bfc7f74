#pragma once

#include "core/events/HubEvent.h"

#include <cstdint>

class Ring;

// The gameplay hub: everything that happens in a run, between the game core and the screens.
// Handlers run synchronously, in subscription order, on the sender's thread; a send without
// subscribers does nothing.
class GameEvents
{
public:
    GameEvents() = delete;

    using BasicDelegate = Core::Events::HubEvent<>::Handler;
    using BoolDelegate = Core::Events::HubEvent<bool>::Handler;
    using IntDelegate = Core::Events::HubEvent<int32_t>::Handler;
    // The ring whose segment shattered, and whether it earns points.
    using RingSmashedDelegate = Core::Events::HubEvent<Ring*, bool>::Handler;

    static inline Core::Events::HubEvent<> SmashStarted;
    static inline Core::Events::HubEvent<> SmashEnded;
    static inline Core::Events::HubEvent<Ring*, bool> RingSmashed;
    static inline Core::Events::HubEvent<> GameStarted;
    static inline Core::Events::HubEvent<> GameOverScoreUpdated;
    static inline Core::Events::HubEvent<> StartPressed;
    static inline Core::Events::HubEvent<> GameOver;
    static inline Core::Events::HubEvent<> PlayerSmashed;
    // Whether the run that ended did so in death.
    static inline Core::Events::HubEvent<bool> Restart;
    static inline Core::Events::HubEvent<> ContinueOneLastChance;
    static inline Core::Events::HubEvent<> LevelComplete;
    // The points just added.
    static inline Core::Events::HubEvent<int32_t> AddToScore;
    static inline Core::Events::HubEvent<> ShieldActivated;
    static inline Core::Events::HubEvent<> FTUEComplete;
    static inline Core::Events::HubEvent<> CustomiseScreenOpened;
    static inline Core::Events::HubEvent<> CustomiseScreenClosed;
    static inline Core::Events::HubEvent<> ShieldUsed;

    static void SendSmashStartedEvent() { SmashStarted.Send(); }
    static void SendSmashEndedEvent() { SmashEnded.Send(); }
    static void SendRingSmashedEvent(Ring* ring, bool awardPoints) { RingSmashed.Send(ring, awardPoints); }
    static void SendGameStartedEvent() { GameStarted.Send(); }
    static void SendGameOverScoreUpdated() { GameOverScoreUpdated.Send(); }
    static void SendStartPressed() { StartPressed.Send(); }
    static void SendGameOverEvent() { GameOver.Send(); }
    static void SendPlayerSmashedEvent() { PlayerSmashed.Send(); }
    static void SendRestartEvent(bool playerDied) { Restart.Send(playerDied); }
    static void SendContinueOneLastChanceEvent() { ContinueOneLastChance.Send(); }
    static void SendLevelCompleteEvent() { LevelComplete.Send(); }
    static void SendAddToScoreEvent(int32_t amount) { AddToScore.Send(amount); }
    static void SendActivateShieldEvent() { ShieldActivated.Send(); }
    static void SendFTUECompleteEvent() { FTUEComplete.Send(); }
    static void SendCustomiseScreenOpened() { CustomiseScreenOpened.Send(); }
    static void SendCustomiseScreenClosed() { CustomiseScreenClosed.Send(); }
    static void SendShieldUsed() { ShieldUsed.Send(); }
};
