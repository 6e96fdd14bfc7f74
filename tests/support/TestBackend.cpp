/*
 * Plays the game's backend in memory behind a local HTTPS server. Each request is decoded,
 * recorded and checked for its signature, then answered by the first of these that applies: a
 * queued reply, a registered handler, or the built-in model of players, storage, economy and
 * consent with its folder of files. One State object holds everything, and a single non-recursive
 * mutex guards it between the server's requests and the test's own setters and getters. Helpers
 * marked as running under the lock must be called with it held, and must not take it again.
 */
#include "support/TestBackend.h"

#include "support/TestCertificates.h"

#include "core/JSON.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace TestSupport
{

namespace
{

// Returns 0 to 15 for a hex digit of either case and -1 for anything else, which FormDecode uses
// to tell a real escape from a stray percent sign.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// Form decoding: "+" is a space, "%xx" a byte.
std::string FormDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
        {
            decoded.push_back(' ');
        }
        else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The index skips the two digits here and
            // the loop skips the percent sign. An incomplete or non-hex escape such as "%4" at the
            // end falls to the branch below and stays as written.
            decoded.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        }
        else
        {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// The query of a request target as key/value pairs in the order sent.
JsonTable ParseQuery(const std::string& target)
{
    JsonTable table;
    const size_t question = target.find('?');
    if (question == std::string::npos)
    {
        return table;
    }
    std::string_view query(target);
    query.remove_prefix(question + 1);
    while (!query.empty())
    {
        const size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        const size_t equals = pair.find('=');
        // Key and value are split before they are decoded, so an encoded "&" or "=" inside a value
        // is not taken for a separator: "a=1%262" gives the key "a" with the value "1&2".
        const std::string key = FormDecode(pair.substr(0, equals));
        // A key without an equals sign gets an empty string, the same as a key followed by "=" and
        // nothing else.
        const std::string value = equals == std::string_view::npos ? std::string() : FormDecode(pair.substr(equals + 1));
        table.Set(key, JsonValue(value));
        if (amp == std::string_view::npos)
        {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return table;
}

// Makes the secret a new player signs with: 16 random bytes written as 32 lower-case hex digits,
// the high half of each byte first, so 0xAF becomes "af".
std::string RandomKey()
{
    unsigned char bytes[16] = {};
    RAND_bytes(bytes, sizeof(bytes));
    static constexpr char HEX[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes)
    {
        key.push_back(HEX[byte >> 4]);
        key.push_back(HEX[byte & 0x0F]);
    }
    return key;
}

// Milliseconds since the epoch by the wall clock, the unit of the "time" and "updated_on" values.
// It is the backend's clock until a test sets another.
int64_t SystemMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The document keys each player starts with. Fields set by a test or by a user update are laid
// over these afterwards and may replace them.
JsonTable PlayerRecord(const std::string& id, int64_t time)
{
    return JsonTable{{"object_type", JsonValue("player")},
                     {"object_id", JsonValue(id)},
                     {"created_on", JsonValue(time)},
                     {"updated_on", JsonValue(time)},
                     {"deleted_on", JsonValue(int64_t{0})},
                     // A live backend records every event of its players unless told otherwise.
                     {"record_analytics", JsonValue(true)}};
}

// A folder file for an endpoint (with the suffix appended); nothing for endpoints that would
// leave the folder.
std::optional<std::filesystem::path> FolderFile(const std::filesystem::path& folder, const std::string& endpoint,
                                                const std::string& suffix = ".json")
{
    std::string relative = endpoint;
    // Leading slashes must go, because joining a folder with an absolute path would drop the
    // folder and yield the absolute path alone.
    while (!relative.empty() && relative.front() == '/')
    {
        relative.erase(relative.begin());
    }
    if (relative.empty())
    {
        return std::nullopt;
    }
    std::filesystem::path path(relative);
    for (const auto& part : path)
    {
        // Checking each part, not just the start, also catches "a/../../b". An empty part comes
        // from a trailing slash, which names no file.
        if (part == ".." || part == "." || part.empty())
        {
            return std::nullopt;
        }
    }
    // The suffix is appended to the whole endpoint, so "quests" becomes "quests.json" in the
    // folder and "a/b" becomes "b.json" in its subfolder "a".
    return folder / (relative + suffix);
}

// Asset bundles, promotion videos and images: served as they lie in the folder.
bool IsPlainFile(const std::string& endpoint)
{
    for (const std::string suffix : {".bundle", ".mp4", ".png"})
    {
        // The endpoint must be longer than the suffix, so a bare ".png" does not count as a plain
        // file and is looked up as a document instead.
        if (endpoint.size() > suffix.size() &&
            endpoint.compare(endpoint.size() - suffix.size(), suffix.size(), suffix) == 0)
        {
            return true;
        }
    }
    return false;
}

// Folder documents may name files of this backend: "${BACKEND}" stands for its address.
std::string WithBackendAddress(std::string text, const std::string& address)
{
    static const std::string PLACEHOLDER = "${BACKEND}";
    // The search goes on behind the inserted address, so the inserted text is never scanned again
    // and the loop ends whatever the address contains.
    for (size_t at = text.find(PLACEHOLDER); at != std::string::npos; at = text.find(PLACEHOLDER, at + address.size()))
    {
        text.replace(at, PLACEHOLDER.size(), address);
    }
    return text;
}

} // namespace

// Gives a payload value as text for comparing: a string without quotes, any other value as its
// JSON. A missing key and a value that cannot be encoded both give an empty string.
std::string BackendCall::PayloadText(const std::string& key) const
{
    const JsonValue* value = payload.Find(key);
    if (value == nullptr)
    {
        return std::string();
    }
    if (value->IsString())
    {
        return value->AsString();
    }
    return JSON::JsonEncode(*value).value_or(std::string());
}

// Code, message and HTTP status keep the defaults of ContentReply; just the resources are filled
// in.
ContentReply ContentReply::Ok(JsonTable resources)
{
    ContentReply reply;
    reply.resources = JsonValue(std::move(resources));
    return reply;
}

// Sets the code inside the answer's status object. The HTTP status is a separate field and keeps
// its default, so a 401 made here is a code in the body, not on the HTTP line.
ContentReply ContentReply::Code(int code, std::string message, JsonTable resources)
{
    ContentReply reply;
    reply.code = code;
    reply.message = std::move(message);
    reply.resources = JsonValue(std::move(resources));
    return reply;
}

// Everything the backend knows. TestBackend owns it through a shared pointer and the server's
// handler reaches it through a weak one.
struct TestBackend::State
{
    mutable std::mutex mutex;
    std::vector<BackendCall> calls;
    // (method, endpoint) -> replies still to be given, oldest first. They are functions of the
    // server time so that a reply can be stamped when it is sent rather than when it is queued.
    std::map<std::pair<std::string, std::string>, std::deque<std::function<TestReply(int64_t)>>> queued;
    std::map<std::pair<std::string, std::string>, BackendHandler> handlers;
    // Player id -> creation key. Being in this map is what makes a player known, and the key is
    // what its signatures are checked with.
    std::map<std::string, std::string> players;
    // Player id -> the values of its record beyond the document keys.
    std::map<std::string, JsonTable> playerFields;
    // Player id -> objects sent as "helper_objects" when that player's record is fetched.
    std::map<std::string, JsonTable> playerHelpers;
    // (player id, storage key; "" for the legacy table) -> stored data.
    std::map<std::pair<std::string, std::string>, JsonTable> storedData;
    // Every answered document carries a later "updated_on" than the one before, so the
    // client's cache always takes the newest copy.
    int64_t lastUpdate = 0;
    // The economy model: one bank and inventory per player, with the highest change applied.
    struct Economy
    {
        std::map<std::string, int64_t> bank;
        std::map<std::string, int64_t> inventory;
        // The highest change index applied so far. Changes at or below it are recorded but not
        // applied again, which lets a client repeat an upload without counting it twice.
        int64_t appliedIndex = 0;
    };
    std::map<std::string, Economy> economies;
    // Endpoint -> (documents, helper objects).
    std::map<std::string, std::pair<JsonList, JsonList>> catalogues;
    UploadBehaviour upload;
    std::vector<MutationRecord> mutationRecords;
    std::vector<ConsentEntry> consentEntries;
    int nextPlayer = 1;
    bool verify = true;
    std::filesystem::path folder;
    // Where this backend answers, for the folder documents' "${BACKEND}".
    std::string baseUrl;
    // Called while the mutex is held, so a clock set by a test must not call back into the
    // backend.
    std::function<int64_t()> clock = SystemMillis;

    // Takes the mutex itself, so it must be called before a caller locks. Answer reads it once and
    // passes the value on as "now" to the queued replies and the built-in answers.
    int64_t ServerTime() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return clock ? clock() : SystemMillis();
    }

    // Turns a raw request into a call: endpoint, payload, player, inner request data and signature
    // result. It locks briefly for the key lookup, so the caller must not hold the mutex.
    BackendCall Decode(const RecordedRequest& request) const
    {
        BackendCall call;
        call.http = request;
        // Endpoints are written without the leading slash throughout, so "/users/player-1" is
        // matched as "users/player-1".
        call.endpoint = request.path.empty() ? std::string() : request.path.substr(1);
        JsonTable query = ParseQuery(request.target);
        if (request.method == "GET" || request.method == "HEAD")
        {
            call.payload = query;
        }
        else
        {
            // A body that does not decode to a table leaves the payload empty; the call is still
            // recorded and answered.
            JsonValue body = JSON::JsonDecode(request.body);
            if (const JsonTable* table = body.TryTable())
            {
                call.payload = *table;
            }
        }
        // The player named in the payload wins; the query is the fallback for calls whose body
        // does not name one. With neither, the player id stays empty.
        if (const std::string* player = call.payload.Get("auth_player_id").TryString())
        {
            call.playerId = *player;
        }
        else if (const std::string* player = query.Get("auth_player_id").TryString())
        {
            call.playerId = *player;
        }
        if (const std::string* data = call.payload.Get("request_data").TryString())
        {
            // The request data is JSON text inside a JSON value. The raw text is kept beside the
            // decoded table because the signature covers the exact characters, and encoding the
            // table again might not reproduce them.
            call.requestData = *data;
            const JsonValue decoded = JSON::JsonDecode(*data);
            if (const JsonTable* table = decoded.TryTable())
            {
                call.requestDataTable = *table;
            }
        }
        if (const std::string* hash = call.payload.Get("request_data_hash").TryString())
        {
            // A hash alone makes the call a signed one. It is valid only if the player is known
            // and signing the raw request data with the stored key gives the same text, so a
            // signed call from an unknown player is invalid.
            call.signedCall = true;
            std::lock_guard<std::mutex> lock(mutex);
            auto player = players.find(call.playerId);
            call.signatureValid = player != players.end() && Sign(player->second, call.requestData) == *hash;
        }
        return call;
    }

    // Under the lock.
    int64_t NextUpdate(int64_t now)
    {
        // Takes the clock unless that would repeat or go back: after 1000, a clock of 1000 gives
        // 1001 and a clock of 5000 gives 5000. A test clock that stands still therefore still
        // yields rising stamps.
        lastUpdate = std::max(now, lastUpdate + 1);
        return lastUpdate;
    }

    // Under the lock.
    JsonTable RecordOf(const std::string& id, int64_t time)
    {
        JsonTable record = PlayerRecord(id, time);
        auto fields = playerFields.find(id);
        if (fields != playerFields.end())
        {
            // Set last, so a stored field with the name of a document key, such as
            // "record_analytics", overrides the default.
            for (const auto& [key, value] : fields->second)
            {
                record.Set(key, value);
            }
        }
        return record;
    }

    // The shape of an answer with one document: "hits" holds it under its id and "order" lists
    // that id. Answers with several documents use the same two keys.
    static JsonTable Single(const std::string& id, JsonTable document)
    {
        return JsonTable{{"hits", JsonValue(JsonTable{{id, JsonValue(std::move(document))}})},
                         {"order", JsonValue(JsonList{JsonValue(id)})}};
    }

    // GET and PUT of the calling player's stored game data; nothing for other calls.
    std::optional<TestReply> Storage(const BackendCall& call, int64_t now)
    {
        static const std::string LEGACY = "player-game_storage";
        static const std::string MULTI = "player-game-multi-storage/";
        std::string storageKey;
        if (call.endpoint == LEGACY)
        {
            // The older endpoint has no key of its own and shares the map under an empty one,
            // while "player-game-multi-storage/slot" uses "slot". The multi endpoint with nothing
            // after its slash is not a storage call.
            storageKey.clear();
        }
        else if (call.endpoint.rfind(MULTI, 0) == 0 && call.endpoint.size() > MULTI.size())
        {
            storageKey = call.endpoint.substr(MULTI.size());
        }
        else
        {
            return std::nullopt;
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Checked even when signature checks are off, so a test must add the player before its
        // storage can be used.
        if (players.count(call.playerId) == 0)
        {
            return Content(ContentReply::Code(401, "Unknown player"), now);
        }
        const auto slot = std::make_pair(call.playerId, storageKey);
        if (call.http.method == "PUT")
        {
            // The data to store sits in the signed request data under "args" and "stored_data". If
            // it is missing or no table, the call gets a 400 and the stored copy stays as it was.
            const JsonTable* args = call.requestDataTable.Get("args").TryTable();
            const JsonTable* data = args != nullptr ? args->Get("stored_data").TryTable() : nullptr;
            if (data == nullptr)
            {
                return Content(ContentReply::Code(400, "stored_data missing"), now);
            }
            // Replaces the whole slot without merging. The code then runs on into the lookup
            // below, so a PUT answers with the document it has just stored.
            storedData[slot] = *data;
        }
        else if (call.http.method != "GET")
        {
            return std::nullopt;
        }
        auto stored = storedData.find(slot);
        if (stored == storedData.end())
        {
            // A slot never written is a success with no hits, not an error.
            return Content(ContentReply::Ok(JsonTable{{"hits", JsonValue(JsonTable())}, {"order", JsonValue(JsonList())}}),
                           now);
        }
        // Player and key together make the id, as in "storage-player-1-slot"; the older table gets
        // no key part.
        const std::string id = "storage-" + call.playerId + (storageKey.empty() ? std::string() : "-" + storageKey);
        const int64_t time = NextUpdate(now);
        JsonTable document{{"object_type", JsonValue(storageKey.empty() ? "player_game_storage" : "player_game_multi_storage")},
                           {"object_id", JsonValue(id)},
                           {"created_on", JsonValue(time)},
                           {"updated_on", JsonValue(time)},
                           {"deleted_on", JsonValue(int64_t{0})},
                           {"stored_data", JsonValue(stored->second)}};
        if (!storageKey.empty())
        {
            document.Set("storage_key", JsonValue(storageKey));
        }
        return Content(ContentReply::Code(call.http.method == "PUT" ? 203 : 200, "OK", Single(id, std::move(document))),
                       now);
    }

    // Under the lock: a document of the model with a new "updated_on".
    JsonTable Stamped(JsonTable document, int64_t now)
    {
        // "updated_on" is always renewed, while "created_on" and "deleted_on" are filled in only
        // when absent, so a test can supply its own, for example to mark a document as deleted.
        const int64_t time = NextUpdate(now);
        if (!document.Contains("created_on"))
        {
            document.Set("created_on", JsonValue(time));
        }
        document.Set("updated_on", JsonValue(time));
        if (!document.Contains("deleted_on"))
        {
            document.Set("deleted_on", JsonValue(int64_t{0}));
        }
        return document;
    }

    static JsonTable Balances(const std::map<std::string, int64_t>& balances)
    {
        JsonTable table;
        for (const auto& [code, amount] : balances)
        {
            table.Set(code, JsonValue(amount));
        }
        return table;
    }

    // Under the lock.
    JsonTable BankDocument(const std::string& playerId, int64_t now)
    {
        // Looking up the economy creates an empty one for a player without any, so a first request
        // gets a document with empty balances rather than an error.
        return Stamped(JsonTable{{"object_type", JsonValue("bank")},
                                 {"object_id", JsonValue("bank-" + playerId)},
                                 {"balances", JsonValue(Balances(economies[playerId].bank))}},
                       now);
    }
    JsonTable InventoryDocument(const std::string& playerId, int64_t now)
    {
        return Stamped(JsonTable{{"object_type", JsonValue("base_inventory")},
                                 {"object_id", JsonValue("inventory-" + playerId)},
                                 {"player_id", JsonValue(playerId)},
                                 {"balances", JsonValue(Balances(economies[playerId].inventory))}},
                       now);
    }

    // Under the lock: the documents of a list answered as hits (and helpers) in their order.
    JsonTable CatalogueResources(const JsonList& documents, const JsonList& helpers, int64_t now)
    {
        JsonTable hits;
        JsonList order;
        for (const JsonValue& document : documents)
        {
            // Each document needs an "object_id", which becomes its key in "hits" and its entry in
            // "order". Every document gets its own, later stamp.
            const std::string id = document.AsTable().Get("object_id").AsString();
            hits.Set(id, JsonValue(Stamped(document.AsTable(), now)));
            order.emplace_back(id);
        }
        JsonTable resources{{"hits", JsonValue(std::move(hits))}, {"order", JsonValue(std::move(order))}};
        // Without helpers the key is left out altogether rather than sent as an empty table.
        if (!helpers.empty())
        {
            JsonTable helperObjects;
            for (const JsonValue& helper : helpers)
            {
                helperObjects.Set(helper.AsTable().Get("object_id").AsString(), JsonValue(Stamped(helper.AsTable(), now)));
            }
            resources.Set("helper_objects", JsonValue(std::move(helperObjects)));
        }
        return resources;
    }

    // Under the lock: applies one upload; nothing when one of its changes is malformed.
    std::optional<TestReply> ApplyUpload(const BackendCall& call, int64_t now)
    {
        const JsonTable* args = call.requestDataTable.Get("args").TryTable();
        const JsonList* queue = args != nullptr ? args->Get("queue").TryList() : nullptr;
        if (queue == nullptr)
        {
            return Content(ContentReply::Code(400, "queue missing"), now);
        }
        // The whole queue is read and checked before anything is applied, so one malformed change
        // rejects the upload with balances and records untouched.
        std::vector<MutationRecord> changes;
        for (const JsonValue& element : *queue)
        {
            const JsonTable& change = element.AsTable();
            const JsonTable& parameters = change.Get("parameters").AsTable();
            MutationRecord record;
            record.playerId = call.playerId;
            record.objectType = change.Get("object_type").AsString();
            const bool bank = record.objectType == "bank";
            // Bank changes name a "currency_code" and inventory changes an "item_code"; the object
            // type decides which is required. Any other type is refused below.
            const JsonValue& code = parameters.Get(bank ? "currency_code" : "item_code");
            if (!change.Get("mutation_index").IsInteger() || !parameters.Get("amount").IsInteger() || !code.IsString() ||
                (!bank && record.objectType != "base_inventory"))
            {
                return Content(ContentReply::Code(400, "malformed change in the queue"), now);
            }
            record.index = change.Get("mutation_index").AsLong();
            record.amount = parameters.Get("amount").AsLong();
            record.code = code.AsString();
            changes.push_back(std::move(record));
        }
        // The comparison with the applied index works only in ascending order: with changes 5 and
        // 4, taking 5 first would make 4 look old. The stable sort keeps changes of equal index in
        // the order sent.
        std::stable_sort(changes.begin(), changes.end(),
                         [](const MutationRecord& a, const MutationRecord& b) { return a.index < b.index; });
        // A scripted failure comes after the checks and before the changes, so it leaves no trace
        // in balances or records and the same upload can succeed later. Malformed uploads do not
        // use up the count.
        if (upload.failUploads > 0)
        {
            --upload.failUploads;
            return Content(ContentReply::Code(500, "upload failed (scripted)"), now);
        }
        Economy& economy = economies[call.playerId];
        for (MutationRecord& change : changes)
        {
            // With 3 applied, the sorted indexes 4, 4 and 5 apply the first 4, skip the second and
            // apply 5. With applyUpTo at 4, the 5 is skipped as well. Indexes may leap; just their
            // order counts.
            change.applied = change.index > economy.appliedIndex && (!upload.applyUpTo || change.index <= *upload.applyUpTo);
            if (change.applied)
            {
                (change.objectType == "bank" ? economy.bank : economy.inventory)[change.code] += change.amount;
                economy.appliedIndex = change.index;
            }
            // Skipped changes are recorded too, with applied false, so a test can see what was
            // sent as well as what took effect.
            mutationRecords.push_back(change);
        }
        // The changes have already taken effect here. Dropping the reply leaves the client unsure
        // of that, and a repeat of the same indexes changes no balance.
        if (upload.dropReplies > 0)
        {
            --upload.dropReplies;
            return TestReply::Drop();
        }
        const std::string id = "mutation-history-" + call.playerId;
        // Tells the client how far its changes were applied. A scripted reportIndex replaces the
        // number in the answer only; the economy keeps its real index.
        JsonTable history = Stamped(JsonTable{{"object_type", JsonValue("mutation_history_data")},
                                              {"object_id", JsonValue(id)},
                                              {"current_mutation_index",
                                               JsonValue(upload.reportIndex.value_or(economy.appliedIndex))}},
                                    now);
        JsonTable resources = Single(id, std::move(history));
        JsonTable helpers;
        // Balances are sent only for the types the upload asked for. They are read after the
        // changes were applied, so they include this upload.
        if (const JsonList* types = args->Get("returned_object_types").TryList())
        {
            for (const JsonValue& type : *types)
            {
                if (type.AsString() == "bank")
                {
                    helpers.Set("bank-" + call.playerId, JsonValue(BankDocument(call.playerId, now)));
                }
                else if (type.AsString() == "base_inventory")
                {
                    helpers.Set("inventory-" + call.playerId, JsonValue(InventoryDocument(call.playerId, now)));
                }
            }
        }
        if (!helpers.Empty())
        {
            resources.Set("helper_objects", JsonValue(std::move(helpers)));
        }
        TestReply reply = Content(ContentReply::Ok(std::move(resources)), now);
        if (upload.holdReplies > 0)
        {
            // A held reply is built in full now and delayed afterwards, so its balances and stamps
            // are those of this moment, even if other uploads arrive while it waits.
            --upload.holdReplies;
            reply.delay = upload.holdFor;
        }
        return reply;
    }

    // The economy endpoints and the quests; nothing for other calls (and for a catalogue
    // endpoint without documents set, so a folder may answer it).
    std::optional<TestReply> EconomyCall(const BackendCall& call, int64_t now)
    {
        const std::string& endpoint = call.endpoint;
        // Endpoint and method are sorted out before the lock is taken, so unrelated calls leave
        // without it and go on to the next part of BuiltIn.
        const bool catalogue = endpoint == "currencies" || endpoint == "inventory-items" || endpoint == "products" ||
                               endpoint == "quests";
        const bool player = (endpoint == "bank" || endpoint == "inventory") && call.http.method == "GET";
        const bool uploadCall = endpoint == "partial-online-data" && call.http.method == "POST";
        if (!catalogue && !player && !uploadCall)
        {
            return std::nullopt;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (catalogue)
        {
            auto found = catalogues.find(endpoint);
            if (call.http.method != "GET" || found == catalogues.end())
            {
                return std::nullopt;
            }
            return Content(ContentReply::Ok(CatalogueResources(found->second.first, found->second.second, now)), now);
        }
        // With signature checks on, the player must be known. With them off any non-empty id will
        // do, and its economy is created on first use.
        if (call.playerId.empty() || (verify && players.count(call.playerId) == 0))
        {
            return Content(ContentReply::Code(401, "Unknown player"), now);
        }
        if (uploadCall)
        {
            return ApplyUpload(call, now);
        }
        const bool bank = endpoint == "bank";
        const std::string id = (bank ? "bank-" : "inventory-") + call.playerId;
        JsonTable document = bank ? BankDocument(call.playerId, now) : InventoryDocument(call.playerId, now);
        return Content(ContentReply::Ok(Single(id, std::move(document))), now);
    }

    // PUT "gdpr/consent": the entries of "consent_list".
    std::optional<TestReply> ConsentCall(const BackendCall& call, int64_t now)
    {
        if (call.http.method != "PUT" || call.endpoint != "gdpr/consent")
        {
            return std::nullopt;
        }
        // The player is not looked up here, so consent is accepted from an unknown or empty id,
        // and an entry simply carries the id the call had.
        const JsonTable* args = call.requestDataTable.Get("args").TryTable();
        const JsonList* list = args != nullptr ? args->Get("consent_list").TryList() : nullptr;
        if (list == nullptr)
        {
            return Content(ContentReply::Code(400, "No consent_list"), now);
        }
        std::lock_guard<std::mutex> lock(mutex);
        for (const JsonValue& item : *list)
        {
            // Elements that are no table are passed over, and the call still succeeds with the
            // remaining ones.
            const JsonTable* entry = item.TryTable();
            if (entry == nullptr)
            {
                continue;
            }
            ConsentEntry received;
            received.playerId = call.playerId;
            received.consentId = entry->Get("consent_id").AsString();
            received.status = entry->Get("status").AsString();
            received.deviceTime = entry->Get("device_time").AsLong();
            consentEntries.push_back(std::move(received));
        }
        return Content(ContentReply::Ok(), now);
    }

    // The backend's own answers, tried from the most specific to the general: consent, storage,
    // economy, users, plain files, folder documents, empty catalogues and finally a 404. It runs
    // without the mutex held, since the parts it calls take it themselves.
    TestReply BuiltIn(const BackendCall& call, int64_t now)
    {
        if (std::optional<TestReply> consent = ConsentCall(call, now))
        {
            return *consent;
        }
        if (std::optional<TestReply> storage = Storage(call, now))
        {
            return *storage;
        }
        if (std::optional<TestReply> economy = EconomyCall(call, now))
        {
            return *economy;
        }
        if (call.http.method == "POST" && call.endpoint == "users")
        {
            std::string id;
            std::string key = RandomKey();
            JsonTable resources;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Ids count up as "player-1", "player-2" and so on. The key must be stored
                // together with the id, because the new player's next call is already checked
                // against it.
                id = "player-" + std::to_string(nextPlayer++);
                players[id] = key;
                resources = Single(id, RecordOf(id, NextUpdate(now)));
            }
            // The creation answer is the one built-in reply that carries the key; fetching the
            // record later does not include it.
            resources.Set("creation_key", JsonValue(key));
            return Content(ContentReply::Code(201, "Created", std::move(resources)), now);
        }
        if ((call.http.method == "GET" || call.http.method == "PUT") && call.endpoint.rfind("users/", 0) == 0)
        {
            // Drops the six characters of "users/". An id that is not known falls through to the
            // folder and then to the 404.
            const std::string id = call.endpoint.substr(6);
            std::lock_guard<std::mutex> lock(mutex);
            if (players.count(id) > 0)
            {
                if (call.http.method == "PUT")
                {
                    // The update's values, as the user update sends them.
                    const JsonTable* args = call.requestDataTable.Get("args").TryTable();
                    for (const char* key : {"country", "push_notification_token", "advertising_id", "vendor_id",
                                            "name", "facebook_id"})
                    {
                        const JsonValue& value = args != nullptr ? args->Get(key) : JsonValue::NullValue();
                        // Missing and null values leave the stored field alone, so an update can
                        // change one of these fields but not clear it with null. Other keys in
                        // "args" are ignored.
                        if (!value.IsNull())
                        {
                            playerFields[id].Set(key, value);
                        }
                    }
                }
                JsonTable resources = Single(id, RecordOf(id, NextUpdate(now)));
                auto helpers = playerHelpers.find(id);
                // Helper objects go out with a GET only; the answer to an update holds just the
                // record.
                if (call.http.method == "GET" && helpers != playerHelpers.end())
                {
                    resources.Set("helper_objects", JsonValue(helpers->second));
                }
                return Content(ContentReply::Code(call.http.method == "PUT" ? 203 : 200, "OK", std::move(resources)),
                               now);
            }
        }
        std::filesystem::path folderCopy;
        std::string address;
        {
            // The lock covers only these copies, so reading a file from disk does not hold up
            // other requests.
            std::lock_guard<std::mutex> lock(mutex);
            folderCopy = folder;
            address = baseUrl;
        }
        // Must come before the document lookup, which would add ".json" to the name and wrap the
        // content in an envelope.
        if (!folderCopy.empty() && call.http.method == "GET" && IsPlainFile(call.endpoint))
        {
            // Plain files, as a file server hands them out.
            auto file = FolderFile(folderCopy, call.endpoint, "");
            // An endpoint that would leave the folder gives an empty path, which cannot be opened,
            // so it ends in the same plain 404 as a missing file.
            std::ifstream in(file.value_or(std::filesystem::path()), std::ios::binary);
            if (!file || !in)
            {
                return TestReply::Text(404, "no such bundle");
            }
            std::stringstream bytes;
            bytes << in.rdbuf();
            return TestReply::Text(200, bytes.str(), "application/octet-stream");
        }
        if (!folderCopy.empty() && call.http.method == "GET")
        {
            if (auto file = FolderFile(folderCopy, call.endpoint))
            {
                std::ifstream in(*file, std::ios::binary);
                if (in)
                {
                    std::stringstream text;
                    text << in.rdbuf();
                    bool ok = false;
                    // The address is put in before decoding, so the placeholder works anywhere in
                    // the document's text.
                    JsonValue resources = JSON::JsonDecode(WithBackendAddress(text.str(), address), ok);
                    if (ok && resources.IsTable())
                    {
                        ContentReply reply;
                        reply.resources = resources;
                        return Content(reply, now);
                    }
                    // A file that exists but is no JSON table answers 500 with the endpoint's
                    // name, so a broken fixture is not mistaken for a missing one. A file that is
                    // not there goes on to the answers below.
                    return Content(ContentReply::Code(500, "Unreadable file for " + call.endpoint), now);
                }
            }
        }
        // These three lists are empty by default rather than missing. "quests" is not among them
        // and gives a 404 when neither documents nor a file are set.
        if (call.http.method == "GET" &&
            (call.endpoint == "currencies" || call.endpoint == "inventory-items" || call.endpoint == "products"))
        {
            return Content(ContentReply::Ok(JsonTable{{"hits", JsonValue(JsonTable())}, {"order", JsonValue(JsonList())}}),
                           now);
        }
        return Content(ContentReply::Code(404, "Not found: " + call.http.method + " " + call.endpoint), now);
    }

    // The path of each request. The mutex is taken in short stretches and released in between,
    // because Decode, ServerTime, handlers and BuiltIn may each need it.
    TestReply Answer(const RecordedRequest& request)
    {
        BackendCall call = Decode(request);
        bool verifyNow = false;
        bool knownPlayer = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Recorded before the signature check, so calls refused with a 401 also show up in
            // Calls and count for WaitForCalls.
            calls.push_back(call);
            verifyNow = verify;
            knownPlayer = players.count(call.playerId) > 0;
        }
        const int64_t now = ServerTime();
        // A bad signature is refused, and so is an unsigned call in the name of a known player. An
        // unsigned call without a known player passes, which is how a new player can be created. A
        // refused call leaves queued replies in place for the next one.
        if (verifyNow && ((call.signedCall && !call.signatureValid) || (knownPlayer && !call.signedCall)))
        {
            return Content(ContentReply::Code(401, "Invalid request signature"), now);
        }
        BackendHandler handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The exact endpoint goes before "*", but both queues go before any handler, so a
            // reply queued for "*" beats a handler set for the exact endpoint. The method must
            // match in both cases.
            for (const std::string& endpoint : {call.endpoint, std::string("*")})
            {
                auto queue = queued.find({call.http.method, endpoint});
                if (queue != queued.end() && !queue->second.empty())
                {
                    // Moved out before the pop, which destroys the queue's entry. It runs with the
                    // mutex held, which works because the functions made by Enqueue only build a
                    // reply.
                    auto reply = std::move(queue->second.front());
                    queue->second.pop_front();
                    return reply(now);
                }
            }
            for (const std::string& endpoint : {call.endpoint, std::string("*")})
            {
                auto found = handlers.find({call.http.method, endpoint});
                if (found != handlers.end())
                {
                    // Copied so that it can be called after the lock has ended. A handler may then
                    // use the backend's own methods, which would otherwise wait for this same
                    // mutex forever. Unlike a queued reply it stays for later calls.
                    handler = found->second;
                    break;
                }
            }
        }
        if (handler)
        {
            return handler(call);
        }
        return BuiltIn(call, now);
    }
};

TestBackend::TestBackend(const TestCertificates& certificates)
    : m_server(certificates), m_state(std::make_shared<State>())
{
    // The server's handler holds a weak pointer, so it does not keep the state alive. A request
    // that finds the state gone is answered with 503.
    std::weak_ptr<State> weak = m_state;
    m_server.SetDefaultHandler([weak](const RecordedRequest& request)
                               {
                                   if (auto state = weak.lock())
                                   {
                                       // An exception from a handler or from reading a malformed
                                       // request becomes a 500 with its text, so the test sees the
                                       // cause in the reply instead of an error in the server's
                                       // code.
                                       try
                                       {
                                           return state->Answer(request);
                                       }
                                       catch (const std::exception& error)
                                       {
                                           return TestReply::Text(500, std::string("backend failed: ") + error.what());
                                       }
                                   }
                                   return TestReply::Text(503, "backend stopped");
                               });
}

// Stops the server while the state still exists, as requests in progress work on it.
TestBackend::~TestBackend()
{
    Stop();
}

void TestBackend::Start()
{
    m_server.Start();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Stored after the server has started. Folder documents get this address for their
    // placeholder, so it has to be in the state and not only in the server.
    m_state->baseUrl = BaseUrl();
}

void TestBackend::Stop()
{
    m_server.Stop();
}

// Ends in a slash because endpoints have none in front: "${BACKEND}a.png" in a document becomes a
// complete address.
std::string TestBackend::BaseUrl() const
{
    return m_server.BaseUrl() + "/";
}

// Clears what a test set up and what its calls left behind, and turns signature checks and the
// system clock back on. The folder, the address, the next player number and the last stamp stay,
// so ids and update times go on rising across resets.
void TestBackend::Reset()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->calls.clear();
    m_state->queued.clear();
    m_state->handlers.clear();
    m_state->players.clear();
    m_state->playerFields.clear();
    m_state->playerHelpers.clear();
    m_state->storedData.clear();
    m_state->economies.clear();
    m_state->catalogues.clear();
    m_state->upload = UploadBehaviour();
    m_state->mutationRecords.clear();
    m_state->consentEntries.clear();
    m_state->verify = true;
    m_state->clock = SystemMillis;
}

