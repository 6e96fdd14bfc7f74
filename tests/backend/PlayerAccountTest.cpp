/*
 * Runs the player account against a test backend and checks what it sends, stores and announces.
 * The fixture counts the new-player and country events and supplies the advertising identifier;
 * tests prepare stored state or backend replies, launch the account, pump the engine until the
 * queue is empty, then inspect the recorded calls. Restart reopens the same data folder to imitate
 * a second run. Replies, stored identity and record fields have to be in place before the engine
 * is pumped, because the account acts on them as it starts.
 */
#include "backend/BackendFixture.h"

#include "platform/AdvertisingIdentifier.h"
#include "services/GDPRConsentRecord.h"
#include "services/GDPRManager.h"
#include "backend/PlayerHandler.h"
#include "backend/objects/Player.h"
#include "core/JSON.h"
#include "core/debugging/Debugger.h"
#include "core/native/AppDelegateLoudspeaker.h"
#include "core/native/DeviceSettings.h"
#include "platform/Log.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Grovik::PlayerHandler;
using Grovik::Utils::GrovikEvents;
using GrovikObjects::Player;
using TestSupport::BackendCall;
using TestSupport::ContentReply;

namespace
{

// Upper-case hex MD5, computed without the project's helpers.
std::string IndependentMd5(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two hex digits and the terminator that snprintf writes.
    char byte[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        const unsigned char value = digest[i];
        // The padding keeps two digits per byte: a value of 10 gives "0A", not "A".
        std::snprintf(byte, sizeof(byte), "%02X", value);
        hex += byte;
    }
    return hex;
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const JsonTable& ArgsOf(const BackendCall& call)
{
    return call.requestDataTable.Get("args").AsTable();
}

} // namespace

class PlayerAccountTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        m_newPlayer = GrovikEvents::NewPlayer.Subscribe(
            [this](const std::shared_ptr<Player>& player) { m_newPlayers.push_back(player); });
        m_countryChanged = GrovikEvents::ServerRecievedCountryCode.Subscribe([this] { ++m_countryChanges; });
        // The source answers within the request itself and reads the members at that moment, so a
        // test can change them up to the launch.
        Platform::AdvertisingIdentifier::SetSource(
            [this](Platform::AdvertisingIdentifier::Answer answer)
            {
                ++m_advertisingRequests;
                answer(m_advertisingId, m_trackingEnabled, std::string());
            });
    }

    void TearDown() override
    {
        // The source and both subscriptions capture this fixture and must be gone before it is
        // destroyed.
        Platform::AdvertisingIdentifier::SetSource(nullptr);
        GrovikEvents::NewPlayer.Unsubscribe(m_newPlayer);
        GrovikEvents::ServerRecievedCountryCode.Unsubscribe(m_countryChanged);
        BackendFixture::TearDown();
    }

    // The account as the start-up creates it; the engine starts it on the next frame.
    PlayerHandler* Launch()
    {
        PlayerHandler* handler = PlayerHandler::Instance();
        EXPECT_NE(handler, nullptr);
        return handler;
    }

    // Runs until the account holds a record, then a while longer so that any request the
    // record started has been answered.
    void UntilRecordHeld()
    {
        // A failed ASSERT here ends only this helper; the test that called it continues.
        ASSERT_TRUE(PumpUntil([] { return PlayerHandler::Instance()->GetPlayer() != nullptr; }));
        Settle();
    }

    // Until the queue has sent and answered everything, also what the answers queued, and a
    // few queue ticks more.
    void Settle()
    {
        // An answer may lead to a new request just after the queue was seen empty. The second
        // round gives such a request time to be queued and then waits for it too.
        for (int round = 0; round < 2; ++round)
        {
            PumpFor(1.0);
            ASSERT_TRUE(PumpUntil([this] { return Client()->GetRequestQueue().Size() == 0; }));
        }
    }

    // A restart of the app on the same data folder.
    void Restart()
    {
        // The engine is reset before the stores are closed and reopened on the same folder, so
        // saved identity survives while the running objects do not. Only the fixture's counters
        // are cleared: the backend keeps its players and its list of calls, which later tests use
        // to tell the runs apart.
        Platform::Engine::Get().Reset();
        Platform::Preferences::CloseShared();
        Platform::CredentialStore::CloseShared();
        Platform::Preferences::OpenShared(m_folder->Path());
        Platform::CredentialStore::OpenShared(m_folder->Path());
        m_newPlayers.clear();
        m_countryChanges = 0;
        m_advertisingRequests = 0;
    }

    // The user updates that carry `key`, in arrival order.
    static std::vector<BackendCall> UpdatesWith(const std::string& id, const std::string& key)
    {
        std::vector<BackendCall> found;
        for (const BackendCall& call : Calls("PUT", "users/" + id))
        {
            // An update counts by the presence of the key, whatever its value.
            if (ArgsOf(call).Contains(key))
            {
                found.push_back(call);
            }
        }
        return found;
    }

    static std::vector<BackendCall> Calls(const std::string& method, const std::string& endpoint)
    {
        std::vector<BackendCall> found;
        for (const BackendCall& call : s_live->CallsTo(endpoint))
        {
            // The same endpoint serves both the fetch and the updates of a player, so the method
            // has to tell them apart.
            if (call.http.method == method)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    std::vector<std::shared_ptr<Player>> m_newPlayers;
    int m_countryChanges = 0;
    int m_advertisingRequests = 0;
    // Lower case on purpose: the tests expect the hash of the upper-case spelling, which shows
    // that the account converts it before hashing.
    std::string m_advertisingId = "38400000-8cf0-11bd-b23e-10b96e40000d";
    bool m_trackingEnabled = true;
    Core::Events::SubscriptionId m_newPlayer = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_countryChanged = Core::Events::NO_SUBSCRIPTION;
};

TEST_F(PlayerAccountTest, FirstLaunchCreatesThePlayerAndKeepsItsKeyInTheCredentialStore)
{
    Core::Debugging::Debugger::SetDevelopmentOutput(true);
    std::vector<std::string> logLines;
    // The callback writes to a local vector by reference, so it is removed before the test's end,
    // right after the launch has settled.
    const uint64_t listener =
        Platform::Log::AddListener([&](Platform::LogLevel, const std::string& line) { logLines.push_back(line); });
    Launch();
    UntilRecordHeld();
    Platform::Log::RemoveListener(listener);
    Core::Debugging::Debugger::SetDevelopmentOutput(false);

    const std::vector<BackendCall> creations = Calls("POST", "users");
    ASSERT_EQ(creations.size(), 1u);
    EXPECT_EQ(creations[0].payload.Get("locale").AsString(), "en_GB");
    EXPECT_FALSE(creations[0].signedCall) << "no key exists before the player";

    const std::string id = Client()->GetAuthDetails().authPlayerId;
    ASSERT_EQ(id, "player-1");
    EXPECT_TRUE(PlayerHandler::HasAuthPlayer());
    EXPECT_EQ(PlayerHandler::GetPlayerID(), id);
    EXPECT_EQ(PlayerHandler::Instance()->GetPlayer()->objectID, id);

    // The key is a secret: in the credential store, never in the preferences (nor their file).
    const std::string key = s_live->CreationKeyOf(id);
    // Without this check an empty key would make the searches below meaningless, since an empty
    // string is found in any text.
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(Platform::CredentialStore::Shared().GetString("authCreationKey"), key);
    EXPECT_EQ(Platform::Preferences::Shared().GetString("authCreationKey"), "");
    EXPECT_EQ(Platform::Preferences::Shared().GetString("authPlayerId"), id);
    // Writes the preferences out so that the scan below reads their current content.
    Platform::Preferences::Shared().Save();
    for (const auto& entry : std::filesystem::directory_iterator(m_folder->Path()))
    {
        // A prefix match, so other files in the folder whose names start the same way are searched
        // as well.
        if (entry.path().filename().string().rfind("preferences", 0) == 0)
        {
            EXPECT_EQ(FileBytes(entry.path()).find(key), std::string::npos) << entry.path();
        }
    }

    bool accountLogged = false;
    for (const std::string& line : logLines)
    {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
        // Finding this line proves that the account's log output was captured at all; otherwise
        // the search for the key could pass on an empty list.
        accountLogged = accountLogged || line.find("created new blank player") != std::string::npos;
    }
    EXPECT_TRUE(accountLogged);

    ASSERT_EQ(m_newPlayers.size(), 1u);
    ASSERT_TRUE(m_newPlayers[0]);
    EXPECT_EQ(m_newPlayers[0]->objectID, id);
    // Once by the account and once by the consent manager, which the account's fetch made.
    EXPECT_EQ(m_advertisingRequests, 2);

    // The new record has no country: the device's code goes out once, signed with the new key,
    // and the answered record (now with a country) announces the change and asks nothing more.
    EXPECT_EQ(Calls("PUT", "users/" + id).size(), 2u) << "the country and the hashed advertising identifier";
    const std::vector<BackendCall> country = UpdatesWith(id, "country");
    ASSERT_EQ(country.size(), 1u);
    EXPECT_TRUE(country[0].signatureValid);
    EXPECT_EQ(ArgsOf(country[0]).Get("country").AsString(), "GB");
    const std::vector<BackendCall> advertising = UpdatesWith(id, "advertising_id");
    ASSERT_EQ(advertising.size(), 1u);
    // The identifier was supplied in lower case, yet the hash sent is that of its upper-case form.
    EXPECT_EQ(ArgsOf(advertising[0]).Get("advertising_id").AsString(),
              IndependentMd5("38400000-8CF0-11BD-B23E-10B96E40000D"));
    EXPECT_EQ(PlayerHandler::Instance()->GetPlayer()->country, "GB");
    // Going from no country to "GB" within one run counts as a change.
    EXPECT_EQ(m_countryChanges, 1);

    // More time and more queue ticks must not bring a second creation, event or identifier
    // request.
    Settle();
    EXPECT_EQ(m_newPlayers.size(), 1u) << "NewPlayer is raised once";
    EXPECT_EQ(Calls("POST", "users").size(), 1u);
    EXPECT_EQ(m_advertisingRequests, 2) << "asked once per run by each";
}

TEST_F(PlayerAccountTest, LaterLaunchFetchesTheStoredPlayerSignedWithTheStoredKey)
{
    Launch();
    UntilRecordHeld();
    const std::string id = PlayerHandler::GetPlayerID();
    ASSERT_FALSE(id.empty());
    // The backend's call list goes on across the restart, so this count marks where the second run
    // begins.
    const size_t callsOfFirstRun = s_live->CallCount();
    // The player's consent record travels with the fetched player.
    bool decoded = false;
    // Set between the runs, so that only the fetch of the second run can deliver the consent
    // record.
    s_live->SetPlayerHelpers(id, JSON::JsonDecode(R"({"consents_1": {"object_id": "consents_1",
        "object_type": "gdpr_consent_record", "updated_on": 5,
        "consents": [{"consent_id": "privacy", "status": "consented", "device_time": 1700000000123}]}})",
                                                  decoded)
                                     .AsTable());
    ASSERT_TRUE(decoded);

    Restart();
    PlayerHandler* handler = Launch();
    UntilRecordHeld();

    const std::vector<BackendCall> all = s_live->Calls();
    const std::vector<BackendCall> secondRun(all.begin() + static_cast<std::ptrdiff_t>(callsOfFirstRun), all.end());
    // One call in total means the fetch was not followed by an update: the first run already
    // stored the country "GB" and the identifier's hash with the backend.
    ASSERT_EQ(secondRun.size(), 1u) << "the record already has a country and the advertising id hash";
    EXPECT_EQ(secondRun[0].http.method, "GET");
    EXPECT_EQ(secondRun[0].endpoint, "users/" + id);
    EXPECT_TRUE(secondRun[0].signatureValid);
    EXPECT_EQ(JSON::JsonEncode(ArgsOf(secondRun[0]).Get("player_ids")).value_or(""), "[\"" + id + "\"]");

    EXPECT_TRUE(m_newPlayers.empty()) << "a fetched player is not new";
    EXPECT_EQ(m_countryChanges, 0) << "the first record of a run never announces a change";
    EXPECT_EQ(handler->GetPlayer()->country, "GB");

    // ... and reaches the consent manager.
    const auto& record = Core::GDPR::GDPRManager::Instance()->GetConsentRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->consents);
    ASSERT_EQ(record->consents->size(), 1u);
    auto& consent = *record->consents->front();
    EXPECT_EQ(consent.consent_id, "privacy");
    EXPECT_EQ(consent.status, "consented");
    // The value exceeds 32 bits, so it also shows that the time is carried in full through
    // decoding and encoding.
    EXPECT_EQ(consent.device_time, 1700000000123);
    EXPECT_EQ(JSON::JsonEncode(JsonValue(consent.GenerateHashTable(true))).value_or(""),
              R"({"consent_id":"privacy", "status":"consented", "device_time":1700000000123})")
        << "its keys are uploadable";
}

