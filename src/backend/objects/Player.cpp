/*
 * Binds a player record and its nested acquisition entries to their JSON keys, and searches those
 * entries. Each class has a mapping table of its own, so "status" can occur in both without
 * clashing. The look-ups read members directly and trigger no parse, so a record parsed in
 * deferred mode must be populated before it is searched.
 */
#include "backend/objects/Player.h"

namespace GrovikObjects
{

void Player::Acquisition::AddMappings()
{
    AddMapping("status", &Acquisition::status);
    AddMapping("source", &Acquisition::source);
    AddMapping("source_hash", &Acquisition::sourceHash);
    AddMapping("campaign", &Acquisition::campaign);
    AddMapping("campaign_hash", &Acquisition::campaignHash);
}

void Player::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("country", &Player::country);
    AddMapping("gamecenter_id", &Player::gameCenterId);
    AddMapping("email_invalid", &Player::emailInvalid);
    AddMapping("date_of_birth", &Player::dateOfBirth);
    AddMapping("gender", &Player::gender);
    AddMapping("facebook_auth_last_checked", &Player::facebookAuthLastChecked);
    AddMapping("push_notification_token", &Player::pushNotificationToken);
    AddMapping("status", &Player::status);
    AddMapping("last_active", &Player::lastActive);
    AddMapping("email", &Player::email);
    AddMapping("qzv_id", &Player::qzvId);
    AddMapping("facebook_connected", &Player::facebookConnected);
    AddMapping("facebook_auth_code", &Player::facebookAuthCode);
    AddMapping("facebook_id", &Player::facebookId);
    AddMapping("player_type", &Player::playerType);
    AddMapping("acquisition", &Player::acquisition);
    AddMapping("record_analytics", &Player::recordAnalytics);
    AddMapping("advertising_id", &Player::advertisingID);
    AddMapping("vendor_id", &Player::vendorID);
}

std::shared_ptr<Player::Acquisition> PlayerExtensions::GetAcquisitionWithCampaignHash(const Player& player,
                                                                                      const std::string& campaignHash)
{
    // The array is absent until a non-empty list has been parsed, so this check has to precede the
    // dereference below.
    if (!player.acquisition)
    {
        return nullptr;
    }
    for (const std::shared_ptr<Player::Acquisition>& entry : *player.acquisition)
    {
        // A list item that was not a table is stored as a null entry. An absent hash equals no
        // string, not even an empty one.
        if (entry && entry->campaignHash == campaignHash)
        {
            return entry;
        }
    }
    return nullptr;
}

std::shared_ptr<Player::Acquisition> PlayerExtensions::GetOrganicAcquisition(const Player& player)
{
    (void)player;
    return nullptr;
}

} // namespace GrovikObjects
