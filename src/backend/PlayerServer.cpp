/*
 * Sends the player account's requests and hands their outcome to the delegate. A creation reply
 * must yield an object id, which is saved before analytics and the delegate hear of the player;
 * fetch and update replies go to SetPlayer and then refresh the consent record. Failures of these
 * requests reach the delegate as a bare Error(), with the reason dropped. The acquisition update
 * stands apart, since its outcome is ignored. The delegate may be null, so it is checked before
 * use.
 */
#include "backend/PlayerServer.h"

#include "ads/Handler.h"
#include "backend/PlayerHandler.h"
#include "backend/RequestBaseBehaviour.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "backend/objects/Player.h"
#include "backend/requests/GrovikRequests.h"
#include "services/GDPRConsentRecord.h"
#include "services/GDPRManager.h"
#include "core/DeviceSettingsManager.h"
#include "core/debugging/Debugger.h"
#include "core/native/DeviceSettings.h"

#include <utility>

namespace Grovik
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;
using GrovikObjects::Player;

namespace
{

void LogMessage(const std::string& text)
{
    Debugger::Log(text, Debugger::MESSAGE, SharedSystems::GROVIK);
}

std::string DeviceLanguageCode()
{
    Core::DeviceSettingsManager* manager = Core::DeviceSettingsManager::Instance();
    if (manager != nullptr && manager->Settings() != nullptr)
    {
        return manager->Settings()->GetLanguageCode();
    }
    Core::DeviceSettings fallback;
    return fallback.GetLanguageCode();
}

// Null when there is no handler. PlayerHandler::SetPlayer ignores a null player, so the record it
// already holds stays in place.
std::shared_ptr<Player> FirstPlayer(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    return handler ? handler->GetHitFromIndex<Player>(0) : nullptr;
}

} // namespace

// The delegate is also offered to the base as a RequestBaseBehaviour; the cast gives null when the
// delegate is not one, or is null itself.
PlayerServer::PlayerServer(IDelegateCreate* delegateCreate)
    : BaseServer(dynamic_cast<RequestBaseBehaviour*>(delegateCreate)), m_delegateCreate(delegateCreate)
{
}

void PlayerServer::CreatePlayer(const std::optional<JsonTable>& abGroup)
{
    LogMessage("created player");
    GrovikRequests::Users::CreateUser(
        DeviceLanguageCode(),
        Guard(ErrorCallback([this](const JsonTable& error) { NewPlayerError(error); })),
        Guard(ResponseCallback(
            [this](const std::shared_ptr<ResponseObjectHandler>& handler) { NewPlayerSuccess(handler); })),
        nullptr, abGroup);
}

void PlayerServer::NewPlayerSuccess(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    LogMessage("created new blank player");
    Server* server = Server::Instance();
    // Stays empty for a null handler, so passing the check below also proves handler non-null for
    // the dereference in SaveAuth.
    const ServerString playerId = handler ? handler->GetObjectId() : std::nullopt;
    if (server == nullptr || !playerId || playerId->empty())
    {
        // Nothing to authenticate with: the installation stays without a player.
        Debugger::Log("The player creation reply names no player", Debugger::ERROR, SharedSystems::GROVIK);
        if (m_delegateCreate != nullptr)
        {
            m_delegateCreate->Error();
        }
        return;
    }
    // Saving comes first because PlayerCreated leads to PlayerHandler::SetPlayer, which can ask
    // for the country code and get it at once; HandleRecievedCountryCode drops that code while
    // GetPlayerID is still empty. A Request built without a player id would also be limited to the
    // cache.
    server->GetAuthDetails().SaveAuth(*handler);
    Core::Analytics::Handler::Initialize(server->GetAuthDetails().authPlayerId);
    if (m_delegateCreate != nullptr)
    {
        m_delegateCreate->PlayerCreated(FirstPlayer(handler));
    }
}

void PlayerServer::NewPlayerError(const JsonTable& error)
{
    (void)error;
    if (m_delegateCreate != nullptr)
    {
        m_delegateCreate->Error();
    }
}

