/*
 * Checks the parts a quest is built from, mostly one at a time: the integer comparison,
 * objectives, and-groups and or-groups, conditions, the quest-finished trigger and the delay
 * action. Most tests build a small quest and call CheckEvent on an element directly, so the result
 * and any sum it keeps can be read without the quest system choosing who sees the event. Stored
 * keys are the quest id followed by the element id, which is why tests that build several quests
 * give them different ids or wipe the store. The delay test runs the whole path through an active
 * system and frame time.
 */
#include "meta/QuestFixture.h"

#include "meta/ActionDelay.h"
#include "meta/ObjectiveWaitEvent.h"
#include "meta/QuestAnd.h"
#include "meta/QuestCondition.h"
#include "meta/QuestFinishedMetadata.h"
#include "meta/QuestOr.h"
#include "meta/QuestTriggerCondition.h"

#include <climits>

using Quests::ObjectiveTargetValue;
using Quests::Quest;

namespace
{

// Adds nothing to QuestFixture. It exists because TEST_F uses the fixture's class name as the
// suite name, which keeps these tests apart from others built on the same fixture.
class QuestElementsTest : public QuestFixture
{
};

} // namespace

TEST_F(QuestElementsTest, ComparisonTakesTheFourOperatorsAndEqualityForAnyOtherText)
{
    struct Case
    {
        int a;
        int b;
        const char* op;
        bool expected;
    };
    // The text must match exactly: 4 against 3 with " >=" is false, because the leading space
    // turns it into an equality test. The INT_MIN and INT_MAX rows would expose a comparison made
    // by subtracting, since that difference does not fit in an int.
    const Case cases[] = {
        {3, 3, ">=", true},  {4, 3, ">=", true},  {2, 3, ">=", false}, {3, 3, "<=", true},  {4, 3, "<=", false},
        {4, 3, ">", true},   {3, 3, ">", false},  {2, 3, "<", true},   {3, 3, "<", false},
        // Anything else is equality: with target 3 only exactly 3 passes.
        {3, 3, "==", true},  {4, 3, "==", false}, {2, 3, "==", false}, {3, 3, "", true},    {4, 3, "", false},
        {3, 3, "=>", true},  {4, 3, "=>", false}, {2, 3, "=<", false}, {4, 3, "GE", false}, {4, 3, " >=", false},
        {INT_MIN, INT_MAX, "<", true},            {INT_MAX, INT_MIN, ">=", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(QuestSystem::IntValueComparisson(c.a, c.b, c.op), c.expected)
            << c.a << " '" << c.op << "' " << c.b;
    }
}

TEST_F(QuestElementsTest, TargetValueObjectivesPassAndStoreTheirSums)
{
    // One event given to the objective, with the result and the stored sum expected right after
    // it. Reports of a case go to the same objective in turn, so each expected sum includes the
    // earlier ones.
    struct Report
    {
        const char* event;
        std::any value;
        bool passes;
        int storedSum; // ABSENT: no sum stored
    };
    struct Case
    {
        const char* label;
        const char* event;
        const char* comparator;
        int32_t target;
        bool accumulates;
        std::vector<Report> reports;
    };
    // Two rows worth tracing: with "<" 10, the 12 fails but is kept, so the later -5 gives 7 and
    // passes. In the last row INT_MAX - 1 plus 5 would overflow, so the sum stops at INT_MAX,
    // which is still above 0.
    const Case cases[] = {
        {"accumulating sum 8 + 7 + 6 passes at 21",
         "BreakXHoops",
         ">=",
         20,
         true,
         {{"BreakXHoops", Value(8), false, 8}, {"BreakXHoops", Value(7), false, 15}, {"BreakXHoops", Value(6), true, 21}}},
        {"a pass does not clear the sum",
         "BreakXHoops",
         ">=",
         5,
         true,
         {{"BreakXHoops", Value(6), true, 6}, {"BreakXHoops", Value(1), true, 7}}},
        {"a failing comparison still stores the sum; other events leave it",
         "ScoreX",
         "<",
         10,
         true,
         {{"ScoreX", Value(12), false, 12}, {"PlayXGames", Value(1), false, 12}, {"ScoreX", Value(-5), true, 7}}},
        {"one-shot: 4 fails and stores nothing, 5 passes",
         "BreakXHoopsAtOnce",
         ">=",
         5,
         false,
         {{"BreakXHoopsAtOnce", Value(4), false, ABSENT}, {"BreakXHoopsAtOnce", Value(5), true, ABSENT}}},
        {"names are compared exactly",
         "BreakXHoops",
         ">=",
         1,
         false,
         {{"breakxhoops", Value(9), false, ABSENT}, {"BreakXHoopsAtOnce", Value(9), false, ABSENT}}},
        {"an event without a value is no match, also for == 0",
         "FinishWithNoCombos",
         "==",
         0,
         false,
         {{"FinishWithNoCombos", std::any(), false, ABSENT}, {"FinishWithNoCombos", Value(0), true, ABSENT}}},
        {"an accumulating objective takes no sum from an event without a value",
         "CompleteXLevels",
         ">=",
         1,
         true,
         {{"CompleteXLevels", std::any(), false, ABSENT}, {"CompleteXLevels", Value(1), true, 1}}},
        {"a value of another type is no match",
         "ScoreX",
         "==",
         5,
         false,
         {{"ScoreX", std::any(5), false, ABSENT}, {"ScoreX", std::any(std::string("5")), false, ABSENT}}},
        {"the sum is held at the int range",
         "ScoreX",
         ">",
         0,
         true,
         {{"ScoreX", Value(INT_MAX - 1), true, INT_MAX - 1}, {"ScoreX", Value(5), true, INT_MAX}}},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        // A fresh quest id for each case gives fresh keys ("q1o", "q2o" and so on), so no case
        // starts from the sum an earlier one stored.
        auto quest = OneObjective("q" + std::to_string(++run), c.event, c.comparator, c.target, c.accumulates);
        ObjectiveTargetValue& objective = ObjectiveOf(*quest);
        for (size_t i = 0; i < c.reports.size(); ++i)
        {
            const Report& report = c.reports[i];
            EXPECT_EQ(objective.CheckEvent(report.event, report.value), report.passes) << c.label << " #" << i;
            // Read from the store and not from the objective, so this also proves that the sum is
            // written during the event. ABSENT differs from a stored 0.
            EXPECT_EQ(Stored(BucketQuests::OBJECTIVE_ACCUMULATION, objective.SaveId()), report.storedSum)
                << c.label << " #" << i;
        }
    }
    // Counted over the whole table: the plain int 5 and the string "5" each give one warning.
    // Events with an empty value are turned down without one, otherwise the count would be higher.
    EXPECT_EQ(WarningsWith("not a number"), 2u) << "each wrongly typed value is logged";
}

TEST_F(QuestElementsTest, ResetDeletesTheSumAndTheObjectivesKeys)
{
    auto quest = OneObjective("q", "BreakXHoops", ">=", 20, true);
    ObjectiveTargetValue& objective = ObjectiveOf(*quest);
    objective.CheckEvent("BreakXHoops", Value(21));
    // Written by hand so that a step key is there for the reset to delete. Without it the check
    // for that key in the loop below could pass with nothing removed.
    SaveDataManager::SetInt(BucketQuests::SUB_QUEST_STEP, objective.SaveId(), 1);
    // An assertion, because the deletion checks prove something only if this key holds a value
    // beforehand and "qo" really is the key in use.
    ASSERT_EQ(Stored(BucketQuests::SUB_QUEST_COMPLETE, "qo"), 0) << "the save id is quest id + element id";

    objective.Reset();
    EXPECT_EQ(objective.AccumulateValue(), 0);
    for (const char* key : {BucketQuests::OBJECTIVE_ACCUMULATION, BucketQuests::SUB_QUEST_COMPLETE,
                            BucketQuests::SUB_QUEST_STEP})
    {
        EXPECT_EQ(Stored(key, "qo"), ABSENT) << key;
    }
}

TEST_F(QuestElementsTest, WaitEventObjectivePassesOnItsNameWhateverTheValue)
{
    // The quest can live on the stack here because the element is called directly and the quest
    // never joins a system's lists, which hold shared pointers.
    Quest quest("q", "");
    auto& wait = quest.AddSubquest("s").Add<Quests::ObjectiveWaitEvent>("w", "TimerFinished");
    EXPECT_FALSE(wait.CheckEvent("BreakXHoops", Value(1)));
    EXPECT_TRUE(wait.CheckEvent("TimerFinished", std::any()));
    EXPECT_TRUE(wait.CheckEvent("TimerFinished", Value(-4)));
}

TEST_F(QuestElementsTest, OrGroupStopsAtTheFirstObjectiveMet)
{
    Quest quest("q", "");
    auto& group = quest.AddSubquest("s").Add<Quests::QuestOr>("or");
    // Both objectives listen to the same event and differ only in target, so their sums show which
    // of them were given each report.
    auto& a = group.Add<ObjectiveTargetValue>("a", "", "BreakXHoops", ">=", 5, true);
    auto& b = group.Add<ObjectiveTargetValue>("b", "", "BreakXHoops", ">=", 100, true);

    EXPECT_FALSE(group.CheckEvent("BreakXHoops", Value(3)));
    EXPECT_EQ(a.AccumulateValue(), 3);
    EXPECT_EQ(b.AccumulateValue(), 3);
    // The group asks its objectives in order: "a" reaches 3 + 3 = 6, which meets 5, and the group
    // returns before "b" is asked. "b" therefore stays at 3.
    EXPECT_TRUE(group.CheckEvent("BreakXHoops", Value(3)));
    EXPECT_EQ(a.AccumulateValue(), 6);
    EXPECT_EQ(b.AccumulateValue(), 3) << "the objective after the one met does not see the event";

    Quest other("q2", "");
    EXPECT_FALSE(other.AddSubquest("s").Add<Quests::QuestOr>("or").CheckEvent("BreakXHoops", Value(1)))
        << "an empty or-group never passes";
}

TEST_F(QuestElementsTest, AndGroupKeepsWhatWasMetUntilARestart)
{
    // Used before and after the restart so that both quests have the same ids and thus the same
    // save keys. Only then does a forgotten objective show that the group stores nothing about it.
    auto build = [](Quest& quest) -> Quests::QuestAnd&
    {
        auto& group = quest.AddSubquest("s").Add<Quests::QuestAnd>("and");
        group.Add<ObjectiveTargetValue>("a", "", "PlayXGames", ">=", 1, false);
        group.Add<Quests::ObjectiveWaitEvent>("b", "UnlockXSkins");
        return group;
    };
    Quest quest("q", "");
    Quests::QuestAnd& group = build(quest);
    EXPECT_FALSE(group.CheckEvent("PlayXGames", Value(1)));
    EXPECT_TRUE(group.IsObjectiveMet(0));
    // A value of 0 would fail the ">= 1" of the first objective if it were asked again. The group
    // still answers false here because "b" has not been met.
    EXPECT_FALSE(group.CheckEvent("PlayXGames", Value(0))) << "a met objective is not asked again";
    EXPECT_TRUE(group.IsObjectiveMet(0));

    Restart();
    Quest again("q", "");
    Quests::QuestAnd& fresh = build(again);
    // "b" is met although "a" before it is still open, so the group offers an event to every unmet
    // objective and does not stop at the first failure. The order in which the events arrive does
    // not matter.
    EXPECT_FALSE(fresh.CheckEvent("UnlockXSkins", Value(1))) << "which objectives were met is not stored";
    EXPECT_TRUE(fresh.IsObjectiveMet(1));
    EXPECT_FALSE(fresh.IsObjectiveMet(0));
    EXPECT_TRUE(fresh.CheckEvent("PlayXGames", Value(1)));

    Quest empty("q3", "");
    // With no objectives nothing is left unmet, so an empty and-group passes on any event, the
    // opposite of an empty or-group.
    EXPECT_TRUE(empty.AddSubquest("s").Add<Quests::QuestAnd>("and").CheckEvent("Anything", std::any()));
}

TEST_F(QuestElementsTest, ConditionSkipsItsBlockUntilItHoldsThenFeedsTheBlock)
{
    Quest quest("q", "");
    Quests::SubQuest& sub = quest.AddSubquest("s");
    // Passing while the condition is false lets a quest move on past a block that does not apply.
    // The block's objective would have been met by the 5 had it seen the event.
    auto& skipped = sub.Add<Quests::ConditionCheckValue>("off", false);
    auto& unseen = skipped.Add<ObjectiveTargetValue>("x", "", "BreakXHoops", ">=", 1, true);
    EXPECT_TRUE(skipped.CheckEvent("BreakXHoops", Value(5)));
    EXPECT_EQ(unseen.AccumulateValue(), 0) << "a condition that does not hold passes without its block";

    auto& guarded = sub.Add<Quests::ConditionCheckValue>("on", true);
    guarded.Add<ObjectiveTargetValue>("y", "", "BreakXHoops", ">=", 10, true);
    // The event that finds the condition true is also fed to the block. That is why 4 now and 6
    // next add up to exactly 10 and pass; if the first had only opened the block, the sum would be
    // 6.
    EXPECT_FALSE(guarded.CheckEvent("BreakXHoops", Value(4)));
    EXPECT_TRUE(guarded.IsConditionAccomplished());
    EXPECT_TRUE(guarded.CheckEvent("BreakXHoops", Value(6)));
    EXPECT_NE(guarded.GetSubQuest().Id(), guarded.Id()) << "the block's keys never meet the condition's";

    // Reset must reach the inner sub-quest as well as the condition's own flag. A step of -1 means
    // the block has not been entered.
    guarded.Reset();
    EXPECT_FALSE(guarded.IsConditionAccomplished());
    EXPECT_EQ(guarded.GetSubQuest().Step(), -1);
}

TEST_F(QuestElementsTest, QuestCompletedConditionLooksAtTheCompletedQuests)
{
    struct Case
    {
        bool otherCompleted; // the quest "other" is in the completed list
        bool expectation;
        bool holds;
    };
    // The condition holds when the quest's completed state equals the expectation, so expecting
    // false is met by a quest that is not completed.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (const Case& c : cases)
    {
        // Completion is stored under the quest's id, so both the system and the store are cleared.
        // Otherwise "other" would join the completed list by itself in the cases after the first.
        QuestSystem::ResetForTesting();
        SaveDataManager::DeleteAll();
        QuestSystem& system = *QuestSystem::Instance();
        auto other = OneObjective("other", "PlayXGames", ">=", 1, false);
        system.AddQuest(other);
        system.Initialize();
        if (c.otherCompleted)
        {
            system.CompleteQuest(other);
        }
        Quest quest("q", "");
        auto& condition = quest.AddSubquest("s").Add<Quests::ConditionQuestCompleted>("c", "other", c.expectation);
        EXPECT_EQ(condition.Condition(), c.holds) << c.otherCompleted << " " << c.expectation;
    }
}

TEST_F(QuestElementsTest, QuestFinishedTriggerFiresOnlyForItsQuest)
{
    Quests::TriggerQuestFinished trigger("first");
    EXPECT_FALSE(trigger.CheckEvent("QuestComplete", Quests::QuestFinishedMetadata("second")));
    EXPECT_FALSE(trigger.CheckEvent("OtherTrigger", Quests::QuestFinishedMetadata("first")));
    EXPECT_FALSE(trigger.CheckEvent("QuestComplete", std::any()));
    // The right id in a plain string is not enough: the trigger needs the event name, the metadata
    // type and the quest id to match together.
    EXPECT_FALSE(trigger.CheckEvent("QuestComplete", std::any(std::string("first"))));
    EXPECT_TRUE(trigger.CheckEvent("QuestComplete", Quests::QuestFinishedMetadata("first")));
}

TEST_F(QuestElementsTest, DelayActionReportsTimerFinishedAfterItsScaledTime)
{
    auto quest = std::make_shared<Quest>("q", "");
    Quests::SubQuest& sub = quest->AddSubquest("s");
    // Half a second lies between the 20 running frames checked first and the 35 reached at the
    // end, so neither check sits on the boundary.
    sub.Add<Quests::ActionDelay>("delay", 0.5f);
    sub.Add<Quests::ObjectiveWaitEvent>("wait", "TimerFinished");
    QuestSystem& system = ActiveSystem({quest});

    // The first event of any name passes the action, which starts the timer, and stops at the
    // wait objective.
    system.SendQuestObjectiveEvent("BreakXHoops", Value(1));
    EXPECT_EQ(sub.Step(), 1);
    Frames(20);
    EXPECT_FALSE(quest->IsComplete()) << "a third of a second is not enough";

    // At scale 0 these 60 frames add nothing, though a second of unscaled time goes by. The 15
    // frames after it bring the scaled total to 35, about 0.58 seconds, which is past the delay.
    Platform::Time::SetTimeScale(0.0f);
    Frames(60);
    EXPECT_FALSE(quest->IsComplete()) << "the timer runs on scaled time";
    Platform::Time::SetTimeScale(1.0f);
    Frames(15);
    EXPECT_TRUE(quest->IsComplete());
    EXPECT_EQ(system.GetCompletedQuestCount(), 1);
}