// Drops recorded calls and scripted answers but keeps players, balances, stored data and
// catalogues, for a test that goes on with the same player.
void TestBackend::ForgetCalls()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->calls.clear();
    m_state->queued.clear();
    m_state->handlers.clear();
}

void TestBackend::Enqueue(const std::string& method, const std::string& endpoint, TestReply reply)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // A finished reply ignores the server time and is sent exactly as given. Several for the same
    // call are used up in the order queued.
    m_state->queued[{method, endpoint}].push_back([reply](int64_t) { return reply; });
}

void TestBackend::Enqueue(const std::string& method, const std::string& endpoint, const ContentReply& reply)
{
    // Built when the call arrives, so "time" is the backend's clock at that moment.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->queued[{method, endpoint}].push_back([reply](int64_t now) { return Content(reply, now); });
}

void TestBackend::SetHandler(const std::string& method, const std::string& endpoint, BackendHandler handler)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // A second handler for the same method and endpoint replaces the first. "*" as the endpoint
    // takes every call of that method without a handler of its own.
    m_state->handlers[{method, endpoint}] = std::move(handler);
}

void TestBackend::AddPlayer(const std::string& playerId, const std::string& creationKey)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Adding a known id again changes its key, and signatures made with the old one then fail.
    m_state->players[playerId] = creationKey;
}

