#pragma once

#include "core/JsonValue.h"
#include "core/MonoSingleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Grovik
{
class ResponseObjectHandler;
}

// The log of pending bank and inventory changes: the one road by which the game changes a
// balance or an item quantity. Each change is recorded locally, counted into every balance and
// ownership test until the backend acknowledges it, and uploaded (POST "partial-online-data")
// when the send rules allow.
//
// Stored in the platform's preferences (not the save-data store): "transhist_transaction_" +
// index holds one record as JSON {"mutationIndex", "amount", "type", "description",
// "objectType", "objectKey"} (a missing description as ""), "transhist_transaction_id" the next
// index and "last_transhist_transaction_id" the last index the backend acknowledged. A change is
// saved durably (record and counter in one preferences save) before its call returns true; a
// record is deleted only by an acknowledgement that covers its index.
//
// Send rules: a spend, the tenth new record since the rules last armed, or a change more than
// the time threshold after the last upload attempt arms the upload; an armed upload goes out at
// once unless the backend client reports a network loss. Every upload carries the whole
// pending log in index order; the backend applies each index once.
//
// Main thread only.
class MutationHistoryManager : public Core::MonoSingleton<MutationHistoryManager>
{
public:
    static constexpr const char* MUTATION_INDEX = "transhist_transaction_id";
    static constexpr const char* LAST_MUTATION_INDEX = "last_transhist_transaction_id";
    static constexpr const char* TRANSACTION = "transhist_transaction_";
    static constexpr const char* TYPE_TRANSACTION = "transaction";
    static constexpr int32_t DEFAULT_TIMEOUT = 10000;
    static constexpr int32_t DEFAULT_POSITIVE_MUTATIONS_COUNT = 10;
    // The description of a bank change recorded without one.
    static constexpr const char* NO_DESCRIPTION = "none";

    enum class ObjectType : int32_t
    {
        BANK = 0,
        INVENTORY = 1,
    };

    // One logged change.
    struct Mutation
    {
        int32_t mutationIndex = 0;
        // Signed; never 0.
        int32_t amount = 0;
        std::string type;
        // Bank: the caller's text ("none" without one), joined with ";" by merges. Inventory: none.
        std::optional<std::string> description;
        ObjectType objectType = ObjectType::BANK;
        // Currency code (bank) or item code (inventory).
        std::string objectKey;
    };

    // Records a change of a currency balance; false for amount 0 or when it could not be saved.
    bool DoBankTransaction(const std::string& currencyId, int32_t amount,
                           const std::optional<std::string>& description = std::nullopt);
    // Records a change of an item quantity; false for amount 0 or when it could not be saved.
    bool DoInventoryTransaction(const std::string& inventoryCode, int32_t amount);
    // Records the change (merged into the last record where the merge rule allows), uploads
    // when armed and online, refreshes the key's pending sum and, for a bank change, raises
    // CurrencyUpdated with the currency's new balance. True only when the change was recorded.
    bool AddMutation(ObjectType type, const std::string& mutationType, const std::string& objectkey, int32_t amount,
                     const std::optional<std::string>& description);

    // The cached pending sum of a key, computed on first use (64-bit, limited to 32 bits).
    int32_t GetBankMutation(const std::string& currencyId);
    int32_t GetInventoryMutation(const std::string& inventoryCode);
    // Computes, caches and answers the pending sum of a key.
    int32_t CalculateMutation(const std::string& objectKey, ObjectType type);
    int32_t CalculateBankMutation(const std::string& code) { return CalculateMutation(code, ObjectType::BANK); }
    int32_t CalculateInventoryMutation(const std::string& code) { return CalculateMutation(code, ObjectType::INVENTORY); }
    // The pending sum of an item computed afresh, without touching the cache.
    int32_t GetInventoryItemBalance(const std::string& code) const;

    // Caps bound a key's pending sum while offline: a change that would take it above a
    // non-zero cap is not recorded then. 0 (no cap) for a key without one.
    int32_t GetMutationCap(const std::string& objectKey, ObjectType type) const;
    void SetMutationCap(const std::string& objectKey, ObjectType type, int32_t newCap);

    // Whether more than the time threshold passed since the last upload attempt.
    bool TimeOut() const;

