/*
 * Maps chunk and ring fields to members, and tells patterned chunks by their category.
 */
#include "game/level/LevelChunk.h"

void LevelChunk::Hoop::AddMappings()
{
    AddMapping("smashable_area_size", &Hoop::size);
    AddMapping("rotation_interval", &Hoop::rotateTime);
    AddMapping("clockwise", &Hoop::clockwise);
}

void LevelChunk::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("hoops", &LevelChunk::hoops);
    AddMapping("difficulty", &LevelChunk::difficulty);
    AddMapping("name", &LevelChunk::name);
    AddMapping("category_id", &LevelChunk::categoryID);
    AddMapping("level_category_id", &LevelChunk::levelCategoryID);
}

bool LevelChunkExtension::IsPatterned(const LevelChunk& chunk)
{
    // The presence check comes first, so a chunk without a category is never dereferenced and
    // counts as not patterned.
    return chunk.categoryID.has_value() && *chunk.categoryID == PATTERN_CATEGORY;
}
