/*
 * Adds one integer key to the mappings of the base document class.
 */
#include "meta/objects/MutationHistoryData.h"

namespace GrovikObjects
{

void MutationHistoryData::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("current_mutation_index", &MutationHistoryData::currentMutationIndex);
}

} // namespace GrovikObjects
