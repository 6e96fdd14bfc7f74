/*
 * Drives the quest system as a whole: how quests move between the waiting, active and completed
 * lists, and how reports reach the active ones. Stored flags choose the list when a quest is
 * added, so tests set or wipe them before adding. Reports made before Initialize are buffered by
 * name and replayed by it; later ones walk the active list from its end, and a completion may
 * raise further reports, starts and resets inside that walk. Tests read the lists, the stored keys
 * and the completion events recorded by the fixture class below.
 */
#include "meta/QuestFixture.h"

#include "core/events/QuestEvents.h"
#include "meta/ObjectiveWaitEvent.h"
#include "meta/QuestFinishedMetadata.h"
#include "meta/QuestTriggerCondition.h"

#include <set>

using Core::Events::QuestEvents;
using Quests::Quest;

namespace
{

// Adds completion listeners to the quest fixture and removes them after each test. Handlers hold
// references to the fixture and to locals of the test body, and the event they are attached to
// outlives both.
class QuestSystemTest : public QuestFixture
{
protected:
    void TearDown() override
    {
        // Done before the base class resets the quest system, so no handler of a finished test can
        // be called during the rest of the teardown.
        for (Core::Events::SubscriptionId id : m_subscriptions)
        {
            QuestEvents::QuestCompleted.Unsubscribe(id);
        }
        QuestFixture::TearDown();
    }

    // Records every completion event, in order.
    void RecordCompletions()
    {
        m_subscriptions.push_back(
            QuestEvents::QuestCompleted.Subscribe([this](Quest& quest) { m_completed.push_back(quest.Id()); }));
    }
    // For tests that act from inside a completion. Call it after RecordCompletions when the order
    // matters, so that the outer quest is noted before the handler completes others.
    void OnCompletion(std::function<void(Quest&)> handler)
    {
        m_subscriptions.push_back(QuestEvents::QuestCompleted.Subscribe(std::move(handler)));
    }

    std::vector<Core::Events::SubscriptionId> m_subscriptions;
    std::vector<std::string> m_completed;
};

} // namespace

TEST_F(QuestSystemTest, StoredFlagsChooseTheListAQuestJoins)
{
    // The flags go in before AddQuest, which reads them to choose the list. "done" carries both
    // flags on purpose, to show that completed wins over active.
    SaveDataManager::SetBool(BucketQuests::QUEST_ACTIVE, "active", true);
    SaveDataManager::SetBool(BucketQuests::QUEST_COMPLETE, "done", true);
    SaveDataManager::SetBool(BucketQuests::QUEST_ACTIVE, "done", true);
    QuestSystem& system = *QuestSystem::Instance();
    for (const char* id : {"waiting", "active", "done"})
    {
        system.AddQuest(OneObjective(id, "PlayXGames", ">=", 1, false));
    }
    system.AddQuest(system.GetActiveQuests().front());
    EXPECT_EQ(Ids(system.GetQueuedQuests()), std::vector<std::string>{"waiting"});
    EXPECT_EQ(Ids(system.GetActiveQuests()), std::vector<std::string>{"active"}) << "a quest held is not added again";
    EXPECT_EQ(Ids(system.GetCompletedQuests()), std::vector<std::string>{"done"});
}

