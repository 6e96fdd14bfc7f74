/*
 * Keeps numbered records of bank and inventory changes, in memory per object key and in the shared
 * preferences, until the backend acknowledges them. A change passes through AddMutation, which
 * either starts a new record or merges it into the last one, saves it and, when online, asks for
 * an upload. An upload carries the pending records in index order, and the index in its reply
 * decides which of them ClearQueue removes. Pending records lie above m_lastMutationIndexSent and
 * below m_currentMutationIndex, the next index to give out. Init has to run before changes are
 * recorded, because loading empties the lists and restores both counters.
 */
#include "meta/MutationHistoryManager.h"

#include "backend/PlayerHandler.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "backend/requests/GrovikRequests.h"
#include "core/Date.h"
#include "core/JSON.h"
#include "core/events/CurrencyEvents.h"
#include "core/utils/PrimitiveUtils.h"
#include "game/GameSettingsManager.h"
#include "meta/BankManager.h"
#include "meta/objects/MutationHistoryData.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

// The counter stops at this value and no new record is given it, so raising the counter by one
// cannot overflow.
constexpr int32_t INDEX_LIMIT = std::numeric_limits<int32_t>::max();

// A 32-bit integer of a record (an int, or a long within range).
bool ReadInt32(const JsonTable& record, const char* key, int32_t& target)
{
    // Comparing the value with its clamped form rejects a number that is too large instead of
    // cutting it: 3000000000 clamps to 2147483647, differs, and gives false. The target is written
    // only on success.
    const JsonValue& value = record.Get(key);
    if (!value.IsInteger() || value.AsLong() != PrimitiveUtils::ClampToInt32(value.AsLong()))
    {
        return false;
    }
    target = static_cast<int32_t>(value.AsLong());
    return true;
}

// Adds in 64 bits, since two amounts of 2000000000 already pass the 32-bit range; callers that
// need an int32_t clamp the result.
int64_t SumOf(const std::vector<MutationHistoryManager::Mutation>& list)
{
    int64_t sum = 0;
    for (const MutationHistoryManager::Mutation& mutation : list)
    {
        sum += mutation.amount;
    }
    return sum;
}

} // namespace

void MutationHistoryManager::Init()
{
    // The defaults stand when the settings manager, its settings or their history section is
    // absent.
    int32_t timeOut = DEFAULT_TIMEOUT;
    int32_t count = DEFAULT_POSITIVE_MUTATIONS_COUNT;
    if (GameSettingsManager* settingsManager = GameSettingsManager::Instance())
    {
        std::shared_ptr<GrovikObjects::GameSettings> settings = settingsManager->GetGameSettings();
        if (settings && settings->mutationHistorySettings)
        {
            timeOut = settings->mutationHistorySettings->defaultTimeOut;
            count = settings->mutationHistorySettings->defaultPositiveMutationsCount;
        }
    }
    // The settings can only lengthen the thresholds.
    m_timeOutMax = std::max(timeOut, DEFAULT_TIMEOUT);
    m_mutationCountMax = std::max(count, DEFAULT_POSITIVE_MUTATIONS_COUNT);
    LoadMutationTreeFromDisk();
    // Forced, so that records left from an earlier session go out without waiting for a threshold.
    // It must follow the loading, which fills the lists and counters that the upload reads.
    RequestSendToServer(true);
}

// Recording

bool MutationHistoryManager::DoBankTransaction(const std::string& currencyId, int32_t amount,
                                               const std::optional<std::string>& description)
{
    if (amount == 0)
    {
        return false;
    }
    return AddMutation(ObjectType::BANK, TYPE_TRANSACTION, currencyId, amount, description);
}

bool MutationHistoryManager::DoInventoryTransaction(const std::string& inventoryCode, int32_t amount)
{
    if (amount == 0)
    {
        return false;
    }
    return AddMutation(ObjectType::INVENTORY, TYPE_TRANSACTION, inventoryCode, amount, std::nullopt);
}

