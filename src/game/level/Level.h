#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One level ("object_type" "zorblit_level"): either a fixed list of chunks or a ring count with
// the weights and seed of a random draw.
class Level : public Grovik::ServerObjectDocument
{
public:
    int32_t numHoops = 0;
    float easySegmentChance = 0.0f;
    float mediumSegmentChance = 0.0f;
    float hardSegmentChance = 0.0f;
    int32_t seed = 0;
    bool chunkOverride = false;
    // Object ids of the chunks that make the level, in order; absent for a random level.
    std::optional<std::vector<Grovik::ServerString>> chunks;
    // Probability (0 to 1) that a random chunk pick takes a patterned chunk.
    float patternChance = 0.0f;
    Grovik::ServerString categoryID;

protected:
    void AddMappings() override;
};
