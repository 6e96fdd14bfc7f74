#include "backend/BackendFixture.h"

#include "core/events/QuestEvents.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/ContentDocuments.h"
#include "game/GameEvents.h"
#include "game/ScoreManager.h"
#include "game/ZorblitBootstrap.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "platform/Assets.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "ui/Screen.h"
#include "ui/ScreenID.h"
#include "ui/ScreenManager.h"

#include <memory>
#include <string>
#include <vector>

using Core::Utils::BucketQuests;
using Core::Utils::SaveDataManager;
using Quests::QuestSystem;

namespace
{

// Nothing listens here: every request stays unanswered and the game plays from its cache.
constexpr const char* UNREACHABLE = "https://127.0.0.1:9/";
constexpr const char* START_SCREEN_TEMPLATE = "Prefabs/Screens/StartScreen";

// The game's first start with the packaged first-start snapshot the build made from
// content/documents (made here the same way when the assets were not built).
class PackagedMissionsTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        Grovik::Server::SetEnvironmentAddresses(UNREACHABLE, UNREACHABLE);
        QuestSystem::ResetForTesting();
        m_assets = std::make_unique<PackagedSnapshotAssets>();
    }

    void TearDown() override
    {
        Core::Events::QuestEvents::QuestSystemActivated.Unsubscribe(m_activation);
        Platform::Templates::Unregister(START_SCREEN_TEMPLATE);
        BackendFixture::TearDown();
        QuestSystem::ResetForTesting();
        m_assets.reset();
    }

    // Starts the game with a stand-in start screen that notes how many quests were active when
    // it was built, and counts the quest system's activations.
    void Boot()
    {
        m_activation = Core::Events::QuestEvents::QuestSystemActivated.Subscribe([this] { ++m_activations; });
        Platform::Templates::Register(START_SCREEN_TEMPLATE,
                                      [this](Platform::SceneObject& root)
                                      {
                                          root.AddComponent<Screen>()->SetScreenID(ScreenID::START_SCREEN);
                                          m_activeAtFirstScreen = QuestSystem::Instance()->GetActiveQuestCount();
                                      });
        ASSERT_NE(ZorblitBootstrap::CreateFirstScene(), nullptr);
        Frames(3);
    }

    // A new run on the same data folder, after the app was closed.
    void Restart()
    {
        SaveDataManager::Instance()->Save(false);
        Core::Events::QuestEvents::QuestSystemActivated.Unsubscribe(m_activation);
        Platform::Engine::Get().Reset();
        QuestSystem::ResetForTesting();
        Platform::Preferences::CloseShared();
        Platform::Preferences::OpenShared(m_folder->Path());
    }

    static Quests::ObjectiveTargetValue& FirstObjective(const Quests::Quest& quest)
    {
        return *quest.GetSubQuest(0)->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>();
    }
    static Quests::Quest& Active(const std::string& id)
    {
        Quests::Quest* quest = QuestSystem::Instance()->SearchActiveQuestByName(id);
        EXPECT_NE(quest, nullptr) << id;
        return *quest;
    }

    std::unique_ptr<PackagedSnapshotAssets> m_assets;
    Core::Events::SubscriptionId m_activation = Core::Events::NO_SUBSCRIPTION;
    int m_activations = 0;
    int m_activeAtFirstScreen = -1;
};

} // namespace