TEST_F(PlayerAccountTest, FailedOrEmptyCreationLeavesTheInstallationWithoutAPlayer)
{
    struct Case
    {
        const char* name;
        ContentReply reply;
    };
    // The second case is a success by its status code and even carries a key, but without a player
    // id the account must not treat it as a created player.
    const std::vector<Case> cases = {
        {"server error", ContentReply::Code(500, "Internal error")},
        {"success naming no player", ContentReply::Code(201, "Created", JsonTable{{"creation_key", JsonValue("k")}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case begins as a fresh run, with the stored key removed and the backend reset, so
        // nothing from the case before can count towards it. The reply is queued after the reset
        // and before the launch, ready for the first creation request.
        Restart();
        Platform::CredentialStore::Shared().DeleteKey("authCreationKey");
        s_live->Reset();
        s_live->Enqueue("POST", "users", c.reply);
        Launch();
        // Waits for the call itself because no record will ever arrive here, so UntilRecordHeld
        // would time out.
        ASSERT_TRUE(PumpUntil([] { return s_live->CallCount() == 1; }));
        Settle();

        EXPECT_EQ(s_live->CallCount(), 1u) << "the account retries nothing";
        EXPECT_FALSE(PlayerHandler::HasAuthPlayer());
        EXPECT_EQ(PlayerHandler::Instance()->GetPlayer(), nullptr);
        EXPECT_TRUE(m_newPlayers.empty());
        // In the second case the reply contained the key "k"; it must not be kept without its
        // player.
        EXPECT_EQ(Platform::CredentialStore::Shared().GetString("authCreationKey"), "");
    }
}

TEST_F(PlayerAccountTest, FetchedRecordsReplaceTheHeldOneAndAnnounceCountryChanges)
{
    // With an identity already stored the account fetches this player instead of creating one.
    StoreIdentity("player-7", "creation-key-7");
    const std::string hash = IndependentMd5("38400000-8CF0-11BD-B23E-10B96E40000D");
    // Each field matches what the device would report or is already filled, so the launch has no
    // reason to send an update. That leaves the later updates to the events sent by the test.
    s_live->SetPlayerFields("player-7", JsonTable{{"country", JsonValue("FR")},
                                                  {"push_notification_token", JsonValue("token-1")},
                                                  {"advertising_id", JsonValue(hash)},
                                                  {"record_analytics", JsonValue(true)}});
    PlayerHandler* handler = Launch();
    // A token before any record is held is dropped.
    AppDelegateLoudspeaker::RegisteredForRemoteNotifications.Send("token-early");
    UntilRecordHeld();
    EXPECT_EQ(s_live->CallCount(), 1u) << "only the fetch: country, token and advertising id are current";
    EXPECT_TRUE(handler->GetPlayer()->recordAnalytics);

    // The same token sends nothing; an empty code and a later second code are ignored.
    AppDelegateLoudspeaker::RegisteredForRemoteNotifications.Send("token-1");
    // The empty code must not use up the run's one country update: "DE" still goes out after it,
    // while "IT" comes too late.
    Core::DeviceSettings::RecievedCountryCode.Send("");
    Core::DeviceSettings::RecievedCountryCode.Send("DE");
    Core::DeviceSettings::RecievedCountryCode.Send("IT");
    Settle();
    // Sent only after the country update has been answered, which fixes the order of the two
    // updates checked below.
    AppDelegateLoudspeaker::RegisteredForRemoteNotifications.Send("token-2");
    Settle();

    const std::vector<BackendCall> updates = Calls("PUT", "users/player-7");
    ASSERT_EQ(updates.size(), 2u);
    // Comparing the whole encoded table also catches extra fields, for example a token sent along
    // with the country.
    EXPECT_EQ(JSON::JsonEncode(JsonValue(ArgsOf(updates[0]))).value_or(""),
              R"({"limit":1000, "sort_by":"new", "country":"DE"})");
    EXPECT_EQ(JSON::JsonEncode(JsonValue(ArgsOf(updates[1]))).value_or(""),
              R"({"limit":1000, "sort_by":"new", "push_notification_token":"token-2"})");
    EXPECT_EQ(handler->GetPlayer()->country, "DE");
    EXPECT_EQ(handler->GetPlayer()->pushNotificationToken, "token-2");
    // The first record, with "FR", announces nothing. The reply with "DE" is the single change,
    // and the reply to the token update still says "DE".
    EXPECT_EQ(m_countryChanges, 1) << "FR to DE; the token reply keeps DE";
    for (const BackendCall& call : s_live->Calls())
    {
        // Target and body are both searched, since an argument could travel in either.
        EXPECT_EQ(call.http.target.find("token-early"), std::string::npos);
        EXPECT_EQ(call.http.body.find("token-early"), std::string::npos);
    }
}

TEST_F(PlayerAccountTest, AnOlderCopyOfTheHeldRecordArrivingLateIsIgnored)
{
    // Builds a record through the same parsing a reply goes through, with only its update time and
    // country varying.
    auto record = [](int64_t updatedOn, const std::string& country)
    {
        auto player = std::make_shared<Player>();
        player->ParseResponse(JSON::JsonDecode(R"({"object_type": "player", "object_id": "player-7", "updated_on": )" +
                                               std::to_string(updatedOn) + R"(, "country": ")" + country + "\"}"),
                              true);
        return player;
    };
    PlayerHandler* handler = Launch();
    // As the first record of the run, "FR" at 10 announces nothing; "DE" at 30 replaces it and
    // raises the count to 1.
    handler->SetPlayer(record(10, "FR"));
    handler->SetPlayer(record(30, "DE"));
    ASSERT_EQ(m_countryChanges, 1);
    // The reply of an update sent before the last one, answered by the backend earlier.
    handler->SetPlayer(record(20, "FR"));
    // The copy from 20 is older than the held 30, so neither the country nor the count moves.
    EXPECT_EQ(handler->GetPlayer()->country, "DE");
    EXPECT_EQ(m_countryChanges, 1);
    // The same time with the same country announces nothing. The record from 40 is newer and
    // changes "DE" to "IT", so the count ends at 2.
    handler->SetPlayer(record(30, "DE"));
    handler->SetPlayer(record(40, "IT"));
    EXPECT_EQ(handler->GetPlayer()->country, "IT");
    EXPECT_EQ(m_countryChanges, 2);
}

TEST_F(PlayerAccountTest, CountryCodeBeforeThePlayerExistsDoesNotUseUpTheRunsUpdate)
{
    Launch();
    // Not started yet, so no player id is stored: this update could never be sent.
    Core::DeviceSettings::RecievedCountryCode.Send("DE");
    UntilRecordHeld();

    const std::vector<BackendCall> updates = UpdatesWith(PlayerHandler::GetPlayerID(), "country");
    // A single update carrying "GB" shows both that the early "DE" was not held back for later and
    // that it did not block the real one.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(ArgsOf(updates[0]).Get("country").AsString(), "GB") << "the device's code, asked for by the new record";
}

// One combination of tracking permission and stored hash, with whether an update is expected from
// it.
struct AdvertisingCase
{
    const char* name;
    bool trackingEnabled;
    // The record's "advertising_id" is already the identifier's hash.
    bool recordHoldsHash;
    bool expectUpdate;
};

// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const AdvertisingCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlayerAdvertisingIdTest : public PlayerAccountTest, public ::testing::WithParamInterface<AdvertisingCase>
{
};

TEST_P(PlayerAdvertisingIdTest, OnlyTheChangedHashOfATrackableIdentifierIsSent)
{
    const AdvertisingCase& c = GetParam();
    // Has to be set before the launch, because the source reads it when the account asks.
    m_trackingEnabled = c.trackingEnabled;
    const std::string hash = IndependentMd5("38400000-8CF0-11BD-B23E-10B96E40000D");
    StoreIdentity("player-7", "creation-key-7");
    // The country is filled in so that no country update is sent, and a PUT can then only stem
    // from the advertising identifier.
    JsonTable fields{{"country", JsonValue("FR")}};
    if (c.recordHoldsHash)
    {
        fields.Set("advertising_id", JsonValue(hash));
    }
    s_live->SetPlayerFields("player-7", fields);
    Launch();
    UntilRecordHeld();

    const std::vector<BackendCall> updates = Calls("PUT", "users/player-7");
    if (c.expectUpdate)
    {
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(ArgsOf(updates[0]).Get("advertising_id").AsString(), hash);
        // The reply to the update has replaced the held record, so the hash is visible there too.
        EXPECT_EQ(PlayerHandler::Instance()->GetPlayer()->advertisingID, hash);
    }
    else
    {
        EXPECT_TRUE(updates.empty());
    }
    EXPECT_EQ(m_advertisingRequests, 2) << "once by the account, once by the consent manager";
    // The raw identifier never leaves the device, in any spelling.
    for (const BackendCall& call : s_live->Calls())
    {
        // Joins target and body so that one search covers both. The text looked for is the
        // identifier's first group.
        std::string wire = call.http.target + call.http.body;
        for (char& ch : wire)
        {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values, which a plain char may hold.
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(wire.find("38400000"), std::string::npos);
    }
}

// An update is expected only when tracking is on and the record lacks the hash. The lambda turns
// each name into part of the test's name, so names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(PlayerAccount, PlayerAdvertisingIdTest,
                         ::testing::Values(AdvertisingCase{"NewHash", true, false, true},
                                           AdvertisingCase{"SameHash", true, true, false},
                                           AdvertisingCase{"TrackingOff", false, false, false}),
                         [](const ::testing::TestParamInfo<AdvertisingCase>& info) { return info.param.name; });

TEST(PlayerExtensionsTest, FindsTheFirstAcquisitionWithTheCampaignHash)
{
    Player player;
    EXPECT_EQ(GrovikObjects::PlayerExtensions::GetAcquisitionWithCampaignHash(player, "c1"), nullptr)
        << "no acquisitions at all";
    // The null entry sits before the first match, so the search has to step over it. Two entries
    // share "c1", and their sources "b" and "c" show which one was returned.
    player.ParseResponse(JSON::JsonDecode(R"({"object_type": "player", "acquisition": [
        {"campaign_hash": "c0", "source": "a"}, null, {"campaign_hash": "c1", "source": "b"},
        {"campaign_hash": "c1", "source": "c"}]})"),
                         true);
    const auto found = GrovikObjects::PlayerExtensions::GetAcquisitionWithCampaignHash(player, "c1");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->source, "b");
    EXPECT_EQ(GrovikObjects::PlayerExtensions::GetAcquisitionWithCampaignHash(player, "c9"), nullptr);
    // None of the entries above counts as organic, so this lookup finds nothing although the list
    // is filled.
    EXPECT_EQ(GrovikObjects::PlayerExtensions::GetOrganicAcquisition(player), nullptr);
}
