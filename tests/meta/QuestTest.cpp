/*
 * Drives quests, sub-quests and their elements with reported events and checks what they answer,
 * hold and store. A quest offers an event to its unfinished sub-quests; each of these shows it to
 * its current element and moves its step on when that element passes. Progress lives in the save
 * data under keys joined from ids, such as "qa" for sub-quest "a" of quest "q" and "qa1" for its
 * element "a1". Tests that restart therefore build a second quest with the same ids and expect it
 * to pick up the stored state.
 */
#include "meta/QuestFixture.h"

#include "meta/ActionDelay.h"
#include "meta/ObjectiveWaitEvent.h"
#include "meta/QuestAnd.h"
#include "meta/QuestCondition.h"
#include "meta/QuestFinishedMetadata.h"

using Quests::ObjectiveTargetValue;
using Quests::Quest;
using Quests::SubQuest;

namespace
{

class QuestTest : public QuestFixture
{
};

// An action that, when run, reports an event to its own sub-quest again, as a nested report
// reaching an element being evaluated would.
class ReenteringAction : public Quests::QuestAction
{
public:
    // Add is called with the id and the trailing arguments and puts the owning sub-quest between
    // them, so parent has to stay the second parameter.
    ReenteringAction(std::string id, SubQuest& parent, int* nestedAnswers)
        : QuestAction(std::move(id), parent), m_nestedAnswers(nestedAnswers)
    {
    }
    void Execute() override
    {
        // A nested report that got through to this action would run Execute again and raise the
        // count past one.
        ++*m_nestedAnswers;
        ParentSubquest().CheckEvent("PlayXGames", Quests::TargetValueMetadata(1));
    }

private:
    // Not owned; the counter must outlive any call of Execute.
    int* m_nestedAnswers;
};

// A quest "q" of two sub-quests: "a" = [accumulating BreakXHoops >= 10, one-shot
// BreakXHoopsAtOnce >= 3], "b" = [PlayXGames >= 2 accumulating].
std::shared_ptr<Quest> TwoSubQuests()
{
    auto quest = std::make_shared<Quest>("q", "Smash {0}");
    SubQuest& a = quest->AddSubquest("a", "smash");
    a.Add<ObjectiveTargetValue>("a1", "", "BreakXHoops", ">=", 10, true);
    a.Add<ObjectiveTargetValue>("a2", "", "BreakXHoopsAtOnce", ">=", 3, false);
    quest->AddSubquest("b", "play").Add<ObjectiveTargetValue>("b1", "", "PlayXGames", ">=", 2, true);
    return quest;
}

} // namespace

TEST_F(QuestTest, StepLoopPassesElementsInOrderAndStoresTheStepOnProgress)
{
    auto quest = TwoSubQuests();
    SubQuest& a = *quest->GetSubQuest(0);

    EXPECT_FALSE(a.CheckEvent("BreakXHoopsAtOnce", Value(5))) << "only the current element sees events";
    EXPECT_EQ(a.Step(), 0);
    EXPECT_EQ(Stored(BucketQuests::SUB_QUEST_STEP, "qa"), ABSENT) << "no progress, nothing written";
    // 12 meets a1's >= 10, so the step moves to 1, yet the answer is false because a2 is still
    // open and waits for a different event.
    EXPECT_FALSE(a.CheckEvent("BreakXHoops", Value(12)));
    EXPECT_EQ(a.Step(), 1);
    EXPECT_EQ(Stored(BucketQuests::SUB_QUEST_STEP, "qa"), 1);
    EXPECT_EQ(Stored(BucketQuests::SUB_QUEST_COMPLETE, "qa"), 0);
    EXPECT_FALSE(a.GetElement(0).IsRunning()) << "the running flag is cleared after the evaluation";
    EXPECT_TRUE(a.CheckEvent("BreakXHoopsAtOnce", Value(3)));
    EXPECT_TRUE(a.IsComplete());
    // The finished step equals the number of elements, here 2, one past the last index.
    EXPECT_EQ(Stored(BucketQuests::SUB_QUEST_STEP, "qa"), 2);
    EXPECT_EQ(Stored(BucketQuests::SUB_QUEST_COMPLETE, "qa"), 1);
}

