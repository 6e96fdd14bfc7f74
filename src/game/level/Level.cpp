/*
 * Maps a level document's field names to members after the inherited mappings. Several differ, for
 * example "max_hoops" fills numHoops and "override_client_ids" fills chunks.
 */
#include "game/level/Level.h"

void Level::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("max_hoops", &Level::numHoops);
    AddMapping("weight_easy", &Level::easySegmentChance);
    AddMapping("weight_medium", &Level::mediumSegmentChance);
    AddMapping("weight_hard", &Level::hardSegmentChance);
    AddMapping("seed", &Level::seed);
    AddMapping("chunkOverride", &Level::chunkOverride);
    AddMapping("override_client_ids", &Level::chunks);
    AddMapping("chance_pattern", &Level::patternChance);
    AddMapping("category_id", &Level::categoryID);
}
