/*
 * Checks what the client sends with a request and what it keeps between starts. A payload is built
 * from the request and the identity and can be turned into an escaped query text; its hash covers
 * the text of request_data, which includes the address. A saved identity is split between the
 * preferences and the credential store and is read back from both. The order inside the tests
 * counts, as later steps build on the key, hash or stored values left by earlier ones.
 */
#include "BackendFixture.h"

#include "core/JSON.h"
#include "core/utils/Crypto.h"

using Grovik::AuthDetails;
using Grovik::Server;

namespace
{

class AuthPayloadTest : public BackendFixture
{
};

// Keys come in the table's own order, so comparing the result also checks the order of the
// entries.
std::vector<std::string> Keys(const JsonTable& table)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : table)
    {
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST_F(AuthPayloadTest, QueryEscapingWorksOnUtf8Bytes)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    // Letters, digits and a few signs stay, a space becomes a plus, and the other bytes become a
    // percent sign with two lowercase hex digits. The accented letter is two bytes in UTF-8, c3
    // and a9, hence two groups.
    const Case cases[] = {
        {"plain-Text_0.9~*()", "plain-Text_0.9~*()"},
        {"a b", "a+b"},
        {"a&b=c", "a%26b%3dc"},
        {"@&;:<>=?\"'/\\!#%+$,{}|^[]`", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {"\xc3\xa9", "%c3%a9"},
        {"\n\t\x7f", "%0a%09%7f"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Server::EscapeQueryText(c.text), c.escaped) << c.text;
    }

    // A nested table is written as JSON first and escaped after that: {"x":1} becomes
    // %7b%22x%22%3a1%7d. The pairs keep the order in which they are listed here.
    JsonTable payload{{"k 1", JsonValue("v&1")},
                      {"none", JsonValue()},
                      {"flag", JsonValue(true)},
                      {"small", JsonValue(5)},
                      {"offset", JsonValue(int64_t{-12345678901})},
                      {"groups", JsonValue(JsonTable{{"x", JsonValue(1)}})}};
    EXPECT_EQ(Server::SerializePayload(payload),
              "k+1=v%261&none=null&flag=true&small=5&offset=-12345678901&groups=%7b%22x%22%3a1%7d");
    EXPECT_EQ(Server::SerializePayload(JsonTable()), "");
}

TEST_F(AuthPayloadTest, PayloadCarriesTheSignatureAndPlayerOnlyOnceTheyExist)
{
    // The time is part of request_data, so its whole text can only be predicted with a fixed
    // clock. The fixture's TearDown resets it.
    Core::Utils::Date::SetClockForTesting([] { return int64_t{1700000000000}; });
    Server* client = Client();
    // A reference into the client, so the player and key set on it further down count for the next
    // payload.
    AuthDetails& identity = client->GetAuthDetails();
    const std::string prefix = client->CreateAuthURLPrefix("bank", std::nullopt, std::nullopt);

    // No key, no stored hash, no player: seven entries.
    auto request = MakeRequest("bank");
    JsonTable payload = client->CreateAuthPayload(*request, prefix);
    EXPECT_EQ(Keys(payload), (std::vector<std::string>{"install_id", "game_id", "game_edition_id", "game_edition_version",
                                                        "auth_resource_variant", "utc_offset", "request_data"}));
    EXPECT_EQ(payload.Get("request_data").AsString(),
              R"({"args":{"limit":1000, "sort_by":"new"}, "time":1700000000000, "uri":")" + prefix + R"("})");
    EXPECT_TRUE(payload.Get("utc_offset").IsLong());

    // A hash restored with the request is sent as it stands while no key is held.
    request->requestHash = "restored-hash";
    payload = client->CreateAuthPayload(*request, prefix);
    EXPECT_EQ(payload.Get("request_data_hash").AsString(), "restored-hash");

    // With a player and a key: nine entries, the hash over the text of this send.
    identity.authPlayerId = "player-1";
    identity.authCreationKey = "key-1";
    payload = client->CreateAuthPayload(*request, prefix);
    // The seven entries from before plus request_data_hash and auth_player_id.
    ASSERT_EQ(payload.Size(), 9u);
    const std::string text = payload.Get("request_data").AsString();
    EXPECT_EQ(payload.Get("request_data_hash").AsString(), TestSupport::TestBackend::Sign("key-1", text));
    EXPECT_EQ(request->requestHash, payload.Get("request_data_hash").AsString());
    EXPECT_EQ(payload.Get("auth_player_id").AsString(), "player-1");

    // The same request sent to another address is signed over its new text.
    const std::string otherPrefix = "https://127.0.0.1:2/bank";
    // The request still carries the hash of the previous send, but while a key is held that hash
    // is replaced, as the new address changes the signed text.
    JsonTable moved = client->CreateAuthPayload(*request, otherPrefix);
    EXPECT_NE(moved.Get("request_data_hash").AsString(), payload.Get("request_data_hash").AsString());
    EXPECT_EQ(moved.Get("request_data_hash").AsString(),
              TestSupport::TestBackend::Sign("key-1", moved.Get("request_data").AsString()));
}

TEST_F(AuthPayloadTest, IdentityPersistsWithItsSecretsInTheCredentialStore)
{
    AuthDetails identity;
    identity.authCreationKey = "secret-key";
    identity.authPlayerId = "player-2";
    identity.authInstallId = "install-2";
    identity.authGameId = "zorblit";
    identity.authGameEditionId = "android";
    identity.authGameEditionVersion = "1.0";
    identity.facebookAccessToken = "secret-token";
    identity.authResourceVariant = "variant-never-written";
    identity.freezeRequests = true;
    identity.SaveToPlayerPreferences();

    Platform::Preferences& preferences = Platform::Preferences::Shared();
    Platform::CredentialStore& credentials = Platform::CredentialStore::Shared();
    EXPECT_FALSE(preferences.HasPendingChanges()) << "the identity is flushed to disk";
    EXPECT_EQ(credentials.GetString("authCreationKey"), "secret-key");
    EXPECT_EQ(credentials.GetString("facebookAccessToken"), "secret-token");
    EXPECT_FALSE(preferences.HasKey("authCreationKey"));
    EXPECT_FALSE(preferences.HasKey("facebookAccessToken"));
    EXPECT_FALSE(preferences.HasKey("authResourceVariant"));
    EXPECT_EQ(preferences.GetInt("freezeRequests"), 1);

    // Saving leaves this field out, yet loading reads it, so it is put into the preferences by
    // hand.
    preferences.SetString("authResourceVariant", "variant-b");
    AuthDetails loaded;
    loaded.LoadFromPlayerPreferences();
    EXPECT_EQ(loaded.authCreationKey, "secret-key");
    EXPECT_EQ(loaded.authPlayerId, "player-2");
    EXPECT_EQ(loaded.authInstallId, "install-2");
    EXPECT_EQ(loaded.authGameEditionVersion, "1.0");
    EXPECT_EQ(loaded.facebookAccessToken, "secret-token");
    EXPECT_EQ(loaded.authResourceVariant, "variant-b");
    EXPECT_TRUE(loaded.freezeRequests);

    // Of the values tried in this test only 1 loads as true. The first round also shows that
    // loading clears a field that was true before.
    for (const int stored : {0, 2, -1})
    {
        preferences.SetInt("freezeRequests", stored);
        loaded.LoadFromPlayerPreferences();
        EXPECT_FALSE(loaded.freezeRequests) << stored;
    }

    loaded.Logout();
    EXPECT_TRUE(loaded.authPlayerId.empty());
    for (const char* key : {"authPlayerId", "authInstallId", "authGameId", "authGameEditionId", "authGameEditionVersion",
                            "authResourceVariant", "freezeRequests"})
    {
        EXPECT_FALSE(preferences.HasKey(key)) << key;
    }
    EXPECT_FALSE(credentials.HasKey("authCreationKey"));
    EXPECT_FALSE(credentials.HasKey("facebookAccessToken"));
}

TEST_F(AuthPayloadTest, AStoredPlayerKeepsItsInstallIdAcrossStarts)
{
    // Stored before the first Client() call, so that the client finds the identity when it starts.
    StoreIdentity("player-3", "key-3");
    EXPECT_EQ(Client()->GetAuthDetails().authInstallId, "install-7");
    EXPECT_EQ(Client()->GetAuthDetails().authCreationKey, "key-3");
    EXPECT_FALSE(Client()->IsNewInstallation());
    EXPECT_TRUE(Client()->IsNewVersion()) << "the stored version differs from the running one";
    EXPECT_EQ(Platform::Preferences::Shared().GetString("installed_on_version_key"), "0.0.1");
    // Resetting the engine stands for a new start, after which Client() has to work from what was
    // stored. The first start saw 0.0.1 as another version; the second no longer reports a new
    // one.
    Platform::Engine::Get().Reset();
    EXPECT_EQ(Client()->GetAuthDetails().authInstallId, "install-7");
    EXPECT_FALSE(Client()->IsNewVersion());
}
