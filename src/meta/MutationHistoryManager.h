#pragma once

#include "core/MonoSingleton.h"

#include <cstdint>
#include <string>
#include <vector>

// The log of pending bank and inventory changes: every grant or spend is recorded here until
// the backend acknowledges it. Each record is kept in the platform's preferences as
// "transhist_transaction_" + index (JSON of the record), with the next index under
// "transhist_transaction_id".
class MutationHistoryManager : public Core::MonoSingleton<MutationHistoryManager>
{
public:
    static constexpr const char* MUTATION_INDEX = "transhist_transaction_id";
    static constexpr const char* LAST_MUTATION_INDEX = "last_transhist_transaction_id";
    static constexpr const char* TRANSACTION = "transhist_transaction_";
    static constexpr const char* TYPE_TRANSACTION = "transaction";

    enum class ObjectType : int32_t
    {
        BANK = 0,
        INVENTORY = 1,
    };

    struct Mutation
    {
        int32_t mutationIndex = 0;
        int32_t amount = 0;
        std::string type;
        std::string description;
        ObjectType objectType = ObjectType::BANK;
        std::string objectKey;
    };

    // Records a pending change of amount for the item code; amount 0 records nothing and
    // answers false.
    bool DoInventoryTransaction(const std::string& inventoryCode, int32_t amount);
    // Uploads the pending changes (only once a backend player exists).
    void RequestSendToServer();

    // The pending changes in index order.
    const std::vector<Mutation>& GetPendingMutations() const { return m_pending; }

protected:
    void Init() override;

private:
    void Store(const Mutation& mutation);

    std::vector<Mutation> m_pending;
    int32_t m_currentMutationIndex = 1;
};
