#pragma once

#include "backend/objects/ServerObjectBase.h"
#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A short run of rings ("object_type" "zorblit_level_chunk"), top ring first.
class LevelChunk : public Grovik::ServerObjectDocument
{
public:
    // One ring of a chunk.
    class Hoop : public Grovik::ServerObjectBase
    {
    public:
        // 1-based index of the ring model within the current ring shape group.
        int32_t size = 0;
        // Seconds per full turn.
        float rotateTime = 0.0f;
        bool clockwise = false;

    protected:
        void AddMappings() override;
    };

    std::optional<std::vector<std::shared_ptr<Hoop>>> hoops;
    // 0 easy, 1 medium, 2 hard.
    int32_t difficulty = 0;
    Grovik::ServerString name;
    // "pattern" for a patterned chunk.
    Grovik::ServerString categoryID;
    Grovik::ServerString levelCategoryID;

protected:
    void AddMappings() override;
};

class LevelChunkExtension
{
public:
    LevelChunkExtension() = delete;

    static constexpr const char* PATTERN_CATEGORY = "pattern";

    // True exactly when the chunk's category is "pattern" (case-sensitive).
    static bool IsPatterned(const LevelChunk& chunk);
};
