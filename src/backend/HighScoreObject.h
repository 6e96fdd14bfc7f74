/*
 * Carries a score together with the ids and leaderboard code it belongs to; the score starts at 0.
 */
#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>

namespace Grovik
{

// One leaderboard entry.
class HighScoreObject : public ServerObjectDocument
{
public:
    ServerString facebookId;
    ServerString gameId;
    ServerString playerId;
    ServerString code;
    int32_t score = 0;

protected:
    void AddMappings() override;
};

} // namespace Grovik
