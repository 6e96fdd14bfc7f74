/*
 * Binds the two fields of a level order to their members, after the base's own.
 */
#include "game/level/LevelOrder.h"

namespace GrovikObjects
{

void LevelOrder::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("ordered_level_ids", &LevelOrder::orderedLevelIDs);
    AddMapping("category_id", &LevelOrder::categoryID);
}

} // namespace GrovikObjects
