#pragma once

#include "core/JsonValue.h"

#include <memory>

namespace GrovikObjects
{
class Quest;
}

namespace Grovik
{

class ResponseObjectHandler;

// Builds the client quests from the backend's quest documents ("quest", in the order of the
// "quest_order" document) and activates the quest system.
//
// The quests are built only from a cached answer, which the backend client hands over inside
// the request call at start-up when its object cache can answer (the packaged first-start
// snapshot or an earlier reply); the fresh reply only rewrites the cache snapshot, and is built
// at the next start. A run therefore never rebuilds its quests, and a run without a cached
// answer (or with requests frozen) leaves the quest system inactive.
class QuestSystemGrovik
{
public:
    QuestSystemGrovik() = delete;

    // Queues GET "quests" (cached to disk, cache time-out 0) and returns; a cached answer is
    // built before it returns.
    static void Initialize();

    // Errors change nothing: a cached answer, if any, has been built already.
    static void GetQuestsErrorCallback(const JsonTable& error);
    // Writes the cache snapshot at once, on the main thread. Builds nothing.
    static void GetQuestsSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler);
    // Builds the quests the answer's quest order lists, in that order, then activates the quest
    // system. An answer without a quest order builds nothing and activates nothing; a quest
    // system already active is not built again.
    static void GetQuestsCacheCallback(const std::shared_ptr<ResponseObjectHandler>& handler);

    // Builds one client quest and adds it to the quest system, unless the document is unusable
    // (logged and skipped): null; no "unique_id"; a "unique_id" built already (the first in the
    // order wins, so no reward is paid twice); no sub-quest with a value objective (such a quest
    // would complete on any first event); or ids whose stored keys would coincide, within the
    // quest or with a quest already held (ids are joined without a separator). A sub-quest
    // without value objectives is left out, and so are array items that are no objects and
    // rewards without a resource code. A target beyond 32 bits is held at the int range and an
    // unknown comparator (which means equality) is logged.
    static void ParseServerQuestIntoQuestSystem(const std::shared_ptr<GrovikObjects::Quest>& document);
};

} // namespace Grovik
