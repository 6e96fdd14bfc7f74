/*
 * Checks how quest documents from the server become quests of the running game. Small helpers
 * splice JSON text into documents; a test hands these to the quest callback directly, or lets the
 * test backend serve them through the client and its cache. The callback follows a quest order,
 * builds the usable documents it names and activates the system. Quests are built from the cached
 * answer at start, so the full path takes two starts: one to fetch and store, one to build. The
 * quest system is a singleton, and a test that plays a restart resets it by hand.
 */
#include "meta/EconomyFixture.h"

#include "core/events/QuestEvents.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/QuestSystemGrovik.h"
#include "meta/TargetValueMetadata.h"

#include <climits>
#include <filesystem>

using Grovik::QuestSystemGrovik;
using Quests::QuestSystem;

namespace
{

// A value objective's JSON.
std::string Objective(const std::string& id, const std::string& event, const std::string& comparator,
                      const std::string& value, bool accumulates)
{
    // The value is text and goes in unquoted, so a test can write a number no int could hold, such
    // as 5000000000. Nothing is escaped, so ids and events must be free of quotes and backslashes.
    return R"({"description": "d", "generated_id": ")" + id + R"(", "objective": ")" + event +
           R"(", "comparator": ")" + comparator + R"(", "value": )" + value +
           R"(, "accumulates": )" + (accumulates ? "true" : "false") + "}";
}

std::string SubQuest(const std::string& id, const std::string& objectives)
{
    // The objectives land inside the brackets as they are: the caller supplies the commas, an
    // empty string gives an empty list, and "null" gives a list holding one null.
    return R"({"description": "sub", "generated_id": ")" + id + R"(", "value_objectives": [)" + objectives + "]}";
}

std::string Reward(const std::string& code, int amount = 1)
{
    return R"({"bonus": 0, "value": )" + std::to_string(amount) + R"(, "resource_code": ")" + code +
           R"(", "resource_object_type": "inventory_item"})";
}

class ServerQuestsTest : public EconomyFixture
{
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        // The quest system outlives a single test, so it is reset on both sides of each one;
        // leftover quests would otherwise show up in the next test's waiting list.
        QuestSystem::ResetForTesting();
    }
    void TearDown() override
    {
        EconomyFixture::TearDown();
        QuestSystem::ResetForTesting();
    }

    // A quest document: object id "doc-" + unique id unless given.
    static JsonValue QuestDocument(const std::string& uniqueId, const std::string& members,
                                   const std::string& objectId = {})
    {
        // The object id is what a quest order lists, the unique id is what the built quest answers
        // to. Keeping them different, as in "doc-a" and "a", brings out any mix-up of the two.
        const std::string id = objectId.empty() ? "doc-" + uniqueId : objectId;
        std::string body = R"("description": "Quest {0}", "category_id": "missions", "status": "active")";
        // An empty unique id leaves the member out altogether. Such a call should pass an object
        // id, or the document ends up named just "doc-".
        if (!uniqueId.empty())
        {
            body += R"(, "unique_id": ")" + uniqueId + "\"";
        }
        if (!members.empty())
        {
            body += ", " + members;
        }
        return Document("quest", id, body);
    }
    // A usable quest: one sub-quest "s" of one objective "o".
    static JsonValue SimpleQuest(const std::string& uniqueId, const std::string& event = "PlayXGames",
                                 const std::string& extra = {})
    {
        std::string members = R"("sub_quests": [)" + SubQuest("s", Objective("o", event, ">=", "3", true)) + "]";
        if (!extra.empty())
        {
            members += ", " + extra;
        }
        return QuestDocument(uniqueId, members);
    }
    static JsonValue Order(const std::vector<std::string>& ids, const std::string& objectId = "quest-order")
    {
        std::string list;
        for (const std::string& id : ids)
        {
            list += (list.empty() ? "\"" : ", \"") + id + "\"";
        }
        return Document("quest_order", objectId, R"("ordered_quest_ids": [)" + list + "]");
    }

    // Takes the ids in queue order, so one comparison checks both which quests wait and how they
    // are sorted.
    static std::vector<std::string> WaitingIds()
    {
        std::vector<std::string> ids;
        for (const auto& quest : QuestSystem::Instance()->GetQueuedQuests())
        {
            ids.push_back(quest->Id());
        }
        return ids;
    }

    // The running client's view over the quests request, as the cache answers it now.
    void InitializeWithPlayer()
    {
        // The identity is stored before the client is asked for. A failed ASSERT_NE leaves only
        // this helper, and the calling test runs on.
        StoreIdentity(PLAYER, "creation-key-7");
        ASSERT_NE(Client(), nullptr);
        QuestSystemGrovik::Initialize();
    }

    size_t WarningsWith(const std::string& part) const
    {
        size_t count = 0;
        for (const std::string& line : m_warnings)
        {
            count += line.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    bool PumpUntilQuestsReplied(size_t calls)
    {
        // The number of calls is a running total on s_live that carries over a restart, so a
        // test's second start waits for 2. The idle pump afterwards lets the reply be handled
        // before the test looks at the results.
        return PumpUntil([&] { return s_live->CallsTo("quests").size() >= calls; }) && PumpUntilIdle();
    }
};

} // namespace