TEST_F(QuestSystemTest, ReportsBeforeActivationAreReplayedByNameInOrder)
{
    auto wait = std::make_shared<Quest>("wait", "");
    // The two waits must be met one after the other. Replaying PlayXGames before PlayXDays would
    // leave the quest stuck at "b", so its completion proves the order.
    Quests::SubQuest& sub = wait->AddSubquest("s");
    sub.Add<Quests::ObjectiveWaitEvent>("a", "PlayXDays");
    sub.Add<Quests::ObjectiveWaitEvent>("b", "PlayXGames");
    SaveDataManager::SetBool(BucketQuests::QUEST_ACTIVE, "value", true);
    // A target of ">= 0" would be met even by a replayed value of 0. That the quest stays active
    // shows that the replay brings no value at all.
    auto value = OneObjective("value", "PlayXGames", ">=", 0, true);
    QuestSystem& system = *QuestSystem::Instance();
    system.AddQuest(wait);
    system.StartQuest(wait);
    system.AddQuest(value);
    RecordCompletions();

    system.SendQuestObjectiveEvent("PlayXDays", Value(1));
    system.SendQuestObjectiveEvent("PlayXGames", Value(1));
    EXPECT_EQ(system.GetQueuedEvents(), (std::vector<std::string>{"PlayXDays", "PlayXGames"}));
    EXPECT_TRUE(m_completed.empty());

    int activations = 0;
    // The handler refers to locals of this test, so it is unsubscribed by hand below and does not
    // go through the fixture's list.
    const auto id = QuestEvents::QuestSystemActivated.Subscribe(
        [&]
        {
            ++activations;
            EXPECT_TRUE(system.GetQueuedEvents().empty()) << "the buffer is empty when activation is raised";
        });
    system.Initialize();
    // The second call must neither raise activation again nor replay anything, which the count of
    // 1 confirms.
    system.Initialize();
    QuestEvents::QuestSystemActivated.Unsubscribe(id);
    EXPECT_EQ(activations, 1);
    // The wait objectives pass in the order the names came; the values were not kept, so the
    // target-value objective took nothing from the replay.
    EXPECT_EQ(m_completed, std::vector<std::string>{"wait"});
    EXPECT_EQ(ObjectiveOf(*value).AccumulateValue(), 0);
    EXPECT_TRUE(value->IsActive());
}

TEST_F(QuestSystemTest, ThePreActivationBufferKeepsTheNewestNamesAndWarnsOnce)
{
    QuestSystem& system = *QuestSystem::Instance();
    // Three times the limit, so two thirds of the names have to be dropped. The oldest go first:
    // what remains starts at number 2 * MAX_QUEUED_EVENTS and ends at the last one reported.
    const size_t reports = QuestSystem::MAX_QUEUED_EVENTS * 3;
    for (size_t i = 0; i < reports; ++i)
    {
        system.SendQuestObjectiveEvent("Event" + std::to_string(i), Value(1));
        // Sent in turn with the objective events to show that triggers have a buffer and a limit
        // of their own and push out no objective names.
        system.SendQuestTriggerEvent("Trigger" + std::to_string(i), std::any());
    }
    ASSERT_EQ(system.GetQueuedEvents().size(), QuestSystem::MAX_QUEUED_EVENTS);
    EXPECT_EQ(system.GetQueuedEvents().front(), "Event" + std::to_string(reports - QuestSystem::MAX_QUEUED_EVENTS));
    EXPECT_EQ(system.GetQueuedEvents().back(), "Event" + std::to_string(reports - 1));
    EXPECT_EQ(system.GetQueuedTriggers().size(), QuestSystem::MAX_QUEUED_EVENTS);
    // Many names are dropped from each buffer, but each kind warns only once, so a long wait for
    // activation cannot flood the log.
    EXPECT_EQ(WarningsWith("objective events reported before"), 1u);
    EXPECT_EQ(WarningsWith("trigger events reported before"), 1u);
}

TEST_F(QuestSystemTest, AReportWithoutActiveQuestsChangesNothing)
{
    QuestSystem& system = *QuestSystem::Instance();
    auto waiting = OneObjective("waiting", "PlayXGames", ">=", 1, true);
    system.AddQuest(waiting);
    // Activation comes first, since an earlier report would be buffered instead. Once the system
    // is active, a report that finds no active quest is dropped and not kept for later.
    system.Initialize();
    system.SendQuestObjectiveEvent("PlayXGames", Value(3));
    EXPECT_EQ(ObjectiveOf(*waiting).AccumulateValue(), 0);
    // The key is the quest id "waiting" followed by the objective id "o".
    EXPECT_EQ(Stored(BucketQuests::OBJECTIVE_ACCUMULATION, "waitingo"), ABSENT);
    EXPECT_TRUE(system.GetQueuedEvents().empty());
}

