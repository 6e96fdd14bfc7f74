#include "backend/PlayerHandler.h"

#include "ads/Dispatcher.h"
#include "ads/Handler.h"
#include "platform/AdvertisingIdentifier.h"
#include "backend/GrovikEvents.h"
#include "backend/Server.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/DeviceSettingsManager.h"
#include "core/native/AppDelegateLoudspeaker.h"
#include "core/native/DeviceSettings.h"
#include "core/utils/StringExtensions.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace Grovik
{

using GrovikObjects::Player;
using Utils::GrovikEvents;

std::string PlayerHandler::GetPlayerID()
{
    // The running client holds the identity; before it runs the stored preference is the answer.
    if (Server::IsInitialised() && !Server::IsQuittingType())
    {
        if (Server* server = Server::Instance())
        {
            return server->GetAuthDetails().authPlayerId;
        }
    }
    if (Platform::Preferences::IsSharedOpen())
    {
        return Platform::Preferences::Shared().GetString(AuthDetails::AUTH_PLAYER_ID);
    }
    return std::string();
}

bool PlayerHandler::HasAuthPlayer()
{
    return !GetPlayerID().empty();
}

void PlayerHandler::Init()
{
    // Player records become typed documents even when the client's registry lacks them.
    ServerObjectFactory::RegisterType<Player>("player");
    m_playerServer = std::make_unique<PlayerServer>(this);
}

void PlayerHandler::OnCreate()
{
    Core::MonoSingleton<PlayerHandler>::OnCreate();
    if (IsDestroyed())
    {
        return;
    }
    AppDelegateLoudspeaker::RegisteredForRemoteNotifications.Subscribe(
        this, [this](const std::string& token) { GotNotificationToken(token); });
    Core::DeviceSettings::RecievedCountryCode.Subscribe(
        this, [this](const std::string& countryCode) { HandleRecievedCountryCode(countryCode); });
}

void PlayerHandler::OnStart()
{
    BaseBehaviour::OnStart();
    if (!HasAuthPlayer())
    {
        CreatePlayer();
    }
    else if (m_playerServer)
    {
        m_playerServer->GetPlayer();
    }
}

void PlayerHandler::OnDestroy()
{
    AppDelegateLoudspeaker::RegisteredForRemoteNotifications.UnsubscribeAll(this);
    Core::DeviceSettings::RecievedCountryCode.UnsubscribeAll(this);
    // Answers still queued for the requests of this account find nobody.
    m_playerServer.reset();
    BaseBehaviour::OnDestroy();
}

void PlayerHandler::CreatePlayer()
{
    if (m_playerServer)
    {
        m_playerServer->CreatePlayer(std::nullopt);
    }
}

void PlayerHandler::PlayerCreated(std::shared_ptr<Player> player)
{
    SetPlayer(player);
    GrovikEvents::SendNewPlayerEvent(player);
}

void PlayerHandler::SetPlayer(std::shared_ptr<Player> player)
{
    if (!player)
    {
        return;
    }
    // Replies of requests that travelled together may arrive out of order: an older copy of the
    // held record would undo the newer one.
    if (m_player && m_player->objectID == player->objectID && player->updatedOn < m_player->updatedOn)
    {
        return;
    }
    if (m_player && m_player->country != player->country)
    {
        GrovikEvents::SendServerRecievedCountryCodeEvent();
    }
    m_player = std::move(player);

    if (!m_requestedAdvertisingIDThisBoot)
    {
        m_requestedAdvertisingIDThisBoot = true;
        Platform::Ref<PlayerHandler> self(this);
        Platform::AdvertisingIdentifier::Request(
            [self](const std::string& advertisingId, bool trackingEnabled, const std::string& error)
            {
                if (PlayerHandler* handler = self.Get())
                {
                    handler->GotAdvertisingIdentifier(advertisingId, trackingEnabled, error);
                }
            });
    }

    // The pointer is read again: the advertising answer may have replaced the record.
    if (m_player && m_player->country.value_or(std::string()).empty())
    {
        // Answered through RecievedCountryCode, on this system's platforms before it returns.
        Core::DeviceSettingsManager* manager = Core::DeviceSettingsManager::Instance();
        if (manager != nullptr && manager->Settings() != nullptr)
        {
            manager->Settings()->RequestProductLocale(std::string());
        }
    }

    if (m_player)
    {
        Core::Analytics::Handler::SetPlayerRecordGrovikAnalytics(m_player->recordAnalytics);
    }
}

void PlayerHandler::Error()
{
    // The account stays as it is; the next start fetches or creates again.
}

void PlayerHandler::GotAdvertisingIdentifier(const std::string& advertisingId, bool trackingEnabled,
                                             const std::string& error)
{
    if (!trackingEnabled || !error.empty() || advertisingId.empty())
    {
        return;
    }
    std::string upper = advertisingId;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Only the hash leaves the device.
    const std::string hash = Core::Utils::StringExtensions::CalculateMD5Hash(upper);
    if (m_player && m_player->advertisingID != hash && m_playerServer)
    {
        m_playerServer->UpdatePlayerAdvertisingID(hash);
    }
}

void PlayerHandler::HandleRecievedCountryCode(const std::string& countryCode)
{
    if (m_sentCountryCode || countryCode.empty())
    {
        return;
    }
    // Before the player exists the update could only be answered from the cache: keep the
    // run's one update for when it can be sent.
    if (!HasAuthPlayer() || !m_playerServer)
    {
        return;
    }
    m_sentCountryCode = true;
    m_playerServer->UpdatePlayer(countryCode);
}

void PlayerHandler::GotNotificationToken(const std::string& token)
{
    if (token.empty() || !m_player || !m_playerServer)
    {
        return;
    }
    if (m_player->pushNotificationToken != token)
    {
        m_playerServer->UpdatePlayerNotificationToken(token);
    }
}

void PlayerHandler::SendAcquisitionEvent(const Player::Acquisition& acquisition, const std::string& eventName)
{
    using Core::Analytics::Dispatcher;
    auto text = [](const ServerString& value) { return JsonValue(value.value_or(std::string())); };
    Dispatcher::SendEvent(eventName, std::vector<Dispatcher::Param>{
                                         {"status", text(acquisition.status)},
                                         {"source", text(acquisition.source)},
                                         {"source_hash", text(acquisition.sourceHash)},
                                         {"campaign", text(acquisition.campaign)},
                                         {"campaign_hash", text(acquisition.campaignHash)},
                                     });
}

} // namespace Grovik
