/*
 * Builds the client quests from the backend's cached answer. The request is made with three
 * callbacks, of which only the cache one builds: it walks the ids of the quest order, fetches the
 * document for each id, hands it to the parser and activates the quest system last. The parser
 * runs every check that can refuse a document before it makes a quest object, so a refused
 * document leaves nothing behind. The quest system's lists are the shared state: quests added
 * earlier decide whether a later document's id and stored keys are still free.
 */
#include "meta/QuestSystemGrovik.h"

#include "backend/CacheSearchCriteria.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "backend/requests/GrovikRequests.h"
#include "core/utils/PrimitiveUtils.h"
#include "meta/ObjectiveEvents.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/objects/Quest.h"
#include "meta/objects/QuestOrder.h"
#include "platform/Log.h"

#include <set>
#include <string>
#include <vector>

namespace Grovik
{

namespace
{

using Document = GrovikObjects::Quest;

void Skip(const std::string& what, const std::string& why)
{
    Platform::Log::Warning("Quests: " + what + " " + why + "; it is not built");
}

// The sub-keys a quest stores its sub-quests' and elements' state under: quest id followed by
// the sub-quest or element id. The quest's own flags use its id alone.
std::vector<std::string> StoredSubKeys(const Quests::Quest& quest)
{
    std::vector<std::string> keys;
    for (int index = 0; index < quest.GetSubQuestCount(); ++index)
    {
        const Quests::SubQuest& subQuest = *quest.GetSubQuest(index);
        keys.push_back(quest.Id() + subQuest.Id());
        for (size_t element = 0; element < subQuest.ElementCount(); ++element)
        {
            // Must be the same text as the quest id plus element id formed in
            // ParseServerQuestIntoQuestSystem, or a clash with this element goes unnoticed.
            keys.push_back(subQuest.GetElement(element).SaveId());
        }
    }
    return keys;
}

// The sub-keys of every quest the system holds.
std::set<std::string> HeldSubKeys()
{
    std::set<std::string> keys;
    const Quests::QuestSystem& system = *Quests::QuestSystem::Instance();
    // All three lists count, because a waiting quest can still be started and a completed one
    // reset, and both then use their keys.
    for (const auto* list : {&system.GetQueuedQuests(), &system.GetActiveQuests(), &system.GetCompletedQuests()})
    {
        for (const auto& quest : *list)
        {
            // The returned vector is a temporary that the loop keeps alive, so its strings can be
            // moved out.
            for (std::string& key : StoredSubKeys(*quest))
            {
                keys.insert(std::move(key));
            }
        }
    }
    return keys;
}

// Looks in all three lists, since AddQuest files a quest by its stored flags and one from an
// earlier run may already be active or completed.
bool IsHeld(const std::string& id)
{
    const Quests::QuestSystem& system = *Quests::QuestSystem::Instance();
    return system.SearchWaitingQuestById(id) != nullptr || system.SearchActiveQuestByName(id) != nullptr ||
           system.SearchCompletedQuestByName(id) != nullptr;
}

// A sub-quest document with the value objectives that can be built.
struct UsableSubQuest
{
    std::shared_ptr<Document::SubQuest> document;
    std::vector<std::shared_ptr<Document::ValueObjective>> objectives;
};

std::vector<UsableSubQuest> UsableSubQuests(const Document& document, const std::string& questId)
{
    std::vector<UsableSubQuest> usable;
    if (!document.subQuests)
    {
        return usable;
    }
    for (size_t index = 0; index < document.subQuests->size(); ++index)
    {
        const auto& subQuest = (*document.subQuests)[index];
        // The index is the position in the sent array, so the log stays right after entries before
        // it were left out.
        const std::string where = "quest '" + questId + "' sub-quest " + std::to_string(index);
        if (!subQuest)
        {
            Platform::Log::Warning("Quests: " + where + " is not an object; it is left out");
            continue;
        }
        UsableSubQuest entry{subQuest, {}};
        if (subQuest->valueObjectives)
        {
            for (size_t item = 0; item < subQuest->valueObjectives->size(); ++item)
            {
                if (const auto& objective = (*subQuest->valueObjectives)[item])
                {
                    entry.objectives.push_back(objective);
                }
                else
                {
                    Platform::Log::Warning("Quests: " + where + " value objective " + std::to_string(item) +
                                           " is not an object; it is left out");
                }
            }
        }
        if (entry.objectives.empty())
        {
            // Such a sub-quest would be complete on its first pass.
            Platform::Log::Warning("Quests: " + where + " has no value objectives; it is left out");
            continue;
        }
        usable.push_back(std::move(entry));
    }
    return usable;
}

// The target as sent: a number beyond 32 bits is held at the int range rather than read as 0.
int32_t TargetOf(const Document::ValueObjective& objective, const std::string& where)
{
    // Stays null when the raw response is no table or has no "value"; the parsed objectValue is
    // then used.
    const JsonValue* sent = nullptr;
    if (const JsonTable* table = objective.ResponseData().TryTable())
    {
        sent = table->Find("value");
    }
    if (sent != nullptr && sent->IsLong())
    {
        // A sent 3000000000 is held at 2147483647, which differs from the sent number and is
        // logged; a sent 50 stays 50 without a log line.
        const int32_t held = PrimitiveUtils::ClampToInt32(sent->AsLong());
        if (held != sent->AsLong())
        {
            Platform::Log::Warning("Quests: " + where + " target " + std::to_string(sent->AsLong()) +
                                   " is beyond the int range; it is held at " + std::to_string(held));
        }
        return held;
    }
    return objective.objectValue;
}

// Serves the warning only. An empty comparator counts as known and so means equality silently,
// while "=>" is logged and then also compared as equality.
bool IsKnownComparator(const std::string& comparator)
{
    return comparator.empty() || comparator == ">=" || comparator == "<=" || comparator == ">" || comparator == "<" ||
           comparator == "==";
}

} // namespace

void QuestSystemGrovik::Initialize()
{
    GrovikRequests::Quests::QuestsOptions options;
    // Quests come back as hits and the order as a helper object, matching GetHit and
    // GetHelperObject in the cache callback.
    auto hit = std::make_shared<CacheSearchCriteria>(CacheSearchCriteria::Of<Document>());
    GrovikRequests::HelperSearches helpers{CacheSearchCriteria::Of<GrovikObjects::QuestOrder>()};
    GrovikRequests::Quests::GetQuests(
        options, std::move(hit), std::move(helpers), [](const JsonTable& error) { GetQuestsErrorCallback(error); },
        [](const std::shared_ptr<ResponseObjectHandler>& handler) { GetQuestsSuccessCallback(handler); },
        [](const std::shared_ptr<ResponseObjectHandler>& handler) { GetQuestsCacheCallback(handler); });
}

void QuestSystemGrovik::GetQuestsErrorCallback(const JsonTable& error)
{
    (void)error;
}

void QuestSystemGrovik::GetQuestsSuccessCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    (void)handler;
    if (Server* server = Server::Instance())
    {
        server->WriteOutCache(false);
    }
}