    // Uploads the whole pending log when a backend player exists and either forceSend or the
    // armed send flag allows; the flag is cleared. Nothing goes out when nothing is pending.
    void RequestSendToServer(bool forceSend);
    // The upload's finished callback: writes the backend cache snapshot first, then applies the
    // reply's index, bounded by the highest index that upload carried, then uploads again when
    // the flag was armed meanwhile.
    void SendPartialOnlineDataSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler,
                                              int32_t highestIndexSent);
    // The upload's error callback: nothing changes; the records go out with a later upload.
    void SendPartialOnlineDataErrorCallback(const JsonTable& error);
    // Applies an acknowledgement: every record at or below the index is deleted (in one save
    // with the new acknowledged index). An index at or below the acknowledged one changes nothing.
    void ClearQueue(int32_t untilMutationIndex);

    // Makes the record the merge target (it must be pending).
    void SetLastMutation(const Mutation& mutation);
    // Reads the stored log afresh (at creation).
    void LoadMutationTreeFromDisk();

    // The pending records in ascending index order.
    std::vector<Mutation> GetPendingMutations() const { return ComposeAllServerMutationsList(); }
    int32_t GetLastMutationIndexSent() const { return m_lastMutationIndexSent; }
    int32_t GetCurrentMutationIndex() const { return m_currentMutationIndex; }
    bool CanSendToServer() const { return m_canSendToServer; }
    bool IsLastMutationValid() const { return m_lastMutationIsValid; }
    int32_t GetPositiveMutationCount() const { return m_positiveMutationCount; }
    int32_t GetTimeOutMax() const { return m_timeOutMax; }
    int32_t GetMutationCountMax() const { return m_mutationCountMax; }
    int64_t GetTimeStamp() const { return m_timeStamp; }

    // The stored record text of a change, and a record read back (null when it does not parse,
    // has wrong types or another index than the key's; `problem` then says why).
    static std::string EncodeRecord(const Mutation& mutation);
    static std::optional<Mutation> DecodeRecord(const std::string& text, int32_t expectedIndex, std::string& problem);

protected:
    void Init() override;

private:
    using Tree = std::map<std::string, std::vector<Mutation>>;
    using Sums = std::map<std::string, int32_t>;

    bool AddMutationInternal(ObjectType type, const std::string& mutationType, const std::string& objectkey,
                             int32_t amount, const std::optional<std::string>& description);
    bool IsRequiredNewTransaction(ObjectType type, const std::string& mutationType, const std::string& objectkey,
                                  int32_t amount) const;
    void AddMutationToTree(const Mutation& mutation);
    void SaveTransactionToDisk(const Mutation& mutation);
    void BumpMutationIndex();
    void CheckIfNeedsSendToServer(int32_t amount);
    bool TransactionExistOnDisk(int32_t index) const;
    // Adds a stored record to its tree; a damaged one is logged and left where it is.
    void LoadTransactionFromDisk(int32_t index);
    void DeleteTransactionFromDisk(int32_t index);
    std::vector<Mutation> ComposeAllServerMutationsList() const;
    static bool CompareMutations(const Mutation& a, const Mutation& b);
    // Raises the next index above the acknowledged one; answers whether it changed.
    bool KeepNextIndexAboveAcknowledged();
    // Saves the preferences; false (logged) when the write failed.
    bool CommitToDisk(const std::string& what);
    Mutation* FindPending(ObjectType type, const std::string& objectKey, int32_t index);
    Tree& TreeOf(ObjectType type) { return type == ObjectType::BANK ? m_bankMutationTree : m_inventoryMutationTree; }
    const Tree& TreeOf(ObjectType type) const
    {
        return type == ObjectType::BANK ? m_bankMutationTree : m_inventoryMutationTree;
    }
    static std::string RecordKey(int32_t index);
    static bool NetworkLossReported();

    std::map<std::string, int32_t> m_bankCapTree;
    std::map<std::string, int32_t> m_inventoryCapTree;
    Tree m_bankMutationTree;
    Tree m_inventoryMutationTree;
    Mutation m_lastMutation;
    bool m_lastMutationIsValid = false;
    Sums m_bankMutationValue;
    Sums m_inventoryMutationValue;
    int32_t m_lastMutationIndexSent = 0;
    int32_t m_currentMutationIndex = 1;
    int64_t m_timeStamp = 0;
    bool m_canSendToServer = false;
    int32_t m_positiveMutationCount = 0;
    int32_t m_timeOutMax = DEFAULT_TIMEOUT;
    int32_t m_mutationCountMax = DEFAULT_POSITIVE_MUTATIONS_COUNT;
};