// Returns whether the change was recorded. Once the arguments pass the first check, the cached sum
// is refreshed and bank listeners are told even if recording was refused.
bool MutationHistoryManager::AddMutation(ObjectType type, const std::string& mutationType,
                                         const std::string& objectkey, int32_t amount,
                                         const std::optional<std::string>& description)
{
    if (amount == 0 || mutationType.empty())
    {
        return false;
    }
    bool recorded = false;
    if (NetworkLossReported())
    {
        // Offline nothing is uploaded; a cap bounds what may pile up meanwhile.
        const int64_t pending = CalculateMutation(objectkey, type);
        const int32_t cap = GetMutationCap(objectkey, type);
        // A cap of 0, which is also the answer for a key without one, means no limit. Caps hold
        // back additions only: with a cap of 100 and 90 pending, +10 is recorded, +11 is refused
        // and -5 passes.
        if (cap == 0 || amount < 0 || pending + amount <= cap)
        {
            recorded = AddMutationInternal(type, mutationType, objectkey, amount, description);
        }
        else
        {
            Platform::Log::Warning("Change log: offline change of " + std::to_string(amount) + " to '" + objectkey +
                                   "' would pass its cap of " + std::to_string(cap) + "; not recorded");
        }
    }
    else
    {
        recorded = AddMutationInternal(type, mutationType, objectkey, amount, description);
        // Not forced: this uploads only if the threshold check inside AddMutationInternal, or an
        // earlier one, has marked an upload as due.
        RequestSendToServer(false);
    }
    // Refreshes the cached sum that GetBankMutation and GetInventoryMutation return. It comes
    // before the event because the balance sent there may be read from that sum.
    CalculateMutation(objectkey, type);
    // The balance read creates the bank manager; skip it when nobody listens.
    if (type == ObjectType::BANK && Core::Events::CurrencyEvents::CurrencyUpdated.HasSubscribers())
    {
        BankManager* bank = BankManager::Instance();
        Core::Events::CurrencyEvents::SendEventCurrencyUpdate(
            bank != nullptr ? bank->GetCurrencyBalance(objectkey) : std::max(0, GetBankMutation(objectkey)));
    }
    return recorded;
}

