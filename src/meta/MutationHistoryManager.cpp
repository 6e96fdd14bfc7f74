#include "meta/MutationHistoryManager.h"

#include "backend/PlayerHandler.h"
#include "core/JSON.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

void MutationHistoryManager::Init()
{
    if (Platform::Preferences::IsSharedOpen())
    {
        m_currentMutationIndex = Platform::Preferences::Shared().GetInt(MUTATION_INDEX, 1);
    }
}

bool MutationHistoryManager::DoInventoryTransaction(const std::string& inventoryCode, int32_t amount)
{
    if (amount == 0)
    {
        return false;
    }
    Mutation mutation;
    mutation.mutationIndex = m_currentMutationIndex++;
    mutation.amount = amount;
    mutation.type = TYPE_TRANSACTION;
    mutation.objectType = ObjectType::INVENTORY;
    mutation.objectKey = inventoryCode;
    m_pending.push_back(mutation);
    Store(mutation);
    return true;
}

void MutationHistoryManager::Store(const Mutation& mutation)
{
    if (!Platform::Preferences::IsSharedOpen())
    {
        Platform::Log::Warning("No preferences store: change " + std::to_string(mutation.mutationIndex) +
                               " is kept in memory only");
        return;
    }
    JsonTable record;
    record.Set("mutationIndex", mutation.mutationIndex);
    record.Set("amount", mutation.amount);
    record.Set("type", mutation.type);
    record.Set("description", mutation.description);
    record.Set("objectType", static_cast<int32_t>(mutation.objectType));
    record.Set("objectKey", mutation.objectKey);
    std::optional<std::string> text = JSON::JsonEncode(JsonValue(std::move(record)));
    if (!text)
    {
        Platform::Log::Error("Change " + std::to_string(mutation.mutationIndex) + " could not be written");
        return;
    }
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    preferences.SetString(TRANSACTION + std::to_string(mutation.mutationIndex), *text);
    preferences.SetInt(MUTATION_INDEX, m_currentMutationIndex);
    try
    {
        preferences.Save();
    }
    catch (const Platform::StorageError& error)
    {
        // The change stays pending in the store and goes out with its next save.
        Platform::Log::Error(std::string("Change not saved yet: ") + error.what());
    }
}

void MutationHistoryManager::RequestSendToServer()
{
    if (!Grovik::PlayerHandler::HasAuthPlayer())
    {
        return;
    }
    // The upload (POST "partial-online-data") goes through the backend's endpoint wrappers,
    // which are not connected yet; the changes stay pending.
}
