#pragma once

#include "backend/objects/ServerObjectBase.h"
#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GrovikObjects
{

using Grovik::ServerString;

// The backend's record of this installation's player ("object_type" "player"). Nothing of it
// is uploadable: the client changes the record only through the user update request.
class Player : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* REGULAR_PLAYER = "regular_player";
    static constexpr const char* GUEST_PLAYER = "guest_player";
    static constexpr const char* GHOST_PLAYER = "ghost_player";
    static constexpr const char* ZEMBRA_PLAYER = "zembra_player";

    // One install-attribution entry of the player.
    class Acquisition : public Grovik::ServerObjectBase
    {
    public:
        ServerString status;
        ServerString source;
        ServerString sourceHash;
        ServerString campaign;
        ServerString campaignHash;

    protected:
        void AddMappings() override;
    };

    // The country code.
    ServerString country;
    ServerString gameCenterId;
    ServerString emailInvalid;
    int32_t dateOfBirth = 0;
    ServerString gender;
    // Epoch milliseconds.
    int64_t facebookAuthLastChecked = 0;
    ServerString pushNotificationToken;
    ServerString status;
    // Epoch milliseconds.
    int64_t lastActive = 0;
    ServerString email;
    ServerString qzvId;
    bool facebookConnected = false;
    ServerString facebookAuthCode;
    ServerString facebookId;
    ServerString playerType;
    std::optional<std::vector<std::shared_ptr<Acquisition>>> acquisition;
    bool recordAnalytics = false;
    // The hashed advertising identifier.
    ServerString advertisingID;
    ServerString vendorID;

protected:
    void AddMappings() override;
};

// Look-ups over a player record.
class PlayerExtensions
{
public:
    PlayerExtensions() = delete;

    // The first entry of the record's acquisitions with that campaign hash; null when there is none.
    static std::shared_ptr<Player::Acquisition> GetAcquisitionWithCampaignHash(const Player& player,
                                                                               const std::string& campaignHash);
    // There is never an organic entry: always null.
    static std::shared_ptr<Player::Acquisition> GetOrganicAcquisition(const Player& player);
};

} // namespace GrovikObjects
