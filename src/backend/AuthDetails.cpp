/*
 * Moves the backend identity between the fields in memory and two stores: the creation key and the
 * social token go through the credential store, the rest through the preferences store. A closed
 * store is no failure: reads then give empty text and writes are skipped, so the fields still
 * serve the current run. Loading replaces the fields, saving writes them out and ends in one
 * flush, and logging out clears both sides.
 */
#include "backend/AuthDetails.h"

#include "backend/ResponseObjectHandler.h"
#include "core/Date.h"
#include "core/debugging/Debugger.h"
#include "core/utils/Crypto.h"
#include "platform/CredentialStore.h"
#include "platform/Preferences.h"

namespace Grovik
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;

namespace
{

std::string ReadPreference(const char* key)
{
    return Platform::Preferences::IsSharedOpen() ? Platform::Preferences::Shared().GetString(key) : std::string();
}

std::string ReadSecret(const char* key)
{
    return Platform::CredentialStore::IsSharedOpen() ? Platform::CredentialStore::Shared().GetString(key)
                                                     : std::string();
}

// The secret's name only: its value never reaches the log.
void WriteSecret(const char* key, const std::string& value)
{
    // With the store closed the value stays only in the field it came from, so the next run won't
    // find it.
    if (!Platform::CredentialStore::IsSharedOpen())
    {
        Debugger::Log(std::string("Credential store is not open; ") + key + " is kept for this run only",
                      Debugger::ERROR, SharedSystems::GROVIK);
        return;
    }
    // A failure is logged and not passed on, so that SaveToPlayerPreferences still writes the
    // values that follow.
    try
    {
        // Empty text removes the entry; Logout relies on this to erase both secrets.
        if (value.empty())
        {
            Platform::CredentialStore::Shared().DeleteKey(key);
        }
        else
        {
            Platform::CredentialStore::Shared().SetString(key, value);
        }
    }
    catch (const std::exception& error)
    {
        Debugger::Log(std::string("Saving ") + key + " failed: " + error.what(), Debugger::ERROR, SharedSystems::GROVIK);
    }
}

// Runs once after a group of changes; a failing save is logged and the caller goes on as if it had
// worked.
void FlushPreferences()
{
    if (!Platform::Preferences::IsSharedOpen())
    {
        return;
    }
    try
    {
        Platform::Preferences::Shared().Save();
    }
    catch (const std::exception& error)
    {
        Debugger::Log(std::string("Saving the identity failed: ") + error.what(), Debugger::ERROR, SharedSystems::GROVIK);
    }
}

} // namespace

// Overwrites every field, also with empty text when a store is closed, so unsaved values in memory
// are lost.
void AuthDetails::LoadFromPlayerPreferences()
{
    authCreationKey = ReadSecret(AUTH_CREATION_KEY);
    authPlayerId = ReadPreference(AUTH_PLAYER_ID);
    authInstallId = ReadPreference(AUTH_INSTALL_ID);
    authGameId = ReadPreference(AUTH_GAME_ID);
    authGameEditionId = ReadPreference(AUTH_GAME_EDITION_ID);
    authGameEditionVersion = ReadPreference(AUTH_GAME_EDITION_VERSION);
    facebookAccessToken = ReadSecret(FACEBOOK_ACCESS_TOKEN);
    authResourceVariant = ReadPreference(AUTH_RESOURCE_VARIANT);
    // Any stored number but 1, and a closed store, leave requests unfrozen.
    freezeRequests = Platform::Preferences::IsSharedOpen() && Platform::Preferences::Shared().GetInt(FREEZE_REQUESTS) == 1;
}

// Empty preferences are stored as empty text, whereas empty secrets are deleted by WriteSecret.
void AuthDetails::SaveToPlayerPreferences()
{
    WriteSecret(AUTH_CREATION_KEY, authCreationKey);
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        preferences.SetString(AUTH_PLAYER_ID, authPlayerId);
        preferences.SetString(AUTH_INSTALL_ID, authInstallId);
        preferences.SetString(AUTH_GAME_ID, authGameId);
        preferences.SetString(AUTH_GAME_EDITION_ID, authGameEditionId);
        preferences.SetString(AUTH_GAME_EDITION_VERSION, authGameEditionVersion);
    }
    WriteSecret(FACEBOOK_ACCESS_TOKEN, facebookAccessToken);
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences::Shared().SetInt(FREEZE_REQUESTS, freezeRequests ? 1 : 0);
    }
    FlushPreferences();
}

void AuthDetails::SaveAuth(const ResponseObjectHandler& response)
{
    // A reply without a player id or creation key clears the old one, here and, through the save
    // below, in its open store.
    authPlayerId = response.GetObjectId().value_or(std::string());
    authCreationKey = response.GetCreationKey().value_or(std::string());
    // The save does not write the variant, so the field is brought back in line with the stored
    // one.
    authResourceVariant = ReadPreference(AUTH_RESOURCE_VARIANT);
    SaveToPlayerPreferences();
}

// The id is the HMAC of the millisecond clock and the seed, both as decimal text, so the same seed
// gives another id a millisecond later. Only the field changes: a save has to follow to keep it.
void AuthDetails::initAuthInstallId(int seed)
{
    const std::string key = std::to_string(Core::Utils::Date::GetEpochTimeMills());
    authInstallId = Core::Utils::Crypto::GetHMAC(key, std::to_string(seed));
}

void AuthDetails::Logout()
{
    *this = AuthDetails();
    // Checked here as well, because WriteSecret would log an error for each key if the store is
    // closed.
    if (Platform::CredentialStore::IsSharedOpen())
    {
        for (const char* key : {AUTH_CREATION_KEY, FACEBOOK_ACCESS_TOKEN})
        {
            WriteSecret(key, std::string());
        }
    }
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        // Includes the variant, which saving never touches: left out, it would come back with the
        // next load.
        for (const char* key : {AUTH_PLAYER_ID, AUTH_INSTALL_ID, AUTH_GAME_ID, AUTH_GAME_EDITION_ID,
                                AUTH_GAME_EDITION_VERSION, AUTH_RESOURCE_VARIANT, FREEZE_REQUESTS})
        {
            preferences.DeleteKey(key);
        }
    }
    FlushPreferences();
}

} // namespace Grovik