TEST_F(QuestSystemTest, TwoQuestsCompletedByOneReportCompleteLastInTheListFirst)
{
    auto first = OneObjective("first", "BreakXHoops", ">=", 3, false);
    auto second = OneObjective("second", "BreakXHoops", ">=", 2, false);
    auto other = OneObjective("other", "BreakXHoops", ">=", 9, false);
    QuestSystem& system = ActiveSystem({first, second, other});
    RecordCompletions();

    // The 4 meets the targets 3 and 2 but not 9. The walk runs from the end of the active list, so
    // completing a quest and taking it out does not shift the entries still to come.
    system.SendQuestObjectiveEvent("BreakXHoops", Value(4));
    EXPECT_EQ(m_completed, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(Ids(system.GetCompletedQuests()), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(Ids(system.GetActiveQuests()), std::vector<std::string>{"other"});

    // Completed and saved: a new run puts them straight into the completed list.
    Restart(false);
    // The restart discards the old system, so the instance is fetched again and the quests are
    // built anew with the same ids.
    QuestSystem& again = *QuestSystem::Instance();
    again.AddQuest(OneObjective("first", "BreakXHoops", ">=", 3, false));
    again.AddQuest(OneObjective("other", "BreakXHoops", ">=", 9, false));
    EXPECT_EQ(Ids(again.GetCompletedQuests()), std::vector<std::string>{"first"});
    EXPECT_EQ(Ids(again.GetActiveQuests()), std::vector<std::string>{"other"});
}

TEST_F(QuestSystemTest, NestedReportsFromTheCompletionHandlerCompleteEachQuestOnce)
{
    // "smash" completes on the report; its handler reports UnlockXSkins (as the game's handler
    // does), which completes "unlock" and "unlock-too" inside the walk; "unlock" sits before
    // "smash" in the active list, so the outer walk reaches it after it left the list.
    auto unlock = OneObjective("unlock", "UnlockXSkins", ">=", 1, true);
    auto smash = OneObjective("smash", "BreakXHoops", ">=", 1, true);
    auto unlockToo = OneObjective("unlock-too", "UnlockXSkins", ">=", 1, true);
    // Placed first in the active list, so the walk from the end would reach it last. The target of
    // 100 keeps it from completing: had it been fed, its sum would be 5 and not 0.
    auto resetMe = OneObjective("reset-me", "BreakXHoops", ">=", 100, true);
    QuestSystem& system = ActiveSystem({resetMe, unlock, smash, unlockToo});
    // Subscribed before the acting handler, so "smash" is recorded before the nested report
    // completes the others.
    RecordCompletions();
    OnCompletion(
        [&](Quest& quest)
        {
            if (quest.Id() == "smash")
            {
                // This starts a second walk inside the first: from the end it completes
                // "unlock-too", then "unlock". When the outer walk goes on, both "unlock" and
                // "reset-me" have left the active list and must be skipped.
                system.SendQuestObjectiveEvent("UnlockXSkins", Value(1));
                system.ResetQuest(resetMe);
            }
        });

    system.SendQuestObjectiveEvent("BreakXHoops", Value(5));
    EXPECT_EQ(m_completed, (std::vector<std::string>{"smash", "unlock-too", "unlock"}));
    EXPECT_EQ(system.GetActiveQuestCount(), 0);
    EXPECT_EQ(Ids(system.GetQueuedQuests()), std::vector<std::string>{"reset-me"});
    EXPECT_EQ(ObjectiveOf(*resetMe).AccumulateValue(), 0) << "a quest reset before its turn is passed over";
    EXPECT_EQ(ObjectiveOf(*unlock).AccumulateValue(), 1) << "each quest saw the nested report once";
}

TEST_F(QuestSystemTest, ACompletedQuestStartsTheWaitingQuestsItsCompletionTriggers)
{
    auto first = OneObjective("first", "PlayXGames", ">=", 1, false);
    auto follower = OneObjective("follower", "PlayXGames", ">=", 5, true);
    follower->AddTrigger<Quests::TriggerQuestFinished>("first");
    auto other = OneObjective("other-follower", "PlayXGames", ">=", 5, true);
    other->AddTrigger<Quests::TriggerQuestFinished>("someone-else");
    auto plain = OneObjective("plain", "PlayXGames", ">=", 5, true);
    QuestSystem& system = ActiveSystem({first});
    // Added after the system is active and without stored flags, so all three wait. They differ
    // only in trigger: the matching one, one for another quest, and none.
    for (const auto& quest : {follower, other, plain})
    {
        system.AddQuest(quest);
    }
    // Names a quest that no trigger waits for, so all three stay where they are. This rules out
    // starting on the event name alone.
    system.SendQuestTriggerEvent("QuestComplete", Quests::QuestFinishedMetadata("nobody"));
    EXPECT_EQ(system.GetQueuedQuestListCount(), 3);

    // Completing "first" raises the trigger itself; the test sends none for it. Only "follower"
    // starts, and its active flag is stored at once.
    system.SendQuestObjectiveEvent("PlayXGames", Value(1));
    EXPECT_TRUE(first->IsComplete());
    EXPECT_EQ(Ids(system.GetActiveQuests()), std::vector<std::string>{"follower"});
    EXPECT_EQ(Ids(system.GetQueuedQuests()), (std::vector<std::string>{"other-follower", "plain"}));
    EXPECT_EQ(Stored(BucketQuests::QUEST_ACTIVE, "follower"), 1);
    EXPECT_EQ(ObjectiveOf(*follower).AccumulateValue(), 0) << "started after the walk began: not fed that report";
}

TEST_F(QuestSystemTest, StartOperationsAnswerNullAndChangeNothingOutsideTheWaitingList)
{
    QuestSystem& system = *QuestSystem::Instance();
    // With nothing waiting, both a random start and a start by index answer null instead of
    // reading an empty list.
    EXPECT_EQ(system.StartRandomQuest(), nullptr);
    EXPECT_EQ(system.StartQuestByIndex(0), nullptr);
    for (const char* id : {"a", "b", "c"})
    {
        system.AddQuest(OneObjective(id, "PlayXGames", ">=", 1, false));
    }
    // Three quests wait at indices 0 to 2, so these are the index just below the range, the one
    // just past it and one far outside.
    for (int index : {-1, 3, 40})
    {
        EXPECT_EQ(system.StartQuestByIndex(index), nullptr) << index;
    }
    EXPECT_EQ(system.StartQuest("nope"), nullptr);
    EXPECT_EQ(system.GetQueuedQuestListCount(), 3);
    EXPECT_EQ(system.GetActiveQuestCount(), 0);

    EXPECT_EQ(system.StartQuestByIndex(1)->Id(), "b");
    EXPECT_EQ(system.StartQuest("c")->Id(), "c");
    // Starting "b" and then "c" leaves only "a" waiting, which makes the random draw predictable.
    // The active list below keeps the order in which the quests were started.
    Quest* drawn = system.StartRandomQuest();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->Id(), "a");
    EXPECT_EQ(system.StartRandomQuest(), nullptr);
    EXPECT_EQ(Ids(system.GetActiveQuests()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(system.GetActiveQuest(3), nullptr);
    EXPECT_EQ(system.GetQueuedQuest(0), nullptr);
}

TEST_F(QuestSystemTest, RandomStartsDrawEveryWaitingQuest)
{
    std::set<std::string> drawn;
    // The loop ends as soon as all three ids have been seen. If the draws are even, the chance of
    // missing one in 60 runs is below one in ten billion, so a failure points to an entry that
    // cannot be drawn.
    for (int run = 0; run < 60 && drawn.size() < 3; ++run)
    {
        QuestSystem::ResetForTesting();
        // The quest started in the previous run has a stored active flag. Left in place, it would
        // skip the waiting list and the count of 2 below would fail.
        SaveDataManager::DeleteAll();
        QuestSystem& system = *QuestSystem::Instance();
        for (const char* id : {"a", "b", "c"})
        {
            system.AddQuest(OneObjective(id, "PlayXGames", ">=", 1, false));
        }
        drawn.insert(system.StartRandomQuest()->Id());
        EXPECT_EQ(system.GetQueuedQuestListCount(), 2);
    }
    EXPECT_EQ(drawn.size(), 3u);
}

TEST_F(QuestSystemTest, ResetQuestSendsAQuestBackToWaitingWithItsKeysDeleted)
{
    struct Case
    {
        int resetIndex; // -1: appended
        std::vector<std::string> waiting;
    };
    // Two quests wait already, so places 0 to 2 are valid. Values outside are held to the nearest
    // end: -7 puts the quest first and 99 puts it last.
    const Case cases[] = {
        {-1, {"w1", "w2", "done"}}, {0, {"done", "w1", "w2"}}, {1, {"w1", "done", "w2"}},
        {2, {"w1", "w2", "done"}},  {-7, {"done", "w1", "w2"}}, {99, {"w1", "w2", "done"}},
    };
    for (const Case& c : cases)
    {
        QuestSystem::ResetForTesting();
        SaveDataManager::DeleteAll();
        auto done = OneObjective("done", "PlayXGames", ">=", 1, true);
        QuestSystem& system = ActiveSystem({done});
        system.AddQuest(OneObjective("w1", "PlayXGames", ">=", 9, false));
        system.AddQuest(OneObjective("w2", "PlayXGames", ">=", 9, false));
        // The value 2 completes the quest and leaves a stored sum, so there are keys for the reset
        // to delete.
        system.SendQuestObjectiveEvent("PlayXGames", Value(2));
        ASSERT_TRUE(done->IsComplete());

        // Here -1 only marks the case that calls without an index; it is never passed as one.
        if (c.resetIndex == -1)
        {
            system.ResetQuest(done);
        }
        else
        {
            system.ResetQuest(done, c.resetIndex);
        }
        // The quest is already waiting, so this must do nothing. If it moved the quest, "done"
        // would be first in every case, which four of the six rows would catch.
        system.ResetQuest(done, 0);
        EXPECT_EQ(Ids(system.GetQueuedQuests()), c.waiting) << c.resetIndex << ": a second reset moves nothing";
        EXPECT_EQ(system.GetCompletedQuestCount(), 0);
        EXPECT_FALSE(done->IsComplete());
        EXPECT_EQ(Stored(BucketQuests::QUEST_COMPLETE, "done"), ABSENT);
        // "doneo" is the objective's key and "dones" the sub-quest's, so the reset has to go down
        // through the quest's parts and not just clear its own flag.
        EXPECT_EQ(Stored(BucketQuests::OBJECTIVE_ACCUMULATION, "doneo"), ABSENT);
        EXPECT_EQ(Stored(BucketQuests::SUB_QUEST_STEP, "dones"), ABSENT);
    }
}

TEST_F(QuestSystemTest, ACompletedQuestIsNeitherStartedNorCompletedAgain)
{
    auto quest = OneObjective("q", "PlayXGames", ">=", 1, false);
    quest->AddReward(Quests::Reward(1, "ball_mission", "inventory_item"));
    QuestSystem& system = ActiveSystem({quest});
    RecordCompletions();
    system.SendQuestObjectiveEvent("PlayXGames", Value(1));
    // Three ways to reach completion again: completing directly, restarting, and repeating the
    // report that met the objective. Each must leave the finished quest alone, as handlers act on
    // every completion event.
    system.CompleteQuest(quest);
    system.StartQuest(quest);
    system.SendQuestObjectiveEvent("PlayXGames", Value(1));
    EXPECT_EQ(m_completed, std::vector<std::string>{"q"}) << "the reward is paid once";
    EXPECT_EQ(system.GetActiveQuestCount(), 0);
    EXPECT_EQ(system.GetCompletedQuestCount(), 1);
}

TEST_F(QuestSystemTest, LookUpsByIdAndByReward)
{
    QuestSystem& system = *QuestSystem::Instance();
    auto waiting = OneObjective("waiting", "PlayXGames", ">=", 1, false);
    waiting->AddReward(Quests::Reward(1, "ball_waiting", "inventory_item"));
    auto active = OneObjective("active", "PlayXGames", ">=", 1, false);
    active->AddReward(Quests::Reward(50, "coin", "currency"));
    active->AddReward(Quests::Reward(1, "ball_shared", "inventory_item"));
    auto done = OneObjective("done", "UnlockXSkins", ">=", 1, false);
    done->AddReward(Quests::Reward(1, "ball_done", "inventory_item"));
    // Offers the same reward as the active quest, so a search by that code has two candidates and
    // shows which list is searched first.
    auto alsoShared = OneObjective("also", "PlayXGames", ">=", 9, false);
    alsoShared->AddReward(Quests::Reward(1, "ball_shared", "inventory_item"));
    system.AddQuest(waiting);
    system.AddQuest(alsoShared);
    ActiveSystem({active, done});
    // Only "done" listens to this event, so it moves to the completed list while "active" stays
    // active for the searches below.
    system.SendQuestObjectiveEvent("UnlockXSkins", Value(1));

    EXPECT_EQ(system.GetQuestByRewardResourceCode("ball_waiting", false), waiting.get());
    EXPECT_EQ(system.GetQuestByRewardResourceCode("ball_shared", false), alsoShared.get()) << "waiting list first";
    EXPECT_EQ(system.GetQuestByRewardResourceCode("coin", false), active.get());
    EXPECT_EQ(system.GetQuestByRewardResourceCode("ball_done", false), nullptr);
    // The second argument lets the search include completed quests; the same code with false finds
    // nothing.
    EXPECT_EQ(system.GetQuestByRewardResourceCode("ball_done", true), done.get());
    EXPECT_EQ(system.GetQuestByRewardResourceCode("nothing", true), nullptr);

    EXPECT_TRUE(system.IsQuestActive("active"));
    EXPECT_FALSE(system.IsQuestActive("waiting"));
    EXPECT_TRUE(system.IsQuestCompleted("done"));
    EXPECT_EQ(system.SearchWaitingQuestById("waiting"), waiting.get());
    // Each search looks in its own list only: "done" exists but is completed, so the active search
    // answers null.
    EXPECT_EQ(system.SearchActiveQuestByName("done"), nullptr);
    // The list names one waiting quest, one active quest and an unknown id. The counts below stay
    // at two and one, so applying it removes nothing from either list.
    system.ApplyBlackList({"waiting", "active", "unknown"});
    EXPECT_EQ(system.GetQueuedQuestListCount(), 2);
    EXPECT_EQ(system.GetActiveQuestCount(), 1);
}

TEST_F(QuestSystemTest, ForcedCompletionMovesWaitingQuestsSilently)
{
    QuestSystem& system = *QuestSystem::Instance();
    for (const char* id : {"a", "b", "c"})
    {
        system.AddQuest(OneObjective(id, "PlayXGames", ">=", 1, false));
    }
    system.Initialize();
    system.StartQuest("c");
    RecordCompletions();
    // The completed list follows the order of the ids passed in, not that of the waiting list,
    // hence "b" before "a". The active "c" and the unknown id are passed over.
    system.ForceCompleteQuests({"b", "c", "missing", "a"});
    EXPECT_TRUE(m_completed.empty());
    EXPECT_EQ(Ids(system.GetCompletedQuests()), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(Ids(system.GetActiveQuests()), std::vector<std::string>{"c"}) << "only waiting quests";
    // No event is raised, but the completed flag is still stored, so the quests would join the
    // completed list when added in a later run.
    EXPECT_EQ(Stored(BucketQuests::QUEST_COMPLETE, "b"), 1);

    // Clearing empties all three lists but leaves the system activated, so quests added afterwards
    // need no second Initialize.
    system.Clear();
    EXPECT_EQ(system.GetCompletedQuestCount() + system.GetActiveQuestCount() + system.GetQueuedQuestListCount(), 0);
    EXPECT_TRUE(system.Active());
}

TEST_F(QuestSystemTest, EntriesOfTheListsCanBePassedBackAsTheyAre)
{
    // The mission handler and others hand the system the quests it listed; the entry they
    // pass is erased from its list on the way.
    QuestSystem& system = ActiveSystem({OneObjective("a", "PlayXGames", ">=", 1, false)});
    system.AddQuest(OneObjective("b", "PlayXGames", ">=", 1, false));
    // Each call gets its argument straight from a list the call then changes, so the system has to
    // keep the quest alive past the erase. The steps run: "a" completes, returns to the front of
    // the waiting list, then "b" starts from the back and is reset to the end, which gives "a",
    // "b".
    system.CompleteQuest(system.GetActiveQuests().front());
    system.ResetQuest(system.GetCompletedQuests().front(), 0);
    system.StartQuest(system.GetQueuedQuests().back());
    system.ResetQuest(system.GetActiveQuests().front());
    EXPECT_EQ(Ids(system.GetQueuedQuests()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(system.GetActiveQuestCount() + system.GetCompletedQuestCount(), 0);
}
