#pragma once

namespace Quests
{

// Builds the client quests from the backend's quest documents and activates the quest system.
class QuestSystemGrovik
{
public:
    // Asks the backend for the quests (GET "quests", cached to disk); on the answer the quests
    // are built and the quest system is activated.
    static void Initialize();
};

} // namespace Quests