TEST_F(QuestTest, AnActionPassesAtOnceAndTheNextElementSeesTheSameEvent)
{
    Quest quest("q", "");
    SubQuest& sub = quest.AddSubquest("s");
    sub.Add<Quests::ActionDelay>("d", 30.0f);
    sub.Add<ObjectiveTargetValue>("o", "", "BreakXHoops", ">=", 2, false);
    // The delay passes without waiting its 30 seconds, and the loop hands the same event on to
    // "o", where 2 >= 2 completes the sub-quest in a single call.
    EXPECT_TRUE(sub.CheckEvent("BreakXHoops", Value(2)));
    EXPECT_EQ(sub.Step(), 2);

    Quest waiting("w", "");
    SubQuest& timer = waiting.AddSubquest("s");
    timer.Add<Quests::ActionDelay>("d", 30.0f);
    timer.Add<Quests::ObjectiveWaitEvent>("t", "TimerFinished");
    EXPECT_FALSE(timer.CheckEvent("PlayXGames", Value(1)));
    EXPECT_EQ(timer.Step(), 1) << "the action passed; the wait objective did not";
}

TEST_F(QuestTest, EmptySubQuestAndQuestWithoutSubQuestsCompleteAtOnce)
{
    Quest quest("q", "");
    SubQuest& empty = quest.AddSubquest("s");
    EXPECT_TRUE(empty.CheckEvent("Anything", std::any()));
    // After the reset an empty list alone does not count as complete; it takes the next event,
    // whatever its name, to set the flag.
    empty.Reset(0, false);
    EXPECT_FALSE(empty.IsComplete());
    EXPECT_TRUE(empty.CheckEvent("Anything", std::any())) << "also right after a reset";

    Quest bare("bare", "");
    EXPECT_TRUE(bare.CheckEvent("WhateverName", std::any()));
}

TEST_F(QuestTest, SubQuestsProgressSideBySideAndTheQuestCompletesWithTheLast)
{
    auto quest = TwoSubQuests();
    EXPECT_FALSE(quest->CheckEvent("PlayXGames", Value(2)));
    EXPECT_TRUE(quest->GetSubQuest(1)->IsComplete());
    // b is complete and takes no more events; its sum stays.
    EXPECT_FALSE(quest->CheckEvent("PlayXGames", Value(5)));
    EXPECT_EQ(ObjectiveOf(*quest).AccumulateValue(), 0);
    EXPECT_EQ(quest->GetSubQuest(1)->GetFirstObjectiveOfType<ObjectiveTargetValue>()->AccumulateValue(), 2);
    // 10 passes a1 but leaves a2 open. The next event, 4 >= 3, finishes "a", and since "b" is done
    // already the quest answers true.
    EXPECT_FALSE(quest->CheckEvent("BreakXHoops", Value(10)));
    EXPECT_TRUE(quest->CheckEvent("BreakXHoopsAtOnce", Value(4)));
}

TEST_F(QuestTest, ARestartMidQuestGoesOnFromTheStoredStepsAndSums)
{
    {
        auto quest = TwoSubQuests();
        quest->CheckEvent("BreakXHoops", Value(7));
        quest->CheckEvent("PlayXGames", Value(1));
        quest->CheckEvent("BreakXHoops", Value(4)); // a passes its first element
        quest->CheckEvent("BreakXHoops", Value(9)); // no longer a's current element
    }
    Restart();
    auto quest = TwoSubQuests();
    EXPECT_EQ(quest->GetSubQuest(0)->Step(), 1);
    EXPECT_EQ(ObjectiveOf(*quest).AccumulateValue(), 11);
    ObjectiveTargetValue& b1 = *quest->GetSubQuest(1)->GetFirstObjectiveOfType<ObjectiveTargetValue>();
    EXPECT_EQ(b1.AccumulateValue(), 1);
    // 1 stored + 1 reaches b1's target of 2 and finishes "b", but the quest answers false until a2
    // is met as well.
    EXPECT_FALSE(quest->CheckEvent("PlayXGames", Value(1)));
    EXPECT_TRUE(quest->CheckEvent("BreakXHoopsAtOnce", Value(3)));
}