void PlayerServer::GetPlayer()
{
    LogMessage("get player");
    // The id is read at call time. PlayerHandler::OnStart comes here only when one is stored;
    // otherwise the list would hold a single empty string.
    GrovikRequests::Users::UsersOptions options({PlayerHandler::GetPlayerID()});
    GrovikRequests::Users::GetUsers(
        options, Guard(ErrorCallback([this](const JsonTable& error) { GetPlayerError(error); })),
        Guard(ResponseCallback(
            [this](const std::shared_ptr<ResponseObjectHandler>& handler) { GetPlayerSuccess(handler); })),
        nullptr);
}

// The delegate gets the record before consent is set, and consent is set even when the delegate is
// null or the reply holds no player.
void PlayerServer::GetPlayerSuccess(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    LogMessage("get player success");
    if (m_delegateCreate != nullptr)
    {
        m_delegateCreate->SetPlayer(FirstPlayer(handler));
    }
    // The consent record travels with the player (none when the reply has no such helper).
    if (Core::GDPR::GDPRManager* consent = Core::GDPR::GDPRManager::Instance())
    {
        consent->SetConsentRecord(handler != nullptr ? handler->GetHelperObject<Core::GDPR::GDPRConsentRecord>() : nullptr);
    }
}

void PlayerServer::GetPlayerError(const JsonTable& error)
{
    (void)error;
    if (m_delegateCreate != nullptr)
    {
        m_delegateCreate->Error();
    }
}

// Common path of the four single-value updates. The values share one type and are matched by
// position, so a swapped pair would still compile: UpdatePlayer("DE") fills only countryCode,
// while token, advertising id and vendor id arrive empty.
void PlayerServer::SendUpdate(const char* logLine, const std::string& countryCode, const std::string& notificationToken,
                              const std::string& advertisingID, const std::string& vendorID)
{
    LogMessage(logLine);
    const GrovikRequests::Users::UpdateOptions options(countryCode, {}, {}, {}, {}, notificationToken, advertisingID,
                                                       vendorID);
    GrovikRequests::Users::UpdateUser(
        options, Guard(ErrorCallback([this](const JsonTable& error) { UpdatePlayerError(error); })),
        Guard(ResponseCallback(
            [this](const std::shared_ptr<ResponseObjectHandler>& handler) { UpdatePlayerSuccess(handler); })),
        nullptr);
}

void PlayerServer::UpdatePlayer(const std::string& countryCode)
{
    SendUpdate("UpdatePlayer", countryCode, {}, {}, {});
}

void PlayerServer::UpdatePlayerAdvertisingID(const std::string& advertisingID)
{
    SendUpdate("UpdatePlayerAdvertisingID", {}, {}, advertisingID, {});
}

void PlayerServer::UpdatePlayerVendorID(const std::string& vendorID)
{
    SendUpdate("UpdatePlayerVendorID", {}, {}, {}, vendorID);
}

void PlayerServer::UpdatePlayerNotificationToken(const std::string& token)
{
    SendUpdate("UpdatePlayerNotificationToken", {}, token, {}, {});
}

// The returned record passes through SetPlayer like a fetched one and may start further updates
// whose replies land here again; PlayerHandler's once-per-run flags for the advertising id and the
// country code keep this from circling.
void PlayerServer::UpdatePlayerSuccess(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    LogMessage("UpdatePlayerSuccess");
    if (m_delegateCreate != nullptr)
    {
        m_delegateCreate->SetPlayer(FirstPlayer(handler));
    }
    // The consent record travels with the player (none when the reply has no such helper).
    if (Core::GDPR::GDPRManager* consent = Core::GDPR::GDPRManager::Instance())
    {
        consent->SetConsentRecord(handler != nullptr ? handler->GetHelperObject<Core::GDPR::GDPRConsentRecord>() : nullptr);
    }
}

void PlayerServer::UpdatePlayerError(const JsonTable& error)
{
    (void)error;
    if (m_delegateCreate != nullptr)
    {
        m_delegateCreate->Error();
    }
}

void PlayerServer::UpdateAcquisition(const std::string& playerID, std::shared_ptr<ServerObjectBase> acquisition)
{
    const GrovikRequests::Users::UpdatePlayerAcquisitionDataOptions options(playerID, std::move(acquisition));
    // These callbacks capture nothing, so they may run after this object is gone.
    GrovikRequests::Users::UpdatePlayerAcquisitionData(options, [](const JsonTable&) {},
                                                       [](const std::shared_ptr<ResponseObjectHandler>&) {});
}

} // namespace Grovik
