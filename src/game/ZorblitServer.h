#pragma once

#include "backend/Server.h"

// The game's backend client: its document types, its game id "zorblit" and the forced
// upgrade when the backend refuses this app version.
class ZorblitServer : public Grovik::Server
{
public:
    static constexpr const char* GAME_ID = "zorblit";

    // The backend client singleton typed as the game's client. The start-up touches it first,
    // so the one client of the run is this class.
    static ZorblitServer* Instance() { return GetTypedInstance<ZorblitServer>(); }

    // A new install identity carrying the game's id.
    void NewAuthPlayer() override;

protected:
    bool IsProjectVersion() override;
    void RegisterServerObjects() override;
    // The queue stays paused for the rest of the run and the forced-upgrade popup shows.
    void ProcessUpdateAvailable() override;
};