// An empty string means the player is unknown.
std::string TestBackend::CreationKeyOf(const std::string& playerId) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto found = m_state->players.find(playerId);
    return found != m_state->players.end() ? found->second : std::string();
}

void TestBackend::SetPlayerFields(const std::string& playerId, const JsonTable& fields)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    for (const auto& [key, value] : fields)
    {
        // Merged into what is there: fields not named keep their values, including those an
        // earlier user update stored.
        m_state->playerFields[playerId].Set(key, value);
    }
}

JsonTable TestBackend::PlayerRecordOf(const std::string& playerId) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Uses the last stamp given out, for whatever document that was, without moving it on, so
    // looking at a record does not change what the client receives next.
    JsonTable record = PlayerRecord(playerId, m_state->lastUpdate);
    auto fields = m_state->playerFields.find(playerId);
    if (fields != m_state->playerFields.end())
    {
        for (const auto& [key, value] : fields->second)
        {
            record.Set(key, value);
        }
    }
    return record;
}

void TestBackend::SetPlayerHelpers(const std::string& playerId, const JsonTable& helpers)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Replaces the earlier helpers as a whole, unlike SetPlayerFields.
    m_state->playerHelpers[playerId] = helpers;
}

// Replaces the slot as a PUT would, but without needing a known player or a signed call. An empty
// storage key means the older single table.
void TestBackend::SetStoredData(const std::string& playerId, const std::string& storageKey, const JsonTable& data)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->storedData[{playerId, storageKey}] = data;
}

