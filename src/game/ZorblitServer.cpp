#include "game/ZorblitServer.h"

#include "core/PopupBase.h"
#include "game/ZorblitServerObjects.h"
#include "platform/Log.h"
#include "ui/PopupForceUpgrade.h"

#include <string>
#include <type_traits>

namespace
{

// Shows the forced-upgrade popup from its packaged template, with no callback. While the popup
// type cannot be shown through the popup base, the refusal is logged instead.
template <class Popup>
void ShowForceUpgradePopup()
{
    if constexpr (std::is_base_of_v<PopupBase, Popup>)
    {
        if (PopupBase::ShowPopup<Popup>(Popup::PREFAB_NAME) == nullptr)
        {
            Platform::Log::Error(std::string("This app version must be updated; the popup ") + Popup::PREFAB_NAME +
                                 " could not be shown");
        }
    }
    else
    {
        Platform::Log::Error(std::string("This app version must be updated; the popup ") + Popup::PREFAB_NAME +
                             " is not available");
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
    ShowForceUpgradePopup<PopupForceUpgrade>();
}
