/*
 * Checks several game services against a preferences store in a temporary folder: the inventory
 * change log, the quest system's queue and activation, a quest's own lookups and the free-trial
 * record. The services are mostly reached through singletons, so the fixture resets the shared
 * quest system before and after a test. One test resets the engine halfway through to act as a
 * second run on the same store.
 */
#include "core/JSON.h"
#include "core/events/QuestEvents.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/Quest.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "meta/ZorblitThemeUtils.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quests::QuestSystem;

namespace
{

class MetaServicesTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // The store is opened on this test's own folder before the quest system is reset, so later
        // reads and writes go there.
        Platform::Preferences::OpenShared(m_dir.Path());
        QuestSystem::ResetForTesting();
    }
    void TearDown() override
    {
        // The store closes last, so it is still open while the kernel and the quest system are
        // torn down.
        KernelFixture::TearDown();
        QuestSystem::ResetForTesting();
        Platform::Preferences::CloseShared();
    }

    // Built with the fixture object, before SetUp, and destroyed after TearDown, so it outlives
    // the open store.
    TempDir m_dir{"zorblit-meta"};
};

} // namespace

TEST_F(MetaServicesTest, InventoryChangesAreLoggedDurably)
{
    MutationHistoryManager* log = MutationHistoryManager::Instance();
    EXPECT_FALSE(log->DoInventoryTransaction("ball_red", 0)) << "a change of 0 records nothing";
    EXPECT_TRUE(log->GetPendingMutations().empty());

    EXPECT_TRUE(log->DoInventoryTransaction("ball_red", 1));
    ASSERT_EQ(log->GetPendingMutations().size(), 1u);

    // A second connection sees what was saved: the record and the next index.
    Platform::Preferences onDisk(m_dir.Path() / Platform::Preferences::FILE_NAME);
    // The first record took index 1, so the stored counter already gives 2 for the next one.
    EXPECT_EQ(onDisk.GetInt(MutationHistoryManager::MUTATION_INDEX, 0), 2);
    JsonValue record = JSON::JsonDecode(onDisk.GetString("transhist_transaction_1"));
    ASSERT_TRUE(record.IsTable());
    EXPECT_EQ(record["mutationIndex"].AsInt(), 1);
    EXPECT_EQ(record["amount"].AsInt(), 1);
    EXPECT_EQ(record["type"].AsString(), "transaction");
    EXPECT_EQ(record["objectType"].AsInt(), 1);
    EXPECT_EQ(record["objectKey"].AsString(), "ball_red");

    // The next run goes on from the stored index, so no record is overwritten.
    Platform::Engine::Get().Reset();
    EXPECT_TRUE(MutationHistoryManager::Instance()->DoInventoryTransaction("ball_blue", 1));
    // back() takes the newest record, so the check holds whether or not the first one was loaded
    // again after the reset.
    EXPECT_EQ(MutationHistoryManager::Instance()->GetPendingMutations().back().mutationIndex, 2);
    EXPECT_FALSE(Platform::Preferences::Shared().GetString("transhist_transaction_1").empty());
}

TEST_F(MetaServicesTest, QuestEventsBeforeActivationKeepOnlyTheirNames)
{
    ZorblitThemeUtils::Instance()->UnlockTheme();
    QuestSystem::Instance()->SendQuestObjectiveEvent("PlayXDays", Quests::TargetValueMetadata(1));

    EXPECT_FALSE(QuestSystem::Instance()->Active());
    // Unlocking the theme queued the first name. The value 1 sent with the second event is not in
    // this list, which holds plain strings in sending order.
    EXPECT_EQ(QuestSystem::Instance()->GetQueuedEvents(), (std::vector<std::string>{"UnlockXSkins", "PlayXDays"}));
}

TEST_F(MetaServicesTest, StartingQueuedQuestsByIndex)
{
    QuestSystem* quests = QuestSystem::Instance();
    EXPECT_EQ(quests->StartQuestByIndex(0), nullptr) << "no quest is queued";

    int activations = 0;
    auto id = Core::Events::QuestEvents::QuestSystemActivated.Subscribe([&activations] { ++activations; });
    quests->AddQuest(std::make_shared<Quests::Quest>("q1", "Break {0} hoops"));
    quests->AddQuest(std::make_shared<Quests::Quest>("q2", "Play {0} games"));
    quests->Initialize();
    // The second call must not raise the activation event again, so the count stays at 1.
    quests->Initialize();
    Core::Events::QuestEvents::QuestSystemActivated.Unsubscribe(id);
    EXPECT_EQ(activations, 1);
    ASSERT_EQ(quests->GetQueuedQuestListCount(), 2);

    // Starting a quest takes it out of the queue, so the loop runs from the end. Counting up,
    // starting index 0 would move q2 to place 0, and index 1 would then lie past the list.
    for (int index = quests->GetQueuedQuestListCount() - 1; index >= 0; --index)
    {
        Quests::Quest* started = quests->StartQuestByIndex(index);
        ASSERT_NE(started, nullptr);
        EXPECT_TRUE(started->IsActive());
    }
    EXPECT_EQ(quests->GetQueuedQuestListCount(), 0);
    EXPECT_EQ(quests->GetActiveQuestCount(), 2);
}

TEST_F(MetaServicesTest, QuestReadsItsFirstTargetValueObjective)
{
    Quests::Quest quest("q1", "Break {0} hoops");
    quest.AddReward(Quests::Reward(1, "ball_red", "inventory_item"));
    Quests::SubQuest& sub = quest.AddSubquest("s1");
    sub.Add<Quests::ObjectiveTargetValue>("o1", "", "BreakXHoops", ">=", 25, true);

    ASSERT_NE(quest.GetSubQuest(0), nullptr);
    EXPECT_EQ(quest.GetSubQuest(1), nullptr);
    auto* objective = quest.GetSubQuest(0)->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>();
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(objective->TargetValue(), 25);
    ASSERT_EQ(quest.Rewards().size(), 1u);
    EXPECT_EQ(quest.Rewards()[0].ResourceObjectType(), "inventory_item");
}

TEST_F(MetaServicesTest, EndingAFreeTrialClearsItsRecord)
{
    using Core::Utils::SaveDataManager;
    SaveDataManager::SetString(ZorblitThemeUtils::FREE_TRIAL_SKIN, "ball_gold");
    ZorblitThemeUtils::Instance()->TryUnequipFreeTrialSkin();
    // The fallback differs from the expected value, so the check tells a cleared record from a
    // missing key.
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::FREE_TRIAL_SKIN, "unset"), "");
    EXPECT_EQ(ZorblitThemeUtils::Instance()->GetCurrentlyEquippedBall(), nullptr);
}
