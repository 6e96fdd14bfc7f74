#include "game/ZorblitServer.h"

#include "core/PopupBase.h"
#include "game/ZorblitServerObjects.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "ui/PopupForceUpgrade.h"

#include <string>

namespace
{

// Shows the forced-upgrade popup from its packaged template, with no callback. The template is
// registered here when the app's start-up has not done so.
void ShowForceUpgradePopup()
{
    Platform::Log::Warning(std::string("This app version must be updated; showing ") + PopupForceUpgrade::PREFAB_NAME);
    if (!Platform::Templates::Exists(PopupForceUpgrade::PREFAB_NAME))
    {
        PopupForceUpgrade::RegisterTemplate();
    }
    if (PopupBase::ShowPopup<PopupForceUpgrade>(PopupForceUpgrade::PREFAB_NAME) == nullptr)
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