// Nothing when the slot was never written, which differs from an empty table that was stored.
std::optional<JsonTable> TestBackend::StoredDataOf(const std::string& playerId, const std::string& storageKey) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto found = m_state->storedData.find({playerId, storageKey});
    if (found == m_state->storedData.end())
    {
        return std::nullopt;
    }
    return found->second;
}

namespace
{

// The reverse of State::Balances: a table of code and amount becomes the map the economy counts
// in.
std::map<std::string, int64_t> BalanceMap(const JsonTable& balances)
{
    std::map<std::string, int64_t> map;
    for (const auto& [code, amount] : balances)
    {
        map[code] = amount.AsLong();
    }
    return map;
}

} // namespace

void TestBackend::SetBank(const std::string& playerId, const JsonTable& balances)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Replaces all balances, so a currency not named is gone. The applied index stays, and changes
    // up to it are still skipped.
    m_state->economies[playerId].bank = BalanceMap(balances);
}

void TestBackend::SetInventory(const std::string& playerId, const JsonTable& balances)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Items not named disappear too; the bank and the applied index are left alone.
    m_state->economies[playerId].inventory = BalanceMap(balances);
}

JsonTable TestBackend::BankOf(const std::string& playerId) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Looked up with find, so asking about a player without an economy gives an empty table and
    // creates nothing.
    auto found = m_state->economies.find(playerId);
    return found != m_state->economies.end() ? State::Balances(found->second.bank) : JsonTable();
}