// Changes memory first, then saves, and takes the change back if the save fails, so callers can
// treat false as "nothing was added".
bool MutationHistoryManager::AddMutationInternal(ObjectType type, const std::string& mutationType,
                                                 const std::string& objectkey, int32_t amount,
                                                 const std::optional<std::string>& description)
{
    if (IsRequiredNewTransaction(type, mutationType, objectkey, amount))
    {
        if (m_currentMutationIndex >= INDEX_LIMIT)
        {
            Platform::Log::Error("Change log: no change index left; the change to '" + objectkey + "' is not recorded");
            return false;
        }
        Mutation mutation;
        mutation.mutationIndex = m_currentMutationIndex;
        mutation.amount = amount;
        mutation.type = mutationType;
        mutation.objectType = type;
        mutation.objectKey = objectkey;
        if (description)
        {
            mutation.description = description;
        }
        else if (type == ObjectType::BANK)
        {
            mutation.description = std::string(NO_DESCRIPTION);
        }
        // AddMutation has already refused an empty type, so the record is certain to be appended;
        // the pop_back below depends on that.
        AddMutationToTree(mutation);
        SaveTransactionToDisk(mutation);
        // Has to precede CommitToDisk, so that one save holds both the record and the counter that
        // marks its index as taken.
        BumpMutationIndex();
        if (!CommitToDisk("change " + std::to_string(mutation.mutationIndex)))
        {
            // Back to the state on disk: the change is not recorded.
            std::vector<Mutation>& list = TreeOf(type)[objectkey];
            list.pop_back();
            // The index becomes free again: if saving record 7 fails, the counter returns from 8
            // to 7 and the next change uses 7.
            --m_currentMutationIndex;
            if (Platform::Preferences::IsSharedOpen())
            {
                // The store still holds the values set above; left there, a later successful save
                // would write the undone change after all.
                Platform::Preferences::Shared().DeleteKey(RecordKey(mutation.mutationIndex));
                Platform::Preferences::Shared().SetInt(MUTATION_INDEX, m_currentMutationIndex);
            }
            return false;
        }
        m_lastMutation = mutation;
        m_lastMutationIsValid = true;
        // Merges do not count, so three gains merged into one record add 1. A negative change is
        // counted here too, but CheckIfNeedsSendToServer resets the count right afterwards.
        ++m_positiveMutationCount;
    }
    else
    {
        Mutation* target = FindPending(m_lastMutation.objectType, m_lastMutation.objectKey, m_lastMutation.mutationIndex);
        if (target == nullptr)
        {
            // IsRequiredNewTransaction only answers false for a pending target.
            return false;
        }
        const Mutation before = *target;
        // Cannot overflow, because IsRequiredNewTransaction has checked this sum in 64 bits.
        target->amount += amount;
        // Descriptions are joined with a semicolon, and a missing one leaves its side empty: "a"
        // and "b" give "a;b", "a" and none give "a;".
        target->description = before.description.value_or(std::string()) + ";" + description.value_or(std::string());
        // The merged record keeps its index, so this overwrites the stored text under the same key
        // and the counter stays as it is.
        SaveTransactionToDisk(*target);
        if (!CommitToDisk("change " + std::to_string(target->mutationIndex)))
        {
            *target = before;
            SaveTransactionToDisk(before);
            return false;
        }
        // The copy must follow the merged amount, since the next overflow check reads it.
        m_lastMutation = *target;
    }
    // Runs after m_lastMutation is set, because it may end merging by clearing
    // m_lastMutationIsValid; in the other order the flag would be set again.
    CheckIfNeedsSendToServer(amount);
    return true;
}

// With no upload falling due in between, +50 and +30 to one currency become a single record of 80.
// With -10 between them they stay three records, because a negative change ends merging.
bool MutationHistoryManager::IsRequiredNewTransaction(ObjectType type, const std::string& mutationType,
                                                      const std::string& objectkey, int32_t amount) const
{
    // Only positive bank changes of the same currency and kind that follow each other merge,
    // and only while the merged amount still fits 32 bits.
    if (type == ObjectType::INVENTORY || amount < 0 || !m_lastMutationIsValid ||
        m_lastMutation.objectType != ObjectType::BANK || m_lastMutation.objectKey != objectkey ||
        m_lastMutation.type != mutationType)
    {
        return true;
    }
    // The sum is widened first: 2000000000 + 200000000 gives 2200000000, above 2147483647, so the
    // change gets its own record.
    if (int64_t{m_lastMutation.amount} + amount > std::numeric_limits<int32_t>::max())
    {
        return true;
    }
    const Tree& tree = TreeOf(m_lastMutation.objectType);
    auto list = tree.find(m_lastMutation.objectKey);
    if (list == tree.end())
    {
        return true;
    }
    // The remembered record may have been acknowledged and removed since; a merge needs a target
    // that is still pending.
    return std::none_of(list->second.begin(), list->second.end(), [this](const Mutation& mutation)
                        { return mutation.mutationIndex == m_lastMutation.mutationIndex; });
}

void MutationHistoryManager::AddMutationToTree(const Mutation& mutation)
{
    if (mutation.type.empty())
    {
        return;
    }
    // Indexing creates the key's list at its first change. Records arrive in rising index order,
    // both when recorded and when loaded, so each list stays sorted.
    TreeOf(mutation.objectType)[mutation.objectKey].push_back(mutation);
}

// Only sets the value in the store; it is lasting once CommitToDisk has succeeded.
void MutationHistoryManager::SaveTransactionToDisk(const Mutation& mutation)
{
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences::Shared().SetString(RecordKey(mutation.mutationIndex), EncodeRecord(mutation));
    }
}

