/*
 * Extends the inherited document mapping with two members, so base-class parsing and generation
 * cover them.
 */
#include "backend/objects/GameStorage.h"

namespace GrovikObjects
{

void GameStorage::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("stored_data", &GameStorage::data);
    AddMapping("storage_key", &GameStorage::storageKey);
}

} // namespace GrovikObjects