TEST_F(PackagedMissionsTest, FirstStartRunsThePackagedMissionsFromBeforeTheFirstScreenAndTheBackendsFromTheNext)
{
    // A player the loopback backend knows, whose quests differ from the packaged ones.
    Grovik::Server::SetEnvironmentAddresses(s_live->BaseUrl(), s_test->BaseUrl());
    StoreIdentity();
    const std::string other = R"({"object_id": "quest_server_only", "object_type": "quest", "created_on": 1,
        "updated_on": 1, "deleted_on": 0, "unique_id": "server_only", "description": "Play {0} games",
        "sub_quests": [{"generated_id": "s1", "value_objectives": [{"generated_id": "o1",
        "objective": "PlayXGames", "comparator": ">=", "value": 2, "accumulates": true}]}]})";
    s_live->SetCatalogue("quests", {DecodeOrFail(other)},
                         {DecodeOrFail(R"({"object_id": "quest_order_missions", "object_type": "quest_order",
                             "created_on": 1, "updated_on": 1, "deleted_on": 0,
                             "ordered_quest_ids": ["quest_server_only"]})")});
    Boot();
    EXPECT_EQ(m_activations, 1);
    ASSERT_NE(ScreenManager::Instance()->GetCurrentScreen(), nullptr);

    // The order's quests, all started from the last position down: the active list holds them
    // in reverse order, and none waits.
    const JsonList order = ReadContentDocuments("quest_order.json").at(0).AsTable().Get("ordered_quest_ids").AsList();
    const JsonList documents = ReadContentDocuments("quests.json");
    QuestSystem& system = *QuestSystem::Instance();
    ASSERT_EQ(system.GetActiveQuestCount(), static_cast<int>(order.size()));
    EXPECT_EQ(m_activeAtFirstScreen, system.GetActiveQuestCount()) << "all were active before the first screen";
    EXPECT_EQ(system.GetQueuedQuestListCount(), 0);
    for (size_t i = 0; i < order.size(); ++i)
    {
        const std::string objectId = order[order.size() - 1 - i].AsString();
        const Quests::Quest& quest = *system.GetActiveQuest(static_cast<int>(i));
        EXPECT_EQ("quest_" + quest.Id(), objectId);
        EXPECT_NE(quest.Name().find("{0}"), std::string::npos) << quest.Id();
        EXPECT_TRUE(quest.IsActive());
        for (const Quests::Reward& reward : quest.Rewards())
        {
            EXPECT_EQ(reward.ResourceObjectType(), "inventory_item") << quest.Id();
            EXPECT_EQ(reward.Ammount(), 1) << quest.Id();
        }
    }
    EXPECT_EQ(documents.size(), order.size());
    EXPECT_EQ(FirstObjective(Active("days_3")).AccumulateValue(), 1) << "the first day played counts";
    EXPECT_EQ(FirstObjective(Active("break_50")).AccumulateValue(), 0);

    // The reply of this start only goes into the cache; the run keeps the missions it built.
    ASSERT_TRUE(PumpUntil([] { return Grovik::Server::Instance()->GetObjectFromCache("quest_server_only") != nullptr; }));
    EXPECT_EQ(s_live->CallsTo("quests").size(), 1u);
    Frames(2);
    EXPECT_EQ(system.GetActiveQuestCount(), static_cast<int>(order.size()));
    EXPECT_EQ(system.SearchWaitingQuestById("server_only"), nullptr);

    // The next start builds the backend's set.
    Restart();
    Boot();
    ASSERT_EQ(QuestSystem::Instance()->GetActiveQuestCount(), 1);
    EXPECT_EQ(QuestSystem::Instance()->GetActiveQuest(0)->Id(), "server_only");
}

TEST_F(PackagedMissionsTest, TheGamesReportsMoveTheMissionsOnAndPayTheirSkins)
{
    Boot();
    // The score code's reports at the end of a smash of six rings: the rings count toward
    // "Break 50 rings", and "6 in one smash" completes the mission paying a skin, whose
    // completion counts toward "Unlock 2 balls".
    ScoreManager::Instance()->AddToScore(6);
    EXPECT_EQ(FirstObjective(Active("break_50")).AccumulateValue(), 6);
    Quests::Quest* smash = QuestSystem::Instance()->SearchCompletedQuestByName("smash_5");
    ASSERT_NE(smash, nullptr);
    const std::string skin = smash->Rewards().at(0).ResourceCode();
    const auto& pending = MutationHistoryManager::Instance()->GetPendingMutations();
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(pending.back().objectKey, skin);
    EXPECT_EQ(pending.back().amount, 1);
    EXPECT_EQ(FirstObjective(Active("unlock_2")).AccumulateValue(), 1);
    EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT, 0), 1);

    // A game started: the ball reports it.
    const int32_t games = FirstObjective(Active("play_3")).AccumulateValue();
    GameEvents::SendGameStartedEvent();
    EXPECT_EQ(FirstObjective(Active("play_3")).AccumulateValue(), games + 1);

    // The next run goes on from there, and the completed mission stays completed.
    Restart();
    Boot();
    EXPECT_EQ(FirstObjective(Active("break_50")).AccumulateValue(), 6);
    EXPECT_TRUE(QuestSystem::Instance()->IsQuestCompleted("smash_5"));
    EXPECT_EQ(QuestSystem::Instance()->GetCompletedQuestCount(), 1);
    EXPECT_EQ(QuestSystem::Instance()->GetActiveQuestCount(), 15);
}