void MutationHistoryManager::BumpMutationIndex()
{
    ++m_currentMutationIndex;
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences::Shared().SetInt(MUTATION_INDEX, m_currentMutationIndex);
    }
}

// Marks an upload as due but sends nothing itself. Spending makes it due at once; gains wait for
// enough records or for more than m_timeOutMax milliseconds since the last upload. A mark made
// offline waits for the next RequestSendToServer.
void MutationHistoryManager::CheckIfNeedsSendToServer(int32_t amount)
{
    const int64_t now = Core::Utils::Date::GetEpochTimeMills();
    if (amount < 0 || m_positiveMutationCount >= m_mutationCountMax || now - m_timeStamp > m_timeOutMax)
    {
        m_positiveMutationCount = 0;
        m_canSendToServer = true;
        // Nothing merges into a record that may travel before the merge.
        m_lastMutationIsValid = false;
    }
}

// Makes the given record the merge candidate; IsRequiredNewTransaction still checks that it is
// pending before anything is added to it.
void MutationHistoryManager::SetLastMutation(const Mutation& mutation)
{
    m_lastMutation = mutation;
    m_lastMutationIsValid = true;
}

// Pending sums and caps

int32_t MutationHistoryManager::GetBankMutation(const std::string& currencyId)
{
    // The cached value stays usable because AddMutation and ClearQueue recalculate it after
    // changing the lists, and loading empties the cache.
    auto cached = m_bankMutationValue.find(currencyId);
    return cached != m_bankMutationValue.end() ? cached->second : CalculateMutation(currencyId, ObjectType::BANK);
}

int32_t MutationHistoryManager::GetInventoryMutation(const std::string& inventoryCode)
{
    auto cached = m_inventoryMutationValue.find(inventoryCode);
    return cached != m_inventoryMutationValue.end() ? cached->second
                                                    : CalculateMutation(inventoryCode, ObjectType::INVENTORY);
}

int32_t MutationHistoryManager::CalculateMutation(const std::string& objectKey, ObjectType type)
{
    const Tree& tree = TreeOf(type);
    auto list = tree.find(objectKey);
    // A key without records gives 0, which is cached as well. Sums beyond 32 bits stop at the
    // limit, so 3000000000 pending reads as 2147483647.
    const int32_t sum = PrimitiveUtils::ClampToInt32(list != tree.end() ? SumOf(list->second) : 0);
    (type == ObjectType::BANK ? m_bankMutationValue : m_inventoryMutationValue)[objectKey] = sum;
    return sum;
}

// Covers pending changes only, not a total held, and can be negative. Being const, it sums the
// list afresh and leaves the cache alone.
int32_t MutationHistoryManager::GetInventoryItemBalance(const std::string& code) const
{
    auto list = m_inventoryMutationTree.find(code);
    return PrimitiveUtils::ClampToInt32(list != m_inventoryMutationTree.end() ? SumOf(list->second) : 0);
}

int32_t MutationHistoryManager::GetMutationCap(const std::string& objectKey, ObjectType type) const
{
    const auto& caps = type == ObjectType::BANK ? m_bankCapTree : m_inventoryCapTree;
    auto cap = caps.find(objectKey);
    return cap != caps.end() ? cap->second : 0;
}

// A cap of 0 lifts the limit. Lowering a cap removes no pending records; it only affects additions
// tried offline later.
void MutationHistoryManager::SetMutationCap(const std::string& objectKey, ObjectType type, int32_t newCap)
{
    (type == ObjectType::BANK ? m_bankCapTree : m_inventoryCapTree)[objectKey] = newCap;
}

bool MutationHistoryManager::TimeOut() const
{
    return Core::Utils::Date::GetEpochTimeMills() - m_timeStamp > m_timeOutMax;
}

// Upload and acknowledgement