TEST_F(ServerQuestsTest, DocumentsBuildQuestsInTheOrdersOrderAndUnusableOnesAreSkipped)
{
    const std::string good = R"("sub_quests": [)" + SubQuest("s1", Objective("o1", "BreakXHoops", ">=", "20", true)) +
                             ", " + SubQuest("s2", Objective("o2", "PlayXGames", "<", "4", false)) +
                             R"(], "rewards": [)" + Reward("ball_mission_1", 7) + "]";
    // The last document, "unlisted", is usable, but the order below does not name it; that has to
    // be enough to keep it from being built.
    const JsonList hits = {
        QuestDocument("good", good),
        SimpleQuest("second"),
        QuestDocument("no-subs", ""),
        QuestDocument("null-subs", R"("sub_quests": null)"),
        QuestDocument("empty-subs", R"("sub_quests": [])"),
        QuestDocument("only-empty", R"("sub_quests": [)" + SubQuest("s", "") + ", " +
                                        R"({"generated_id": "t", "value_objectives": null}])"),
        QuestDocument("partly-empty", R"("sub_quests": [null, )" + SubQuest("e", "null") + ", " +
                                          SubQuest("s", "null, " + Objective("o", "PlayXGames", ">=", "1", false)) + "]"),
        QuestDocument("", R"("sub_quests": [)" + SubQuest("s", Objective("o", "PlayXGames", ">=", "1", false)) + "]",
                      "doc-without-unique-id"),
        QuestDocument("good", R"("sub_quests": [)" + SubQuest("s", Objective("o", "UnlockXSkins", ">=", "1", false)) + "]",
                      "doc-good-again"),
        QuestDocument("same-ids", R"("sub_quests": [)" + SubQuest("x", Objective("x", "PlayXGames", ">=", "1", false)) + "]"),
        QuestDocument("q1", R"("sub_quests": [)" + SubQuest("0a", Objective("o", "PlayXGames", ">=", "1", false)) + "]"),
        QuestDocument("q10", R"("sub_quests": [)" + SubQuest("a", Objective("p", "PlayXGames", ">=", "1", false)) + "]"),
        QuestDocument("odd-values", R"("sub_quests": [)" +
                                        SubQuest("s", Objective("big", "ScoreX", ">=", "5000000000", true) + ", " +
                                                          Objective("small", "ScoreX", ">=", "-5000000000", false) +
                                                          ", " + Objective("arrow", "ScoreX", "=>", "3", false) + ", " +
                                                          Objective("unknown", "JumpXTimes", "", "3", false)) +
                                        R"(], "rewards": [null, {"value": 3, "resource_object_type": "inventory_item"}, )" +
                                        Reward("ball_odd") + "]"),
        SimpleQuest("unlisted"),
    };
    // "doc-good" is listed twice, and "doc-good-again" repeats its unique id.
    const std::vector<std::string> order = {
        "doc-second",   "doc-good",       "doc-no-subs",     "doc-null-subs",         "doc-empty-subs",
        "doc-only-empty", "doc-partly-empty", "doc-without-unique-id", "doc-missing", "doc-good",
        "doc-good-again", "doc-same-ids",   "doc-q1",          "doc-q10",               "doc-odd-values"};
    auto view = View(hits, {Order(order)});

    int activations = 0;
    const auto id = Core::Events::QuestEvents::QuestSystemActivated.Subscribe([&] { ++activations; });
    QuestSystemGrovik::GetQuestsCacheCallback(view);
    // A second answer must neither build the quests again nor raise the activation event, so the
    // counts below stay at one.
    QuestSystemGrovik::GetQuestsCacheCallback(view);
    Core::Events::QuestEvents::QuestSystemActivated.Unsubscribe(id);

    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(QuestSystem::Instance()->Active());
    // Stored keys join the quest id with a sub-quest or objective id, without a separator. "q1" +
    // "0a" and "q10" + "a" both give "q10a", so q10, the later of the two in the order, is
    // dropped. "same-ids" clashes with itself: its sub-quest and its objective are both called
    // "x".
    EXPECT_EQ(WaitingIds(), (std::vector<std::string>{"second", "good", "partly-empty", "q1", "odd-values"}))
        << "the order's order, each unique id once, the first wins, nothing built twice";

    Quests::Quest& built = *QuestSystem::Instance()->SearchWaitingQuestById("good");
    EXPECT_EQ(built.Name(), "Quest {0}");
    ASSERT_EQ(built.GetSubQuestCount(), 2);
    auto* first = built.GetSubQuest(0)->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>();
    ASSERT_NE(first, nullptr);
    // The key is "good" + "o1". The sub-quest id is no part of it, so objective ids have to differ
    // across the whole quest, not just within one sub-quest.
    EXPECT_EQ(first->SaveId(), "goodo1");
    EXPECT_EQ(first->EventType(), "BreakXHoops");
    EXPECT_EQ(first->TargetValue(), 20);
    EXPECT_TRUE(first->IsAccumulative());
    EXPECT_EQ(built.GetSubQuest(1)->Description(), "sub");
    EXPECT_FALSE(built.GetSubQuest(1)->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>()->IsAccumulative());
    ASSERT_EQ(built.Rewards().size(), 1u);
    EXPECT_EQ(built.Rewards()[0].Ammount(), 7);
    EXPECT_EQ(built.Rewards()[0].ResourceCode(), "ball_mission_1");
    EXPECT_EQ(built.Rewards()[0].ResourceObjectType(), "inventory_item");
    EXPECT_TRUE(QuestSystem::Instance()->SearchWaitingQuestById("second")->Rewards().empty());

    Quests::Quest& partly = *QuestSystem::Instance()->SearchWaitingQuestById("partly-empty");
    ASSERT_EQ(partly.GetSubQuestCount(), 1) << "the null item and the sub-quest without objectives are left out";
    // The kept sub-quest had a null in front of its objective; the null is dropped and does not
    // take up an index.
    EXPECT_EQ(partly.GetSubQuest(0)->ElementCount(), 1u);

    Quests::SubQuest& odd = *QuestSystem::Instance()->SearchWaitingQuestById("odd-values")->GetSubQuest(0);
    // None of the four oddities costs an objective: values beyond int are clamped to its limits,
    // "=>" is kept as text although it compares as ==, and an event the game never reports is
    // still built, with a warning.
    ASSERT_EQ(odd.ElementCount(), 4u);
    EXPECT_EQ(dynamic_cast<Quests::ObjectiveTargetValue&>(odd.GetElement(0)).TargetValue(), INT_MAX);
    EXPECT_EQ(dynamic_cast<Quests::ObjectiveTargetValue&>(odd.GetElement(1)).TargetValue(), INT_MIN);
    EXPECT_EQ(dynamic_cast<Quests::ObjectiveTargetValue&>(odd.GetElement(2)).Comparator(), "=>");
    EXPECT_EQ(QuestSystem::Instance()->SearchWaitingQuestById("odd-values")->Rewards().size(), 1u)
        << "a null reward and a reward without a resource code are left out";

    // Each message has to appear exactly once although the callback ran twice. Reward positions
    // count unusable entries too: the null is reward 0, the one without a code reward 1.
    for (const char* expected :
         {"'doc-no-subs' has no sub-quest", "'doc-null-subs' has no sub-quest", "'doc-empty-subs' has no sub-quest",
          "'doc-only-empty' has no sub-quest", "'doc-without-unique-id' has no unique_id",
          "'doc-missing' of the quest order has no quest document", "'doc-good-again' repeats the unique_id 'good'",
          "'doc-same-ids' has ids whose stored keys coincide ('same-ids' + 'x')",
          "'doc-q10' has ids whose stored keys coincide ('q10' + 'a')", "target 5000000000 is beyond the int range",
          "target -5000000000 is beyond the int range", "compares with '=>', taken as ==",
          "waits for 'JumpXTimes', which the game never reports", "reward 0 names no resource",
          "reward 1 names no resource"})
    {
        EXPECT_EQ(WarningsWith(expected), 1u) << expected;
    }
    // The quote right after doc-good keeps the line about 'doc-good-again' out of this count.
    EXPECT_EQ(WarningsWith("'doc-good' repeats"), 1u) << "the order lists it twice: built once";
    EXPECT_EQ(WarningsWith("compares with ''"), 0u) << "an empty comparator is plain equality";
}