TEST_F(QuestTest, ARunningFlagLeftByAKilledRunDoesNotWedgeTheSubQuest)
{
    {
        auto quest = TwoSubQuests();
        // As a run killed during an evaluation leaves it: the flag written, the bucket saved.
        quest->GetSubQuest(0)->GetElement(0).SetIsRunning(true);
        SaveDataManager::Instance()->Save(false);
    }
    Restart(false);
    // The element's running flag is kept in the same bucket as the sub-quest completion flags,
    // told apart by the id in the key. Without this assertion the checks below could pass simply
    // because no flag had been saved.
    ASSERT_EQ(Stored(BucketQuests::SUB_QUEST_COMPLETE, "qa1"), 1);
    auto quest = TwoSubQuests();
    EXPECT_FALSE(quest->GetSubQuest(0)->GetElement(0).IsRunning());
    // An element marked as running takes no events, so a flag carried over from the old run would
    // hold the step at 0.
    quest->CheckEvent("BreakXHoops", Value(10));
    EXPECT_EQ(quest->GetSubQuest(0)->Step(), 1);
}

TEST_F(QuestTest, AnElementBeingEvaluatedTakesNoNestedEvent)
{
    Quest quest("q", "");
    SubQuest& sub = quest.AddSubquest("s");
    int nested = 0;
    sub.Add<ReenteringAction>("r", &nested);
    sub.Add<ObjectiveTargetValue>("o", "", "PlayXGames", ">=", 1, true);

    // The outer event marks "r" as running and executes it; the nested report finds "r" still
    // running and ends there. Then "r" passes and "o" counts the outer 1.
    EXPECT_TRUE(sub.CheckEvent("PlayXGames", Value(1)));
    EXPECT_EQ(nested, 1) << "the nested report stopped at the running element";
    EXPECT_EQ(sub.GetFirstObjectiveOfType<ObjectiveTargetValue>()->AccumulateValue(), 1)
        << "the objective saw the outer event only";
}

TEST_F(QuestTest, AStoredStepPastTheListCompletesTheSubQuestOnce)
{
    // Stored before the quest is built, as an old save would be. "a" has two elements, so 7 is
    // brought back to 2 and counts as finished; -5 becomes 0, which leaves "b" open and the
    // quest's answer false.
    SaveDataManager::SetInt(BucketQuests::SUB_QUEST_STEP, "qa", 7);
    SaveDataManager::SetInt(BucketQuests::SUB_QUEST_STEP, "qb", -5);
    auto quest = TwoSubQuests();
    EXPECT_FALSE(quest->CheckEvent("NoSuchEvent", std::any()));
    EXPECT_TRUE(quest->GetSubQuest(0)->IsComplete());
    EXPECT_EQ(quest->GetSubQuest(0)->Step(), 2);
    EXPECT_EQ(Stored(BucketQuests::SUB_QUEST_STEP, "qa"), 2);
    EXPECT_EQ(quest->GetSubQuest(1)->Step(), 0) << "a negative step reads as the first element";
    EXPECT_EQ(WarningsWith("stood at step 7 of 2"), 1u);
}

TEST_F(QuestTest, ResetDeletesEveryKeyAndStartsEverySubQuestAgain)
{
    auto quest = TwoSubQuests();
    quest->Start();
    quest->CheckEvent("BreakXHoops", Value(10));
    quest->CheckEvent("PlayXGames", Value(2));
    // The keys have to exist first, or finding them absent after the reset would prove nothing.
    ASSERT_EQ(Stored(BucketQuests::QUEST_ACTIVE, "q"), 1);

    quest->Reset();
    EXPECT_FALSE(quest->IsActive());
    EXPECT_FALSE(quest->IsComplete());
    for (const auto& [key, subKey] : std::vector<std::pair<const char*, std::string>>{
             {BucketQuests::QUEST_ACTIVE, "q"},
             {BucketQuests::QUEST_COMPLETE, "q"},
             {BucketQuests::SUB_QUEST_STEP, "qa"},
             {BucketQuests::SUB_QUEST_COMPLETE, "qb"},
             {BucketQuests::OBJECTIVE_ACCUMULATION, "qa1"},
             {BucketQuests::OBJECTIVE_ACCUMULATION, "qb1"}})
    {
        EXPECT_EQ(Stored(key, subKey), ABSENT) << key << subKey;
    }
    // A reset sub-quest stands at -1, before its first element, and the next event moves it to 0.
    // There 9 falls short of 10; with the old sum of 10 kept it would have passed.
    EXPECT_EQ(quest->GetSubQuest(0)->Step(), -1);
    EXPECT_FALSE(quest->CheckEvent("BreakXHoops", Value(9)));
    EXPECT_EQ(quest->GetSubQuest(0)->Step(), 0);

    // The reset survives a restart without a write: deleted keys read back as false.
    Restart();
    auto again = TwoSubQuests();
    EXPECT_FALSE(again->IsActive());
}