void MutationHistoryManager::RequestSendToServer(bool forceSend)
{
    // Returning before the flag is cleared keeps a due upload due until a player is authenticated.
    if (!Grovik::PlayerHandler::HasAuthPlayer())
    {
        return;
    }
    if (!forceSend && !m_canSendToServer)
    {
        return;
    }
    m_canSendToServer = false;
    // Nothing can be pending when the next index directly follows the acknowledged one: with 5
    // acknowledged, a counter of 6 stops here, while 7 means index 6 is waiting. The 64-bit
    // addition keeps +1 from overflowing.
    if (int64_t{m_lastMutationIndexSent} + 1 >= m_currentMutationIndex)
    {
        return;
    }
    m_timeStamp = Core::Utils::Date::GetEpochTimeMills();
    std::vector<Mutation> pending = ComposeAllServerMutationsList();
    // Possible despite the index check, since a stored record that could not be decoded uses up an
    // index but is in no list.
    if (pending.empty())
    {
        return;
    }
    // A record that has travelled takes no merge: the backend may have applied it already.
    m_lastMutationIsValid = false;
    // The list is sorted by index, so its last entry is the highest. It must be read before the
    // list is moved into the options.
    const int32_t highestIndexSent = pending.back().mutationIndex;
    Grovik::GrovikRequests::PartialOnlineData::PartialOnlineDataOptions options(
        std::move(pending), std::vector<std::string>{"bank", "base_inventory"});
    options.cacheTimeOut = 0;
    // The reply may arrive after this object has gone; both callbacks check the reference first
    // and then do nothing.
    Platform::Ref<MutationHistoryManager> self(this);
    Grovik::GrovikRequests::PartialOnlineData::SendPartialOnlineData(
        options,
        [self](const JsonTable& error)
        {
            if (MutationHistoryManager* manager = self.Get())
            {
                manager->SendPartialOnlineDataErrorCallback(error);
            }
        },
        [self, highestIndexSent](const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
        {
            if (MutationHistoryManager* manager = self.Get())
            {
                manager->SendPartialOnlineDataSuccessCallback(handler, highestIndexSent);
            }
        });
}

// highestIndexSent was fixed when the upload left, so changes recorded while it was under way are
// not taken as confirmed by this reply.
void MutationHistoryManager::SendPartialOnlineDataSuccessCallback(
    const std::shared_ptr<Grovik::ResponseObjectHandler>& handler, int32_t highestIndexSent)
{
    // The reply's bank and inventory are on disk before any record goes, so a crash between
    // the two never counts a change twice nor loses one.
    if (Grovik::Server::IsInitialised() && !Grovik::Server::IsQuittingType())
    {
        if (Grovik::Server* server = Grovik::Server::Instance())
        {
            server->WriteOutCache(false);
        }
    }
    std::shared_ptr<GrovikObjects::MutationHistoryData> data =
        handler ? handler->GetHitFromIndex<GrovikObjects::MutationHistoryData>(0) : nullptr;
    if (data)
    {
        // The backend cannot have applied what this upload did not carry.
        if (data->currentMutationIndex > highestIndexSent)
        {
            Platform::Log::Warning("Change log: the backend reports index " + std::to_string(data->currentMutationIndex) +
                                   " for an upload up to " + std::to_string(highestIndexSent) + "; counted as " +
                                   std::to_string(highestIndexSent));
        }
        // If 10 was the highest index sent and the reply says 12, only records up to 10 are
        // cleared; 11 and 12 may have been recorded since and still need sending.
        const int32_t applied = std::min(data->currentMutationIndex, highestIndexSent);
        if (applied > m_lastMutationIndexSent)
        {
            ClearQueue(applied);
        }
        else if (applied < m_lastMutationIndexSent)
        {
            Platform::Log::Warning("Change log: the backend reports index " + std::to_string(applied) +
                                   ", older than the acknowledged " + std::to_string(m_lastMutationIndexSent));
        }
    }
    else
    {
        Platform::Log::Warning("Change log: the upload's reply holds no change index; nothing is acknowledged");
    }
    // Changes recorded during the upload may have made another one due; without such a mark this
    // call sends nothing.
    RequestSendToServer(false);
}

// Nothing needs undoing, because an upload carries copies and the records stay pending until
// acknowledged; the next due upload takes them again.
void MutationHistoryManager::SendPartialOnlineDataErrorCallback(const JsonTable& error)
{
    (void)error;
}

// Removes the records up to and including the given index from memory and store. An index that is
// not newer than the acknowledged one changes nothing.
void MutationHistoryManager::ClearQueue(int32_t untilMutationIndex)
{
    if (untilMutationIndex <= m_lastMutationIndexSent)
    {
        return;
    }
    m_lastMutationIndexSent = untilMutationIndex;
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences::Shared().SetInt(LAST_MUTATION_INDEX, m_lastMutationIndexSent);
    }
    for (ObjectType type : {ObjectType::BANK, ObjectType::INVENTORY})
    {
        for (auto& [key, list] : TreeOf(type))
        {
            // Walks backwards so that erasing does not shift entries still to be visited. Three
            // entries are visited as 2, 1, 0, and an empty list ends the loop at once.
            for (size_t i = list.size(); i-- > 0;)
            {
                if (list[i].mutationIndex <= untilMutationIndex)
                {
                    DeleteTransactionFromDisk(list[i].mutationIndex);
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            // An emptied key keeps its empty list, so its cached sum becomes 0 instead of keeping
            // the acknowledged amount.
            CalculateMutation(key, type);
        }
    }
    if (m_lastMutation.mutationIndex <= untilMutationIndex)
    {
        m_lastMutationIsValid = false;
    }
    KeepNextIndexAboveAcknowledged();
    // The acknowledged index and the deletions go in one save. Should it fail they stay
    // pending; until they are written the next start uploads the records again, and the
    // backend applies each index once.
    CommitToDisk("acknowledgement of " + std::to_string(untilMutationIndex));
}

// Loading

void MutationHistoryManager::LoadMutationTreeFromDisk()
{
    // Starting from empty lists keeps a repeated load from adding each record twice.
    m_bankMutationTree.clear();
    m_inventoryMutationTree.clear();
    m_bankMutationValue.clear();
    m_inventoryMutationValue.clear();
    m_lastMutationIsValid = false;
    if (!Platform::Preferences::IsSharedOpen())
    {
        return;
    }
    const Platform::Preferences& preferences = Platform::Preferences::Shared();
    // A fresh store starts with 1 as the next index and 0 as acknowledged, so the first change
    // gets index 1.
    m_currentMutationIndex = preferences.GetInt(MUTATION_INDEX, 1);
    m_lastMutationIndexSent = preferences.GetInt(LAST_MUTATION_INDEX, 0);
    const int32_t storedIndex = m_currentMutationIndex;
    if (m_lastMutationIndexSent < 0)
    {
        Platform::Log::Warning("Change log: stored acknowledged index " + std::to_string(m_lastMutationIndexSent) +
                               " read as 0");
        m_lastMutationIndexSent = 0;
    }
    m_currentMutationIndex = std::max(m_currentMutationIndex, 1);
    // With 5 acknowledged and a counter of 9, this looks for records 6, 7 and 8; a missing one is
    // skipped and does not end the search.
    for (int32_t index = m_lastMutationIndexSent + 1; index < m_currentMutationIndex; ++index)
    {
        if (TransactionExistOnDisk(index))
        {
            LoadTransactionFromDisk(index);
        }
    }
    // Records and counter are saved together, so a record at or past the counter only comes
    // from outside damage; it is read, and the counter moves past it so no index serves twice.
    while (m_currentMutationIndex < INDEX_LIMIT && TransactionExistOnDisk(m_currentMutationIndex))
    {
        LoadTransactionFromDisk(m_currentMutationIndex);
        ++m_currentMutationIndex;
    }
    KeepNextIndexAboveAcknowledged();
    // Written back only if loading has moved the counter, so an ordinary start causes no save
    // here.
    if (m_currentMutationIndex != storedIndex)
    {
        Platform::Preferences::Shared().SetInt(MUTATION_INDEX, m_currentMutationIndex);
        CommitToDisk("next change index");
    }
}

bool MutationHistoryManager::TransactionExistOnDisk(int32_t index) const
{
    return Platform::Preferences::IsSharedOpen() && Platform::Preferences::Shared().HasKey(RecordKey(index));
}

void MutationHistoryManager::LoadTransactionFromDisk(int32_t index)
{
    std::string problem;
    std::optional<Mutation> mutation =
        DecodeRecord(Platform::Preferences::Shared().GetString(RecordKey(index)), index, problem);
    if (!mutation)
    {
        Platform::Log::Warning("Change log: record " + RecordKey(index) + " " + problem +
                               "; it stays stored and is not uploaded");
        return;
    }
    AddMutationToTree(*mutation);
}

// Removes the key from the store without saving; ClearQueue saves once for all its deletions.
void MutationHistoryManager::DeleteTransactionFromDisk(int32_t index)
{
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences::Shared().DeleteKey(RecordKey(index));
    }
}

// The member names and kinds must match what DecodeRecord expects, or records already stored stop
// loading.
std::string MutationHistoryManager::EncodeRecord(const Mutation& mutation)
{
    JsonTable record;
    record.Reserve(6);
    record.Set("mutationIndex", JsonValue(mutation.mutationIndex));
    record.Set("amount", JsonValue(mutation.amount));
    record.Set("type", JsonValue(mutation.type));
    record.Set("description", JsonValue(mutation.description.value_or(std::string())));
    // Stored as the enum's number, so changing the values of ObjectType would change the meaning
    // of records already on disk.
    record.Set("objectType", JsonValue(static_cast<int32_t>(mutation.objectType)));
    record.Set("objectKey", JsonValue(mutation.objectKey));
    // Texts, ints and a table always have a JSON form.
    return JSON::JsonEncode(JsonValue(std::move(record))).value_or(std::string());
}

// On failure the result is empty and problem holds the words that complete the caller's log line,
// such as "does not parse".
std::optional<MutationHistoryManager::Mutation> MutationHistoryManager::DecodeRecord(const std::string& text,
                                                                                     int32_t expectedIndex,
                                                                                     std::string& problem)
{
    bool parsed = false;
    const JsonValue value = JSON::JsonDecode(text, parsed);
    const JsonTable* record = value.TryTable();
    if (!parsed || record == nullptr)
    {
        problem = "does not parse";
        return std::nullopt;
    }
    Mutation mutation;
    int32_t objectType = 0;
    const JsonValue& type = record->Get("type");
    const JsonValue& description = record->Get("description");
    const JsonValue& key = record->Get("objectKey");
    if (!ReadInt32(*record, "mutationIndex", mutation.mutationIndex) || !ReadInt32(*record, "amount", mutation.amount) ||
        !ReadInt32(*record, "objectType", objectType) || !type.IsString() || !key.IsString() ||
        !(description.IsString() || description.IsNull()))
    {
        problem = "has members of the wrong kind";
        return std::nullopt;
    }
    // The index must agree with the key it was read from, because ClearQueue builds the key to
    // delete from the record's own index.
    if (mutation.mutationIndex != expectedIndex)
    {
        problem = "carries index " + std::to_string(mutation.mutationIndex);
        return std::nullopt;
    }
    // Refused here with a reason, since AddMutationToTree would drop such a record silently.
    if (type.AsString().empty())
    {
        problem = "has no type";
        return std::nullopt;
    }
    mutation.type = type.AsString();
    // Any number other than the one for BANK is read as an inventory change.
    mutation.objectType = objectType == static_cast<int32_t>(ObjectType::BANK) ? ObjectType::BANK : ObjectType::INVENTORY;
    mutation.objectKey = key.AsString();
    // A missing description is stored as "": an inventory change has none, before a restart and
    // after it; a bank change keeps its text ("" for a record that has none).
    const std::string described = description.IsString() ? description.AsString() : std::string();
    if (mutation.objectType == ObjectType::BANK || !described.empty())
    {
        mutation.description = described;
    }
    return mutation;
}

// Helpers

std::vector<MutationHistoryManager::Mutation> MutationHistoryManager::ComposeAllServerMutationsList() const
{
    std::vector<Mutation> all;
    for (const Tree* tree : {&m_bankMutationTree, &m_inventoryMutationTree})
    {
        for (const auto& [key, list] : *tree)
        {
            all.insert(all.end(), list.begin(), list.end());
        }
    }
    // Sorted lists placed one after another are not sorted as a whole: bank 3, 7 and inventory 5
    // must become 3, 5, 7. RequestSendToServer takes the last entry as the highest index.
    std::sort(all.begin(), all.end(), CompareMutations);
    return all;
}

bool MutationHistoryManager::CompareMutations(const Mutation& a, const Mutation& b)
{
    return a.mutationIndex < b.mutationIndex;
}

// With 9 acknowledged and a counter of 4, the counter becomes 10. Otherwise a new change would get
// index 4, which counts as acknowledged and is passed over at the next load. The result tells
// whether the counter moved; saving is left to the caller.
bool MutationHistoryManager::KeepNextIndexAboveAcknowledged()
{
    if (m_currentMutationIndex > m_lastMutationIndexSent)
    {
        return false;
    }
    m_currentMutationIndex = m_lastMutationIndexSent < INDEX_LIMIT ? m_lastMutationIndexSent + 1 : INDEX_LIMIT;
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences::Shared().SetInt(MUTATION_INDEX, m_currentMutationIndex);
    }
    return true;
}

