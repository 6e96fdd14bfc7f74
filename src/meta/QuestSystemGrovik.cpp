#include "meta/QuestSystemGrovik.h"

namespace Quests
{

void QuestSystemGrovik::Initialize()
{
    // The quests request goes through the backend's endpoint wrappers, which are not connected
    // yet: no quests are built and the quest system stays inactive.
}

} // namespace Quests
