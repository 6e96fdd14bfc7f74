#pragma once

#include "backend/objects/ServerObjectDocument.h"
#include "core/JsonValue.h"

namespace GrovikObjects
{

using Grovik::ServerString;

// The backend's copy of stored player data: the whole legacy table ("player_game_storage") or
// the record of one save-data bucket ("player_game_multi_storage"). Nothing is uploadable.
class GameStorage : public Grovik::ServerObjectDocument
{
public:
    // The stored content: a JSON table (null when the backend holds none).
    JsonValue data;
    // The key of the bucket the copy belongs to.
    ServerString storageKey;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
