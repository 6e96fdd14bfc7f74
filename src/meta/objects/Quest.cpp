/*
 * Binds the keys of a quest and of the parts nested in it: the quest holds lists of sub-quests and
 * rewards, and each sub-quest holds a list of value objectives. Only the quest itself calls the
 * document base first.
 */
#include "meta/objects/Quest.h"

namespace GrovikObjects
{

void Quest::ValueObjective::AddMappings()
{
    AddMapping("description", &ValueObjective::description);
    AddMapping("generated_id", &ValueObjective::generatedId);
    AddMapping("objective", &ValueObjective::objective);
    AddMapping("comparator", &ValueObjective::comparator);
    // Here the key "value" fills the number an objective is compared with; in Reward the same key
    // fills the amount granted.
    AddMapping("value", &ValueObjective::objectValue);
    AddMapping("accumulates", &ValueObjective::accumulates);
}

void Quest::SubQuest::AddMappings()
{
    AddMapping("description", &SubQuest::description);
    AddMapping("generated_id", &SubQuest::generatedId);
    AddMapping("value_objectives", &SubQuest::valueObjectives);
}

void Quest::Reward::AddMappings()
{
    AddMapping("bonus", &Reward::bonus);
    AddMapping("value", &Reward::rewardAmount);
    // The field is named a type but receives the code; the type goes to resourceObjectType.
    AddMapping("resource_code", &Reward::rewardType);
    AddMapping("resource_object_type", &Reward::resourceObjectType);
}

void Quest::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("description", &Quest::description);
    AddMapping("category_id", &Quest::categoryId);
    AddMapping("quest_type", &Quest::questType);
    AddMapping("client_id", &Quest::clientId);
    AddMapping("status", &Quest::status);
    AddMapping("sub_quests", &Quest::subQuests);
    AddMapping("rewards", &Quest::rewards);
    AddMapping("unique_id", &Quest::uniqueID);
}

} // namespace GrovikObjects