TEST_F(ServerQuestsTest, AnAnswerWithoutAQuestOrderBuildsAndActivatesNothing)
{
    const JsonList hits = {SimpleQuest("a")};
    struct Case
    {
        const char* label;
        JsonList helpers;
    };
    const Case cases[] = {
        {"no order", {}},
        {"a null list", {Document("quest_order", "quest-order", R"("ordered_quest_ids": null)")}},
        {"no list", {Document("quest_order", "quest-order", "")}},
    };
    for (const Case& c : cases)
    {
        // A system activated by one case would still be active in the next, so each case starts
        // from a fresh one.
        QuestSystem::ResetForTesting();
        QuestSystemGrovik::GetQuestsCacheCallback(View(hits, c.helpers));
        EXPECT_FALSE(QuestSystem::Instance()->Active()) << c.label;
        EXPECT_EQ(QuestSystem::Instance()->GetQueuedQuestListCount(), 0) << c.label;
    }
    QuestSystemGrovik::GetQuestsCacheCallback(nullptr);
    EXPECT_FALSE(QuestSystem::Instance()->Active());
}

TEST_F(ServerQuestsTest, QuestsAreBuiltFromTheCacheOnlyAndTheReplyAtTheNextStart)
{
    // The order names b before a, the reverse of the documents, so the ids show later which of the
    // two was followed.
    s_live->SetCatalogue("quests", {SimpleQuest("a"), SimpleQuest("b")}, {Order({"doc-b", "doc-a"})});

    // No cached quests: the reply arrives and is stored, and the system stays inactive.
    InitializeWithPlayer();
    EXPECT_FALSE(QuestSystem::Instance()->Active());
    ASSERT_TRUE(PumpUntilQuestsReplied(1));
    EXPECT_FALSE(QuestSystem::Instance()->Active());
    EXPECT_EQ(QuestSystem::Instance()->GetQueuedQuestListCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(m_folder->Path() / "grovik_cache.dat.gz1")) << "the reply was written out";
    const TestSupport::BackendCall call = s_live->CallsTo("quests").front();
    EXPECT_EQ(call.http.method, "GET");
    EXPECT_TRUE(call.signatureValid);

    // The next start builds them from the snapshot inside the request call, in the order's
    // order, before the request has gone out.
    Restart();
    QuestSystem::ResetForTesting();
    // The server's set changes between the starts: it now has "c", which the snapshot lacks.
    // Getting "b", "a" below thus shows that the quests came from the snapshot.
    s_live->SetCatalogue("quests", {SimpleQuest("a"), SimpleQuest("b"), SimpleQuest("c")},
                         {Order({"doc-c", "doc-b", "doc-a"})});
    ASSERT_NE(Client(), nullptr);
    QuestSystemGrovik::Initialize();
    EXPECT_TRUE(QuestSystem::Instance()->Active());
    EXPECT_EQ(WaitingIds(), (std::vector<std::string>{"b", "a"}));

    // That start's reply only rewrites the snapshot; the run keeps its quests.
    ASSERT_TRUE(PumpUntilQuestsReplied(2));
    EXPECT_EQ(WaitingIds(), (std::vector<std::string>{"b", "a"}));

    Restart();
    QuestSystem::ResetForTesting();
    ASSERT_NE(Client(), nullptr);
    QuestSystemGrovik::Initialize();
    // The reply of the second start had replaced the snapshot, so "c" turns up one start late.
    EXPECT_EQ(WaitingIds(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ServerQuestsTest, StoredProgressIsKeyedByTheServersIds)
{
    using Core::Utils::BucketQuests;
    using Core::Utils::SaveDataManager;
    // These keys must be in place before the callback builds the quests, which are sorted by their
    // stored state. "a" goes to the active list, "b" to the completed one, and "c", with nothing
    // stored, waits. "ao" joins quest "a" and objective "o".
    SaveDataManager::SetBool(BucketQuests::QUEST_ACTIVE, "a", true);
    SaveDataManager::SetInt(BucketQuests::OBJECTIVE_ACCUMULATION, "ao", 2);
    SaveDataManager::SetBool(BucketQuests::QUEST_COMPLETE, "b", true);
    QuestSystemGrovik::GetQuestsCacheCallback(
        View({SimpleQuest("a"), SimpleQuest("b"), SimpleQuest("c")}, {Order({"doc-a", "doc-b", "doc-c"})}));

    QuestSystem& system = *QuestSystem::Instance();
    ASSERT_EQ(system.GetActiveQuestCount(), 1);
    EXPECT_EQ(system.GetActiveQuest(0)->Id(), "a");
    EXPECT_EQ(system.GetCompletedQuest(0)->Id(), "b");
    EXPECT_EQ(WaitingIds(), std::vector<std::string>{"c"});
    system.SendQuestObjectiveEvent("PlayXGames", Quests::TargetValueMetadata(1));
    EXPECT_TRUE(system.IsQuestCompleted("a")) << "2 stored + 1 reaches the target of 3";
}

TEST_F(ServerQuestsTest, TheStandaloneBackendsSampleFolderServesAQuestSet)
{
    s_live->ServeFolder(std::filesystem::path(ZORBLIT_SOURCE_DIR) / "tests" / "support" / "backend_folder");
    // The first start finds no cached quests and only fetches them; the folder's quests are built
    // in the second start, after the restart.
    InitializeWithPlayer();
    ASSERT_TRUE(PumpUntilQuestsReplied(1));
    Restart();
    QuestSystem::ResetForTesting();
    ASSERT_NE(Client(), nullptr);
    QuestSystemGrovik::Initialize();

    const std::vector<std::string> waiting = WaitingIds();
    // The count and both end ids are tied to the sample folder: adding or removing a quest there,
    // or moving another to either end, means changing these expectations too.
    ASSERT_EQ(waiting.size(), 18u);
    EXPECT_EQ(waiting.front(), "break_50");
    EXPECT_EQ(waiting.back(), "play_50");
    EXPECT_EQ(WarningsWith("Quests:"), 0u) << "every document of the set builds";
}