void QuestSystemGrovik::GetQuestsCacheCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    Quests::QuestSystem* system = Quests::QuestSystem::Instance();
    if (!handler || system->Active())
    {
        return;
    }
    const std::shared_ptr<GrovikObjects::QuestOrder> order = handler->GetHelperObject<GrovikObjects::QuestOrder>();
    if (!order || !order->questLevelIDs)
    {
        Platform::Log::Warning("Quests: the cached answer has no quest order; no quests are built");
        return;
    }
    for (const ServerString& id : *order->questLevelIDs)
    {
        // An entry of the order may itself be null; it ends in the same skip as an id without a
        // document, logged as 'null'.
        std::shared_ptr<Document> document = id ? handler->GetHit<Document>(*id) : nullptr;
        if (!document)
        {
            Skip("'" + id.value_or("null") + "' of the quest order", "has no quest document");
            continue;
        }
        ParseServerQuestIntoQuestSystem(document);
    }
    // Comes after the loop because activation replays the reports remembered so far, and quests
    // added later would miss them. It also runs when every document was skipped.
    system->Initialize();
}

void QuestSystemGrovik::ParseServerQuestIntoQuestSystem(const std::shared_ptr<Document>& document)
{
    if (!document)
    {
        return;
    }
    const std::string& questId = document->uniqueID.value_or(std::string());
    const std::string name = "quest document '" + document->objectID.value_or(std::string()) + "'";
    if (questId.empty())
    {
        Skip(name, "has no unique_id");
        return;
    }
    if (IsHeld(questId))
    {
        Skip(name, "repeats the unique_id '" + questId + "' of a quest built before");
        return;
    }
    const std::vector<UsableSubQuest> subQuests = UsableSubQuests(*document, questId);
    if (subQuests.empty())
    {
        Skip(name, "has no sub-quest with a value objective");
        return;
    }

    // Stored keys are quest id + sub-quest or element id with no separator, so "q1" + "0a" and
    // "q10" + "a" would share their progress.
    std::set<std::string> keys = HeldSubKeys();
    // Each key is inserted as it is tested, so a clash within this quest is found just like one
    // with a held quest. Sub-quest and objective ids share the set: sub-quest 'a' holding an
    // objective 'a' gives 'q1a' twice under quest 'q1' and the document is refused, as it is when
    // two ids are missing, since both fall back to the same text.
    for (const UsableSubQuest& subQuest : subQuests)
    {
        std::vector<std::string> ids{subQuest.document->generatedId.value_or(std::string())};
        for (const auto& objective : subQuest.objectives)
        {
            ids.push_back(objective->generatedId.value_or(std::string()));
        }
        for (const std::string& id : ids)
        {
            if (!keys.insert(questId + id).second)
            {
                Skip(name, "has ids whose stored keys coincide ('" + questId + "' + '" + id + "')");
                return;
            }
        }
    }

    auto quest = std::make_shared<Quests::Quest>(questId, document->description.value_or(std::string()));
    for (const UsableSubQuest& entry : subQuests)
    {
        const Document::SubQuest& subDocument = *entry.document;
        // Constructing the sub-quest reads its stored step and flag, so progress from an earlier
        // run is picked up here under the keys checked above.
        Quests::SubQuest& subQuest = quest->AddSubquest(subDocument.generatedId.value_or(std::string()),
                                                        subDocument.description.value_or(std::string()));
        for (const auto& objective : entry.objectives)
        {
            const std::string elementId = objective->generatedId.value_or(std::string());
            const std::string where = "quest '" + questId + "' objective '" + elementId + "'";
            const std::string event = objective->objective.value_or(std::string());
            const std::string comparator = objective->comparator.value_or(std::string());
            // Only logged: the objective is still added, because leaving it out would shift the
            // positions that stored steps count by.
            if (!Quests::ObjectiveEvents::IsKnown(event))
            {
                Platform::Log::Warning("Quests: " + where + " waits for '" + event + "', which the game never reports");
            }
            if (!IsKnownComparator(comparator))
            {
                Platform::Log::Warning("Quests: " + where + " compares with '" + comparator + "', taken as ==");
            }
            subQuest.Add<Quests::ObjectiveTargetValue>(elementId, objective->description.value_or(std::string()), event,
                                                       comparator, TargetOf(*objective, where), objective->accumulates);
        }
    }
    if (document->rewards)
    {
        for (size_t index = 0; index < document->rewards->size(); ++index)
        {
            const auto& reward = (*document->rewards)[index];
            // A null entry and a missing type both give an empty code, so the test below also
            // guards the dereferences of reward further down.
            const std::string code = reward && reward->rewardType ? *reward->rewardType : std::string();
            if (code.empty())
            {
                Platform::Log::Warning("Quests: quest '" + questId + "' reward " + std::to_string(index) +
                                       " names no resource; it is left out");
                continue;
            }
            quest->AddReward(
                Quests::Reward(reward->rewardAmount, code, reward->resourceObjectType.value_or(std::string())));
        }
    }
    // Added only when complete, since AddQuest files it at once and the next document's key check
    // reads its sub-quests and elements.
    Quests::QuestSystem::Instance()->AddQuest(std::move(quest));
}

} // namespace Grovik
