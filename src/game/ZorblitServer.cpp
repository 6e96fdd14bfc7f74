#include "game/ZorblitServer.h"

#include "core/PopupBase.h"
#include "game/ZorblitServerObjects.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "ui/PopupForceUpgrade.h"

#include <string>

namespace
{

// Shows the forced-upgrade popup from its packaged template, with no callback, once: it stays
// up for the rest of the run.
void ShowForceUpgradePopup()
{
    Platform::Log::Warning(std::string("This app version must be updated; showing ") + PopupForceUpgrade::PREFAB_NAME);
    if (PopupForceUpgrade::IsShowing())
    {
        return;
    }
    if (PopupForceUpgrade::ShowOnce() == nullptr)
    {
        Platform::Log::Error(std::string("The popup ") + PopupForceUpgrade::PREFAB_NAME + " could not be shown");
    }
}

} // namespace

bool ZorblitServer::IsProjectVersion()
{
    return true;
}

void ZorblitServer::RegisterServerObjects()
{
    Server::RegisterServerObjects();
    ZorblitServerObjects::RegisterFrameworkContentTypes();
    ZorblitServerObjects::RegisterGameTypes();
}

void ZorblitServer::NewAuthPlayer()
{
    Server::NewAuthPlayer();
    GetAuthDetails().authGameId = GAME_ID;
}

void ZorblitServer::ProcessUpdateAvailable()
{
    Server::ProcessUpdateAvailable();
    ShowForceUpgradePopup();
}
