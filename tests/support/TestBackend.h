#pragma once

#include "support/TestHttpsServer.h"

#include "core/JsonValue.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport
{

class TestCertificates;

// One call as the loopback backend understood it.
struct BackendCall
{
    RecordedRequest http;
    // The path after the base address's "/": "users", "users/p-1", "zorblit/levels", "/postcards".
    std::string endpoint;
    // The auth payload: the query string of a GET (decoded, in the order sent), the JSON body otherwise.
    JsonTable payload;
    // "auth_player_id": from the payload, or from the address's query for a body-carrying method.
    std::string playerId;
    // The "request_data" text as received, and decoded.
    std::string requestData;
    JsonTable requestDataTable;
    // The call carried "request_data_hash", and it equals HMAC-SHA256 (Base64) of the received
    // "request_data" text under the creation key the backend issued to the calling player.
    bool signedCall = false;
    bool signatureValid = false;

    std::string PayloadText(const std::string& key) const;
};

// The reply content of the backend's wire form:
//   {"response": "<JSON text of {\"status\": {\"code\", \"message\"}, \"resources\", \"time\"}>"}
struct ContentReply
{
    int httpStatus = 200;
    int code = 200;
    std::string message = "OK";
    // Left out of the status block (the client treats that as code -1).
    bool omitCode = false;
    JsonValue resources = JsonValue(JsonTable());
    // The server clock written into "time"; absent: the backend's clock; omitTime: no "time".
    std::optional<int64_t> time;
    bool omitTime = false;
    // Waited before answering.
    std::chrono::milliseconds delay{0};

    static ContentReply Ok(JsonTable resources = {});
    static ContentReply Code(int code, std::string message, JsonTable resources = {});
};

using BackendHandler = std::function<TestReply(const BackendCall&)>;

// One change of an upload to "partial-online-data", as the economy model took it.
struct MutationRecord
{
    std::string playerId;
    int64_t index = 0;
    // "bank" or "base_inventory".
    std::string objectType;
    // The currency or item code.
    std::string code;
    int64_t amount = 0;
    // False: the index was at or below the highest one applied (sent again), or above the
    // scripted apply limit; nothing changed.
    bool applied = false;
};

// One consent entry of a PUT to "gdpr/consent", as received.
struct ConsentEntry
{
    // Empty for a call made before a player exists.
    std::string playerId;
    std::string consentId;
    std::string status;
    int64_t deviceTime = 0;
};

// How the economy model answers the uploads to "partial-online-data" from now on.
struct UploadBehaviour
{
    // Apply only the indexes up to this one (none: every new index).
    std::optional<int64_t> applyUpTo;
    // Report this "current_mutation_index" (none: the highest index applied).
    std::optional<int64_t> reportIndex;
    // The next so many uploads are applied, then their connection is closed without a reply.
    int dropReplies = 0;
    // The next so many uploads apply nothing and answer content code 500.
    int failUploads = 0;
    // The next so many uploads are applied, then their reply waits `holdFor` (a client killed
    // meanwhile never hears that they were applied).
    int holdReplies = 0;
    std::chrono::milliseconds holdFor{30000};
};

// A loopback backend over TLS on top of TestHttpsServer. It decodes the client's auth payload,
// verifies request signatures, records every call and answers in the wire form: first from
// the replies queued for the call's method and endpoint (then for "*"), then from a handler
// set for them, then from its built-in behaviour:
//   POST "users": creates a player (new id and creation key) and answers its record;
//   GET "users/<id>": the record of a known player, with its helper objects;
//   PUT "users/<id>": takes the update's values into the player's record and answers it;
//   GET/PUT "player-game_storage": the calling player's legacy table ("stored_data");
//   GET/PUT "player-game-multi-storage/<bucket>": the calling player's copy of one bucket;
//     a GET of a copy that does not exist answers no hits;
//   the economy model, per player: GET "bank" and GET "inventory" answer the player's bank
//     ("bank") and inventory ("base_inventory"); POST "partial-online-data" applies the
//     uploaded "queue" in "mutation_index" order, each index once (an index at or below the
//     highest applied is taken as sent again), and answers "mutation_history_data" with the
//     highest index applied, plus the new bank and inventory as helper objects when
//     "returned_object_types" names them; GET "currencies", "inventory-items" and "products"
//     answer the catalogue documents set for them (else the folder's file, else no hits);
//   PUT "gdpr/consent": records each entry of "consent_list" (any caller, also one without a
//     player) and answers no resources;
//   GET "quests": the quest documents and the quest order set for it, likewise;
//   GET <endpoint> with a folder set: "<folder>/<endpoint>.json" holds the reply's resources;
//     a path ending in ".bundle" is answered with the bytes of "<folder>/<path>" as they are;
//   anything else: content code 404.
// A call that carries a signature which does not verify, or a call of a known player without
// one, is answered with content code 401 (unless verification is switched off).
class TestBackend
{
public:
    explicit TestBackend(const TestCertificates& certificates);
    ~TestBackend();
    TestBackend(const TestBackend&) = delete;
    TestBackend& operator=(const TestBackend&) = delete;

    void Start();
    void Stop();
    // "https://127.0.0.1:<port>/".
    std::string BaseUrl() const;
    TestHttpsServer& Http() { return m_server; }

    // Forgets queued replies, handlers, recorded calls and created players with their records
    // and stored data (not the folder).
    void Reset();
    // Forgets queued replies, handlers and recorded calls only.
    void ForgetCalls();

    void Enqueue(const std::string& method, const std::string& endpoint, TestReply reply);
    void Enqueue(const std::string& method, const std::string& endpoint, const ContentReply& reply);
    void SetHandler(const std::string& method, const std::string& endpoint, BackendHandler handler);

    // A player the backend knows, with the key it verifies that player's signatures with.
    void AddPlayer(const std::string& playerId, const std::string& creationKey);
    std::string CreationKeyOf(const std::string& playerId) const;
    // The player's record as the backend answers it: the document keys plus every value set
    // here or by an update (a known player without one answers the bare document keys).
    void SetPlayerFields(const std::string& playerId, const JsonTable& fields);
    JsonTable PlayerRecordOf(const std::string& playerId) const;
    // Documents answered as "helper_objects" with every fetch of the player (id -> document).
    void SetPlayerHelpers(const std::string& playerId, const JsonTable& helpers);
    // A player's stored game data: the legacy table under an empty key, else one bucket's copy.
    void SetStoredData(const std::string& playerId, const std::string& storageKey, const JsonTable& data);
    std::optional<JsonTable> StoredDataOf(const std::string& playerId, const std::string& storageKey) const;
    void SetVerifySignatures(bool verify);

    // The economy model. Balances are set as code -> amount tables of integers.
    void SetBank(const std::string& playerId, const JsonTable& balances);
    void SetInventory(const std::string& playerId, const JsonTable& balances);
    JsonTable BankOf(const std::string& playerId) const;
    JsonTable InventoryOf(const std::string& playerId) const;
    // The highest change index applied for the player (0 before any).
    int64_t AppliedIndexOf(const std::string& playerId) const;
    // Every uploaded change in arrival order, applied or not.
    std::vector<MutationRecord> MutationRecords() const;
    void SetUploadBehaviour(const UploadBehaviour& behaviour);
    // Every consent entry received, in arrival order.
    std::vector<ConsentEntry> ConsentEntries() const;
    // The documents (and helper objects) GET <endpoint> answers: "currencies",
    // "inventory-items", "products" or "quests" (quests as hits, the quest order as a helper).
    // Each answer stamps them with a new "updated_on".
    void SetCatalogue(const std::string& endpoint, const JsonList& documents, const JsonList& helpers = {});
    // Serves GET requests from JSON files.
    void ServeFolder(const std::filesystem::path& folder);
    // Epoch milliseconds written as "time" (the system clock by default).
    void SetClock(std::function<int64_t()> clock);

    std::vector<BackendCall> Calls() const;
    size_t CallCount() const;
    // The recorded calls of an endpoint, in arrival order.
    std::vector<BackendCall> CallsTo(const std::string& endpoint) const;
    // Polls (real time) until at least `count` calls arrived.
    bool WaitForCalls(size_t count, std::chrono::milliseconds timeout) const;

    // The wire form.
    static TestReply Content(const ContentReply& reply, int64_t serverTime);
    static std::string Envelope(const JsonTable& content);
    // {"message", "status"}: an error raised before the backend's own handling.
    static TestReply MessageError(int httpStatus, const std::string& message);
    // Base64 of HMAC-SHA256 of `data` under `key`, computed independently of the client.
    static std::string Sign(const std::string& key, const std::string& data);

private:
    struct State;

    TestHttpsServer m_server;
    std::shared_ptr<State> m_state;
};

} // namespace TestSupport