JsonTable TestBackend::InventoryOf(const std::string& playerId) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto found = m_state->economies.find(playerId);
    return found != m_state->economies.end() ? State::Balances(found->second.inventory) : JsonTable();
}

int64_t TestBackend::AppliedIndexOf(const std::string& playerId) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto found = m_state->economies.find(playerId);
    // 0 for a player without an economy, the same as for one whose changes have not been applied
    // yet.
    return found != m_state->economies.end() ? found->second.appliedIndex : 0;
}

// A copy of every change from uploads that were accepted, ordered by index within an upload and by
// arrival between uploads.
std::vector<MutationRecord> TestBackend::MutationRecords() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->mutationRecords;
}

std::vector<ConsentEntry> TestBackend::ConsentEntries() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->consentEntries;
}

void TestBackend::SetUploadBehaviour(const UploadBehaviour& behaviour)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Takes effect from the next upload. Uploads count the numbers down in this stored copy, so
    // setting it again starts the counts afresh and discards what was left of the old ones.
    m_state->upload = behaviour;
}

void TestBackend::SetCatalogue(const std::string& endpoint, const JsonList& documents, const JsonList& helpers)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // An empty list still counts as set: the endpoint then answers with no hits, and a file of
    // that name in the folder is not consulted.
    m_state->catalogues[endpoint] = {documents, helpers};
}

