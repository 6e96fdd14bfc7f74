#pragma once

#include <memory>
#include <string>

namespace Grovik
{

class ResponseObjectHandler;

// This install's identity towards the backend. The creation key and the social-network token
// live in the platform's credential store, the other values in the preferences store, each
// under the key of its own name.
struct AuthDetails
{
    static constexpr const char* AUTH_CREATION_KEY = "authCreationKey";
    static constexpr const char* AUTH_PLAYER_ID = "authPlayerId";
    static constexpr const char* AUTH_INSTALL_ID = "authInstallId";
    static constexpr const char* AUTH_GAME_ID = "authGameId";
    static constexpr const char* AUTH_GAME_EDITION_ID = "authGameEditionId";
    static constexpr const char* AUTH_GAME_EDITION_VERSION = "authGameEditionVersion";
    static constexpr const char* FACEBOOK_ACCESS_TOKEN = "facebookAccessToken";
    static constexpr const char* AUTH_RESOURCE_VARIANT = "authResourceVariant";
    static constexpr const char* FREEZE_REQUESTS = "freezeRequests";

    // The per-player signing key; empty until the backend created the player.
    std::string authCreationKey;
    // Empty until the backend created the player.
    std::string authPlayerId;
    std::string authInstallId;
    std::string authGameId;
    std::string authGameEditionId;
    // The app version of the run that last saved the identity.
    std::string authGameEditionVersion;
    std::string facebookAccessToken;
    std::string authResourceVariant;
    bool freezeRequests = false;

    // Reads all nine values; missing ones read as empty (freezeRequests only true for 1).
    void LoadFromPlayerPreferences();
    // Writes every value but the resource variant, then flushes the preferences to disk.
    void SaveToPlayerPreferences();
    // Takes the player id and creation key of the user-creation reply, then saves.
    void SaveAuth(const ResponseObjectHandler& response);
    // A new install id from a seed and the current time.
    void initAuthInstallId(int seed);
    // Forgets the identity in memory and in both stores.
    void Logout();
};

} // namespace Grovik