TEST_F(QuestTest, QuestFlagsAreOnDiskAtOnce)
{
    {
        auto quest = TwoSubQuests();
        quest->Start();
    }
    // No Save call stands between Start and this restart, nor between Complete and the next one.
    // Complete also has to clear the active flag.
    Restart(false);
    {
        auto quest = TwoSubQuests();
        EXPECT_TRUE(quest->IsActive());
        quest->Complete();
    }
    Restart(false);
    auto quest = TwoSubQuests();
    EXPECT_TRUE(quest->IsComplete());
    EXPECT_FALSE(quest->IsActive());
}

TEST_F(QuestTest, TriggersStartTheQuestOnlyWhenAllHaveFired)
{
    Quest quest("q", "");
    EXPECT_FALSE(quest.CheckTriggers("QuestComplete", std::any())) << "no triggers, never";
    quest.AddTrigger<Quests::TriggerQuestFinished>("one");
    quest.AddTrigger<Quests::TriggerQuestFinished>("two");
    // Each trigger remembers that it has fired, so the two quests may finish in separate events;
    // the answer turns true with the last one. Reset clears that memory.
    EXPECT_FALSE(quest.CheckTriggers("QuestComplete", Quests::QuestFinishedMetadata("one")));
    EXPECT_TRUE(quest.GetTrigger(0).IsTriggered());
    EXPECT_TRUE(quest.CheckTriggers("QuestComplete", Quests::QuestFinishedMetadata("two")));
    quest.Reset();
    EXPECT_FALSE(quest.GetTrigger(0).IsTriggered());
}

TEST_F(QuestTest, PreviousElementsAreFoundBackwardsThroughConditionBlocks)
{
    Quest quest("q", "");
    SubQuest& sub = quest.AddSubquest("s");
    // The returned references are compared by address further down, so an element must stay where
    // it is while others are added.
    auto& first = sub.Add<ObjectiveTargetValue>("o1", "", "PlayXGames", ">=", 1, false);
    auto& condition = sub.Add<Quests::ConditionCheckValue>("c", true);
    auto& inner = condition.Add<ObjectiveTargetValue>("o2", "", "PlayXGames", ">=", 1, false);
    sub.Add<Quests::ObjectiveWaitEvent>("w", "UnlockXSkins");
    EXPECT_EQ(sub.GetPreviousElement<ObjectiveTargetValue>(), nullptr) << "nothing passed yet";

    // One event passes o1, then the condition with its block, and stops at the wait objective.
    sub.CheckEvent("PlayXGames", Value(1));
    ASSERT_EQ(sub.Step(), 2);
    EXPECT_EQ(sub.GetPreviousElement<ObjectiveTargetValue>(), &inner) << "the condition's block comes first";
    // Going back from step 2, the condition's block gives o2 and then o1 follows, so the list runs
    // from the latest element to the earliest.
    EXPECT_EQ(sub.GetPreviousElements<ObjectiveTargetValue>(), (std::vector<ObjectiveTargetValue*>{&inner, &first}));
    EXPECT_EQ(sub.GetFirstObjectiveOfType<Quests::ObjectiveWaitEvent>()->Id(), "w");
    EXPECT_EQ(sub.GetFirstObjectiveOfType<Quests::QuestObjective>(), nullptr) << "exactly the kind, no base";
}