bool MutationHistoryManager::CommitToDisk(const std::string& what)
{
    if (!Platform::Preferences::IsSharedOpen())
    {
        Platform::Log::Warning("Change log: no preferences store; " + what + " is kept in memory only");
        // Counts as success, because false would make AddMutationInternal undo each change made
        // without a store.
        return true;
    }
    try
    {
        // At once also during the start-up: a change that cannot be stored is undone, so the
        // caller must know now.
        Platform::Preferences::Shared().SaveNow();
        return true;
    }
    catch (const Platform::StorageError& error)
    {
        // The storage error ends here as false; AddMutationInternal answers that by restoring the
        // previous state.
        Platform::Log::Error("Change log: " + what + " could not be saved: " + error.what());
        return false;
    }
}

MutationHistoryManager::Mutation* MutationHistoryManager::FindPending(ObjectType type, const std::string& objectKey,
                                                                      int32_t index)
{
    Tree& tree = TreeOf(type);
    auto list = tree.find(objectKey);
    if (list == tree.end())
    {
        return nullptr;
    }
    // Searches from the newest record, since the merge target is the last one recorded. The
    // returned pointer holds only until that list changes.
    for (auto it = list->second.rbegin(); it != list->second.rend(); ++it)
    {
        if (it->mutationIndex == index)
        {
            return &*it;
        }
    }
    return nullptr;
}

// Writing, reading and deleting all build the key here, so its form must stay the same for stored
// records to be found.
std::string MutationHistoryManager::RecordKey(int32_t index)
{
    return TRANSACTION + std::to_string(index);
}

// Without a running server the answer is false, so AddMutation then records without checking a
// cap. The instance is asked for only after both state checks.
bool MutationHistoryManager::NetworkLossReported()
{
    if (!Grovik::Server::IsInitialised() || Grovik::Server::IsQuittingType())
    {
        return false;
    }
    Grovik::Server* server = Grovik::Server::Instance();
    return server != nullptr && server->NetworkLoss();
}
