#pragma once

#include "backend/BaseServer.h"
#include "core/JsonValue.h"

#include <memory>
#include <optional>
#include <string>

namespace GrovikObjects
{
class Player;
}

namespace Grovik
{

class ResponseObjectHandler;
class ServerObjectBase;

// The requests of the player account: creating the backend player, fetching its record and
// pushing what the device learns later (country, hashed advertising id, push token). Results
// go to the delegate; the requests belong to no request group.
class PlayerServer : public BaseServer
{
public:
    class IDelegateCreate
    {
    public:
        virtual ~IDelegateCreate() = default;
        virtual void PlayerCreated(std::shared_ptr<GrovikObjects::Player> player) = 0;
        virtual void SetPlayer(std::shared_ptr<GrovikObjects::Player> player) = 0;
        virtual void Error() = 0;
    };

    explicit PlayerServer(IDelegateCreate* delegateCreate);

    // POST "users" with the device's language as locale and the given A/B groups.
    virtual void CreatePlayer(const std::optional<JsonTable>& abGroup);
    // GET "users/<stored id>" with "player_ids" holding the stored id.
    virtual void GetPlayer();
    // PUT "users/<stored id>" with only the given value set.
    virtual void UpdatePlayer(const std::string& countryCode);
    virtual void UpdatePlayerAdvertisingID(const std::string& advertisingID);
    virtual void UpdatePlayerVendorID(const std::string& vendorID);
    virtual void UpdatePlayerNotificationToken(const std::string& token);
    // PUT "users/<playerID>" with the acquisition entry; its answer is not used.
    virtual void UpdateAcquisition(const std::string& playerID, std::shared_ptr<ServerObjectBase> acquisition);

    IDelegateCreate* GetDelegate() const { return m_delegateCreate; }

protected:
    virtual void NewPlayerSuccess(const std::shared_ptr<ResponseObjectHandler>& handler);
    virtual void NewPlayerError(const JsonTable& error);
    virtual void GetPlayerSuccess(const std::shared_ptr<ResponseObjectHandler>& handler);
    virtual void GetPlayerError(const JsonTable& error);
    virtual void UpdatePlayerSuccess(const std::shared_ptr<ResponseObjectHandler>& handler);
    virtual void UpdatePlayerError(const JsonTable& error);

    IDelegateCreate* m_delegateCreate = nullptr;

private:
    void SendUpdate(const char* logLine, const std::string& countryCode, const std::string& notificationToken,
                    const std::string& advertisingID, const std::string& vendorID);
};

} // namespace Grovik
