#pragma once

#include "backend/PlayerServer.h"
#include "backend/objects/Player.h"
#include "core/MonoSingleton.h"

#include <memory>
#include <string>

namespace Grovik
{

// The backend player account of this installation. When the engine starts it, it creates the
// backend player (no player id stored yet) or fetches the stored player's record; it keeps the
// latest record received and pushes the country code, the hashed advertising identifier and
// the push-notification token to the backend when they change. A created player is announced
// with GrovikEvents::NewPlayer.
class PlayerHandler : public Core::MonoSingleton<PlayerHandler>, public PlayerServer::IDelegateCreate
{
public:
    // The stored player id; empty before the backend created the player.
    static std::string GetPlayerID();
    // A player id is stored.
    static bool HasAuthPlayer();

    // The latest record received; null until one arrived.
    std::shared_ptr<GrovikObjects::Player> GetPlayer() const { return m_player; }
    PlayerServer* GetPlayerServer() const { return m_playerServer.get(); }

    // Sends the analytics event eventName with the entry's five values (absent ones as "").
    void SendAcquisitionEvent(const GrovikObjects::Player::Acquisition& acquisition, const std::string& eventName);

    // Delegate of the player requests.
    void PlayerCreated(std::shared_ptr<GrovikObjects::Player> player) override;
    void SetPlayer(std::shared_ptr<GrovikObjects::Player> player) override;
    void Error() override;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

protected:
    void Init() override;
    virtual void CreatePlayer();

    // Platform answers and device events.
    void GotAdvertisingIdentifier(const std::string& advertisingId, bool trackingEnabled, const std::string& error);
    void HandleRecievedCountryCode(const std::string& countryCode);
    void GotNotificationToken(const std::string& token);

    std::unique_ptr<PlayerServer> m_playerServer;
    std::shared_ptr<GrovikObjects::Player> m_player;
    bool m_requestedAdvertisingIDThisBoot = false;
    bool m_sentCountryCode = false;
};

} // namespace Grovik
