/*
 * Binds the list of quest ids after the base document mappings.
 */
#include "meta/objects/QuestOrder.h"

namespace GrovikObjects
{

void QuestOrder::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("ordered_quest_ids", &QuestOrder::questLevelIDs);
}

} // namespace GrovikObjects