void TestBackend::SetVerifySignatures(bool verify)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Switched off, unsigned and wrongly signed calls go through. Storage still asks for a known
    // player, while bank, inventory and uploads accept any non-empty id.
    m_state->verify = verify;
}

void TestBackend::ServeFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // An empty path turns the folder off. Documents and players set by the test are tried before
    // it.
    m_state->folder = folder;
}

void TestBackend::SetClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // An empty function brings back the system clock, so the stored clock can always be called.
    m_state->clock = clock ? std::move(clock) : std::function<int64_t()>(SystemMillis);
}

std::vector<BackendCall> TestBackend::Calls() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->calls;
}

// Counts under the lock without copying the calls, which suits the repeated polling of
// WaitForCalls.
size_t TestBackend::CallCount() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->calls.size();
}

std::vector<BackendCall> TestBackend::CallsTo(const std::string& endpoint) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<BackendCall> found;
    for (const BackendCall& call : m_state->calls)
    {
        // An exact match, so the endpoint is given without a leading slash. The method is not
        // compared.
        if (call.endpoint == endpoint)
        {
            found.push_back(call);
        }
    }
    return found;
}

bool TestBackend::WaitForCalls(size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each round locks only for the count, so requests can come in while it sleeps. The count is
    // tested before the time, so enough earlier calls succeed even with a timeout of zero. A call
    // counts once recorded, which is before its reply is sent.
    while (CallCount() < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The content is encoded twice: first to text, then as the string under "response". A client must
// therefore decode the body and then decode that string.
std::string TestBackend::Envelope(const JsonTable& content)
{
    const std::string text = JSON::JsonEncode(JsonValue(content)).value_or("{}");
    return JSON::JsonEncode(JsonValue(JsonTable{{"response", JsonValue(text)}})).value_or("{}");
}

// Builds the reply on the wire from a scripted one. It is static and takes no lock, so it can be
// called with the mutex held, as the storage and economy answers do.
TestReply TestBackend::Content(const ContentReply& reply, int64_t serverTime)
{
    JsonTable status;
    if (!reply.omitCode)
    {
        status.Set("code", JsonValue(reply.code));
    }
    status.Set("message", JsonValue(reply.message));
    JsonTable content{{"status", JsonValue(std::move(status))}, {"resources", reply.resources}};
    if (!reply.omitTime)
    {
        // A time fixed in the reply wins over the server's. With omitTime the key is absent, so a
        // test can see how a client copes without it.
        content.Set("time", JsonValue(reply.time.value_or(serverTime)));
    }
    TestReply wire = TestReply::Text(reply.httpStatus, Envelope(content), "application/json");
    wire.delay = reply.delay;
    return wire;
}

// An error as plain JSON with a message and status and no "response" envelope. Here the number is
// both the HTTP status and the one in the body.
TestReply TestBackend::MessageError(int httpStatus, const std::string& message)
{
    const std::string body =
        JSON::JsonEncode(JsonValue(JsonTable{{"message", JsonValue(message)}, {"status", JsonValue(httpStatus)}}))
            .value_or("{}");
    return TestReply::Text(httpStatus, body, "application/json");
}

// The signature of a call: HMAC-SHA256 over the text with the creation key, in Base64. A test
// client and Decode agree only if both use the same raw text.
std::string TestBackend::Sign(const std::string& key, const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), digest, &length);
    // The 32-byte digest needs 4 * ((32 + 2) / 3) = 44 characters, and one more because
    // EVP_EncodeBlock also writes an ending NUL.
    std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length));
    // The returned length leaves out the NUL, so this cuts the string from 45 to 44 characters.
    // Without it the extra NUL would make every comparison with a received hash fail.
    encoded.resize(static_cast<size_t>(std::max(written, 0)));
    return encoded;
}

} // namespace TestSupport
