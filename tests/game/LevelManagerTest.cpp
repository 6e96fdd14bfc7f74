/*
 * Exercises the level manager from the arrival of its content to the report it sends at a level's
 * end. The first fixture works offline: tests put documents into the object cache, or hand them to
 * TakeLevelContent, and then read the level list, the chunk pools, the saved progress and the sent
 * events. The second fixture runs the level request against a scripted backend and pumps until the
 * reply has been handled. Content has to be cached, or a reply queued, before the first
 * LevelManager::Instance(), because making the manager starts the fetch. Time comes from a clock
 * that the tests move by hand.
 */
#include "backend/BackendFixture.h"

#include "game/BallTemplates.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/LevelServer.h"
#include "game/Ring.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ScoreManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "game/ZorblitServerObjects.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"

#include "ads/Dispatcher.h"
#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/ZorblitThemeUtils.h"
#include "ui/FTUE.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/App.h"
#include "platform/CredentialStore.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "game/LevelContentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Core::Analytics::Dispatcher;
using Core::Utils::SaveDataManager;

// The level content fixture, with the start and game screens as plain screens.
class LevelManagerTest : public LevelContentFixture
{
protected:
    LevelManagerTest() : LevelContentFixture("zorblit-level-manager") {}

    // The base set-up comes first, because it prepares the stores, the clock and the document
    // types. The two screens are registered by name, so that PlayAgain and the one-last-chance
    // continue have something to open.
    void SetUp() override
    {
        LevelContentFixture::SetUp();
        for (auto screen : {ZorblitScreenManager::START_SCREEN, ZorblitScreenManager::GAME_SCREEN})
        {
            Platform::Templates::Register(ZorblitScreenManager::GetScreenName(screen),
                                          [](Platform::SceneObject& root) { root.AddComponent<Screen>(); });
        }
        // The list of sent events is shared by all tests in the process, so without clearing it
        // LastGameOverEvent could find an event of an earlier test.
        Dispatcher::ClearSentEvents();
    }
    // The screen templates are removed only after the base has torn down. They are registered
    // globally and would otherwise stay in place for later tests.
    void TearDown() override
    {
        LevelContentFixture::TearDown();
        for (auto screen : {ZorblitScreenManager::START_SCREEN, ZorblitScreenManager::GAME_SCREEN})
        {
            Platform::Templates::Unregister(ZorblitScreenManager::GetScreenName(screen));
        }
    }

    // The id is pasted into the JSON text without escaping, so it must not contain quotes or
    // backslashes; the same holds for the strings given to MakeChunk and MakeOrder.
    static std::shared_ptr<Level> MakeLevel(const std::string& id)
    {
        return Make<Level>(DecodeOrFail(R"({"object_id": ")" + id +
                                        R"(", "object_type": "zorblit_level", "category_id": "spiral", "seed": 1})"));
    }

    // The category chooses between the random and the patterned pools, and the difficulty 0, 1 or
    // 2 chooses easy, medium or hard. The level category is fixed to "spiral", and the single hoop
    // keeps the chunk from being empty.
    static std::shared_ptr<LevelChunk> MakeChunk(const std::string& id, const std::string& name, int difficulty,
                                                 const std::string& category = "random")
    {
        return Make<LevelChunk>(DecodeOrFail(
            R"({"object_id": ")" + id + R"(", "object_type": "zorblit_level_chunk", "name": ")" + name +
            R"(", "difficulty": )" + std::to_string(difficulty) + R"(, "category_id": ")" + category +
            R"(", "level_category_id": "spiral",
                "hoops": [{"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true}]})"));
    }

    static std::shared_ptr<GrovikObjects::LevelOrder> MakeOrder(const std::vector<std::string>& ids)
    {
        std::string list;
        for (const std::string& id : ids)
        {
            // Only the first id goes without a separator, so l1 and l2 give "l1", "l2", and an
            // empty vector leaves a valid empty JSON array.
            list += (list.empty() ? "\"" : ", \"") + id + "\"";
        }
        return Make<GrovikObjects::LevelOrder>(DecodeOrFail(
            R"({"object_id": "order", "object_type": "level_order", "category_id": "spiral", "ordered_level_ids": [)" +
            list + "]}"));
    }

    // Joins name and id as "name/id", so that a comparison shows both sort keys and reveals how
    // chunks with equal names are ordered.
    static std::vector<std::string> Names(const LevelManager::Chunks& chunks)
    {
        std::vector<std::string> names;
        for (const auto& chunk : chunks)
        {
            names.push_back(chunk->name.value_or("") + "/" + chunk->objectID.value_or(""));
        }
        return names;
    }

    // Searches from the newest event backwards, since other events may have been sent after the
    // one wanted. The result points into the dispatcher's list, so tests look it up again after
    // each send, and it is null when no such event was sent.
    static const Dispatcher::SentEvent* LastGameOverEvent()
    {
        const auto& events = Dispatcher::GetSentEvents();
        for (auto it = events.rbegin(); it != events.rend(); ++it)
        {
            if (it->name == LevelManager::ZORBLIT_GAME_OVER_EVENT)
            {
                return &*it;
            }
        }
        return nullptr;
    }

};

// ---- the level content ----

TEST_F(LevelManagerTest, LevelsOrderAndChunksOfTheCategoryComeFromTheCache)
{
    // The cache has to be filled before the manager exists, because the manager fetches as it is
    // made and the checks below read the levels at once, without running a frame.
    CachePackagedContent();
    // Documents of another category stay out.
    Cache(DecodeOrFail(R"({"object_id": "other_level", "object_type": "zorblit_level", "category_id": "tap"})"));
    // The category that counts for a chunk is level_category_id, not category_id. This one says
    // "tap", so it must reach neither the pools nor the id table.
    Cache(DecodeOrFail(R"({"object_id": "other_chunk", "object_type": "zorblit_level_chunk", "name": "a",
        "difficulty": 0, "level_category_id": "tap", "hoops": [{"smashable_area_size": 1}]})"));

    LevelManager* manager = LevelManager::Instance();
    const JsonList orders = ReadContentDocuments("level_order.json");
    const JsonList& ids = orders.at(0)["ordered_level_ids"].AsList();
    // The packaged order holds 30 ids, and the loop below checks that each list index carries the
    // id at the same position.
    ASSERT_EQ(manager->GetNumberOfLevels(), 30);
    for (int i = 0; i < 30; ++i)
    {
        ASSERT_NE(manager->GetLevels()[static_cast<size_t>(i)], nullptr) << i;
        EXPECT_EQ(manager->GetLevels()[static_cast<size_t>(i)]->objectID.value_or(""), ids.at(i).AsString());
    }
    // The 48 chunks are the six pools of 8 checked below, so every packaged chunk lands in exactly
    // one pool.
    EXPECT_EQ(manager->GetChunkDict().size(), 48u);
    EXPECT_EQ(manager->FindChunk("other_chunk"), nullptr);
    for (const LevelManager::Chunks* pool :
         {&manager->GetEasyRandomChunks(), &manager->GetEasyPatternedChunks(), &manager->GetMediumRandomChunks(),
          &manager->GetMediumPatternedChunks(), &manager->GetHardRandomChunks(), &manager->GetHardPatternedChunks()})
    {
        EXPECT_EQ(pool->size(), 8u);
        std::vector<std::string> names = Names(*pool);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    }
    for (const auto& chunk : manager->GetHardPatternedChunks())
    {
        EXPECT_EQ(chunk->difficulty, LevelManager::DIFFICULTY_LEVEL_HARD);
        EXPECT_TRUE(LevelChunkExtension::IsPatterned(*chunk));
    }

    // A new player fetches again, with a new request object; the content stays.
    LevelServer* first = manager->GetLevelServer();
    // The test goes on to call the earlier request object through first, so the manager has to
    // keep a replaced one alive: its answer may still be on the way.
    Grovik::Utils::GrovikEvents::NewPlayer.Send(nullptr);
    EXPECT_NE(manager->GetLevelServer(), first);
    EXPECT_EQ(manager->GetNumberOfLevels(), 30);

    // A late answer of the earlier fetch is still taken.
    auto level = MakeLevel("late");
    auto order = MakeOrder({"late"});
    auto chunk = MakeChunk("late_chunk", "x", 2);
    // The response handler is given the server cache as well as its object lists, so the documents
    // are put there first, as they would be when a real reply has been stored.
    for (const std::shared_ptr<Grovik::ServerObjectDocument>& document :
         std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{level, order, chunk})
    {
        Grovik::Server::Instance()->GetServerCache().SetObject(document->objectID.value_or(""), document);
    }
    // The level is the hit, while the order and the chunk travel as helper objects, the same split
    // that a server reply uses.
    auto view = std::make_shared<Grovik::ResponseObjectHandler>(
        std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{level},
        std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{order, chunk},
        Grovik::Server::Instance()->GetServerCachePointer());
    first->GetLevelsSuccessCallback(view);
    // The answer replaces the content instead of adding to it: 30 levels become 1 and 48 chunks
    // become 1.
    ASSERT_EQ(manager->GetNumberOfLevels(), 1);
    EXPECT_EQ(manager->GetLevels()[0]->objectID.value_or(""), "late");
    EXPECT_EQ(Names(manager->GetHardRandomChunks()), std::vector<std::string>{"x/late_chunk"});
    EXPECT_EQ(manager->GetChunkDict().size(), 1u);
}

// The list is as long as the shorter of the hit count and the order. Five ids with three hits give
// three entries, and two ids with three hits give two. An id without a hit keeps its place as a
// null entry, so the levels after it do not shift.
TEST_F(LevelManagerTest, TheLevelListFollowsTheOrderAndNeverIndexesPastIt)
{
    std::map<std::string, std::shared_ptr<Level>> hits;
    for (const char* id : {"l1", "l2", "l3"})
    {
        hits[id] = MakeLevel(id);
    }
    struct Case
    {
        std::vector<std::string> order;
        bool hasOrder;
        std::vector<std::string> expected; // "-" for an index built as the endless level
    };
    const Case cases[] = {
        {{"l3", "l1", "l2"}, true, {"l3", "l1", "l2"}},
        // Longer than the hits: the first three ids.
        {{"l2", "l3", "l1", "l4", "l5"}, true, {"l2", "l3", "l1"}},
        // Shorter than the hits: only what it lists.
        {{"l2", "l1"}, true, {"l2", "l1"}},
        // An id that is not among the hits.
        {{"l1", "gone", "l3"}, true, {"l1", "-", "l3"}},
        // No order at all: every level is the endless level.
        {{}, false, {}},
    };
    LevelManager* manager = LevelManager::Instance();
    for (const Case& c : cases)
    {
        // The same manager takes each case in turn, which also shows that nothing of the previous
        // list survives a new call.
        manager->TakeLevelContent(hits, 3, c.hasOrder ? MakeOrder(c.order) : nullptr, {});
        ASSERT_EQ(manager->GetNumberOfLevels(), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            // The overload with an argument makes that index the current level, which is how the
            // test visits each entry.
            manager->SetLevelComplete(static_cast<int>(i));
            const std::string expected =
                c.expected[i] == "-" ? std::string(LevelManager::NULL_LEVEL_OBJECT_ID) : c.expected[i];
            EXPECT_EQ(manager->GetLevelObjectID(), expected) << i;
        }
        // The index just past the end, one far beyond it and a negative one must all give no data
        // and the null id instead of reading outside the list.
        for (int index : {static_cast<int>(c.expected.size()), 1000, -1})
        {
            manager->SetLevelComplete(index);
            EXPECT_EQ(manager->GetLevelDataForCurrentLevel(), nullptr) << index;
            EXPECT_EQ(manager->GetLevelObjectID(), LevelManager::NULL_LEVEL_OBJECT_ID);
        }
    }
}

TEST_F(LevelManagerTest, ThirtyLevelsServeIndexZeroToTwentyNine)
{
    CachePackagedContent();
    LevelManager* manager = LevelManager::Instance();
    manager->SetLevelComplete(29);
    ASSERT_NE(manager->GetLevelDataForCurrentLevel(), nullptr);
    // Ids count from 1 and indexes from 0, so index 29 is level 30.
    EXPECT_EQ(manager->GetLevelObjectID(), "zl_spiral_30");
    // This is already true while the last level is the current one, before the index has moved
    // past the list.
    EXPECT_TRUE(manager->AllLevelsComplete());
    manager->SetLevelComplete(30);
    EXPECT_EQ(manager->GetLevelDataForCurrentLevel(), nullptr);
    EXPECT_EQ(manager->GetLevelObjectID(), LevelManager::NULL_LEVEL_OBJECT_ID);
}

TEST_F(LevelManagerTest, ChunkPoolsAreSortedByNameWhateverTheServersOrder)
{
    LevelManager::Chunks chunks = {
        MakeChunk("id_b", "b", 0),           MakeChunk("id_a", "a", 0),       MakeChunk("id_c", "c", 0),
        MakeChunk("id_z2", "same", 0),       MakeChunk("id_z1", "same", 0),   MakeChunk("id_upper", "B", 0),
        MakeChunk("id_accent", "\xc3\xa9", 0), MakeChunk("id_p", "p", 1, "pattern"),
        // Not patterned: the comparison is exact.
        MakeChunk("id_P", "q", 1, "Pattern"),
        // Difficulty 3: in the id table only.
        MakeChunk("id_d3", "d", 3),
    };
    // The order is by bytes, not by a language's alphabet: "B" (0x42) sorts before "a" (0x61), and
    // the accented letter, which starts with 0xC3, comes after all ASCII names. The two chunks
    // named "same" are ordered by id.
    const std::vector<std::string> expectedEasy = {"B/id_upper", "a/id_a",     "b/id_b",
                                                   "c/id_c",     "same/id_z1", "same/id_z2",
                                                   "\xc3\xa9/id_accent"};
    LevelManager* manager = LevelManager::Instance();
    // A fixed seed makes a failing round repeatable.
    std::mt19937 shuffle(5);
    std::vector<std::string> picks;
    for (int round = 0; round < 4; ++round)
    {
        std::shuffle(chunks.begin(), chunks.end(), shuffle);
        manager->TakeLevelContent({}, 0, nullptr, chunks);
        EXPECT_EQ(Names(manager->GetEasyRandomChunks()), expectedEasy) << round;
        EXPECT_EQ(Names(manager->GetMediumPatternedChunks()), std::vector<std::string>{"p/id_p"});
        EXPECT_EQ(Names(manager->GetMediumRandomChunks()), std::vector<std::string>{"q/id_P"});
        EXPECT_TRUE(manager->GetHardRandomChunks().empty());
        // The id table holds all ten chunks, including the one of difficulty 3 that no pool takes.
        EXPECT_EQ(manager->GetChunkDict().size(), chunks.size());
        EXPECT_NE(manager->FindChunk("id_d3"), nullptr);

        // One seed picks the same chunks whatever order they came in.
        Platform::Random::Shared().InitState(42);
        std::string sequence;
        // The generator is seeded anew in each round, so the twenty picks can match only if the
        // pool has the same order every time. This is why the pools are sorted at all: a pick is a
        // position in the pool.
        for (int i = 0; i < 20; ++i)
        {
            sequence += manager->GetRandomEasyChunk(0.5f)->objectID.value_or("") + ",";
        }
        picks.push_back(sequence);
    }
    // All four rounds must equal the first one.
    EXPECT_EQ(std::count(picks.begin(), picks.end(), picks.front()), 4);
}

// The bias is the chance of drawing from the patterned pool: at 0.25 about a quarter of the picks
// are "mp". The fallback works one way only: an empty patterned pool hands over to the random
// pool, but an empty random pool gives null.
TEST_F(LevelManagerTest, RandomChunksComeFromThePatternedPoolWithThePatternBias)
{
    LevelManager* manager = LevelManager::Instance();
    manager->TakeLevelContent({}, 0, nullptr,
                              {MakeChunk("er", "er", 0), MakeChunk("mr", "mr", 1), MakeChunk("mp", "mp", 1, "pattern"),
                               MakeChunk("hp", "hp", 2, "pattern")});
    struct Case
    {
        int difficulty;
        float bias;
        std::map<std::string, double> expected; // share of the picks
    };
    const Case cases[] = {
        // No easy patterned chunk: the random pool serves.
        {0, 1.0f, {{"er", 1.0}}},
        {1, 1.0f, {{"mp", 1.0}}},
        {1, 0.0f, {{"mr", 1.0}}},
        {1, 0.25f, {{"mp", 0.25}, {"mr", 0.75}}},
        // No hard random chunk: a random pick finds none, a patterned one the patterned pool.
        {2, 1.0f, {{"hp", 1.0}}},
        {2, 0.0f, {{"", 1.0}}},
    };
    Platform::Random::Shared().InitState(3);
    for (const Case& c : cases)
    {
        std::map<std::string, int> counts;
        const int draws = 2000;
        for (int i = 0; i < draws; ++i)
        {
            std::shared_ptr<LevelChunk> chunk = c.difficulty == 0   ? manager->GetRandomEasyChunk(c.bias)
                                                : c.difficulty == 1 ? manager->GetRandomMediumChunk(c.bias)
                                                                    : manager->GetRandomHardChunk(c.bias);
            // The empty key counts the picks that found no chunk, so a null result can be expected
            // in the table like any id.
            ++counts[chunk ? chunk->objectID.value_or("?") : ""];
        }
        for (const auto& [id, share] : c.expected)
        {
            // With 2000 draws at a share of 0.25 the standard deviation is about 0.01, so the
            // tolerance of 0.04 is roughly four of them. The fixed seed above keeps the outcome
            // the same from run to run.
            EXPECT_NEAR(counts[id] / static_cast<double>(draws), share, 0.04) << c.difficulty << " " << c.bias << " " << id;
        }
    }
    EXPECT_EQ(LevelManager::GetRandomChunk({}), nullptr);
    // GetChunkFromID throws for an unknown id, whereas FindChunk returns null, so the choice
    // between them depends on whether a missing chunk is expected.
    EXPECT_THROW(manager->GetChunkFromID("nowhere"), std::out_of_range);
    EXPECT_EQ(manager->GetChunkFromID("mp")->objectID.value_or(""), "mp");
}

// ---- progress ----

TEST_F(LevelManagerTest, CompletingALevelSavesTheNextIndexAndRingShape)
{
    // The game's store, with its buckets, as the start-up makes it.
    ASSERT_NE(ZorblitSaveManager::Instance(), nullptr);
    LevelManager* manager = LevelManager::Instance();
    manager->SetLevelComplete(3);
    SaveDataManager::SetInt(LevelManager::CURRENT_RING_SHAPE_INDEX, 1);
    // The overload without an argument advances and stores both counters: the level goes from 3 to
    // 4 and the ring shape from 1 to 2.
    manager->SetLevelComplete();
    EXPECT_EQ(manager->GetLevel(), 4);
    // The default of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(SaveDataManager::GetInt(LevelManager::CURRENT_LEVEL, -1), 4);
    EXPECT_EQ(SaveDataManager::GetInt(LevelManager::CURRENT_RING_SHAPE_INDEX, -1), 2);
    // The level index is progress; the ring-shape index is registered to no bucket.
    SaveDataManager* store = SaveDataManager::Instance();
    EXPECT_EQ(store->GetBucketForKey(LevelManager::CURRENT_LEVEL)->GetBucketKey(), "BUCKET_PROGRESS");
    EXPECT_EQ(store->GetBucketForKey(LevelManager::CURRENT_RING_SHAPE_INDEX)->GetBucketKey(), "BUCKET_DEFAULT");
    // The level-complete screen's event then reports the next level.
    manager->SendGameOverEvent(true);
    ASSERT_NE(LastGameOverEvent(), nullptr);
    EXPECT_EQ(LastGameOverEvent()->params->Get("level_number").AsInt(-1), 4);
    EXPECT_EQ(LastGameOverEvent()->params->Get("status").AsString(), "complete");

    // A new run starts from the saved index.
    SaveDataManager::Instance()->Save(false);
    // The reset ends the running managers, so the next Instance() makes a new one that has to read
    // its index from what was saved.
    Platform::Engine::Get().Reset();
    // The game's save store must exist before the level manager reads from it, as in the start-up
    // order, so it is made first here too.
    ASSERT_NE(ZorblitSaveManager::Instance(), nullptr);
    EXPECT_EQ(LevelManager::Instance()->GetLevel(), 4);
}

TEST_F(LevelManagerTest, PlayAgainRebuildsAndRaisesRestartThenGameStarted)
{
    CachePackagedContent();
    LevelManager* manager = LevelManager::Instance();
    RingSpawner* spawner = RingSpawner::CreateForGameScene();
    std::vector<std::string> heard;
    auto restart = GameEvents::Restart.Subscribe([&](bool died) { heard.push_back(died ? "Restart(true)" : "Restart(false)"); });
    // The ring count is taken at the moment of the event, which proves that the level had been
    // rebuilt before GameStarted was raised.
    auto started = GameEvents::GameStarted.Subscribe([&] { heard.push_back("GameStarted:" + std::to_string(spawner->GetRingCount())); });

    manager->SetLevelComplete(2);
    spawner->CreateLevel(2);
    // The start rotations serve as a fingerprint of the level's layout, used to compare it before
    // and after the restart.
    std::vector<float> angles;
    for (Ring* ring : spawner->GetRingsInPlay())
    {
        angles.push_back(ring->GetStartRotation());
    }
    const int rings = spawner->GetRingCount();
    // Smashing one ring changes the level in play, so the equal angles below can come only from a
    // rebuild and not from rings left untouched.
    GameEvents::SendRingSmashedEvent(spawner->GetTopRing(), true);

    // After a death: the same level again, nothing written, a free-trial skin kept.
    SaveDataManager::SetString(ZorblitThemeUtils::FREE_TRIAL_SKIN, "trial_ball");
    manager->PlayAgain(true);
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::FREE_TRIAL_SKIN), "trial_ball");
    ASSERT_NE(ScreenManager::Instance()->GetCurrentScreen(), nullptr);
    EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen()->Object()->Name(), "StartScreen");
    EXPECT_EQ(manager->GetLevel(), 2);
    std::vector<float> again;
    for (Ring* ring : spawner->GetRingsInPlay())
    {
        again.push_back(ring->GetStartRotation());
    }
    EXPECT_EQ(again, angles);
    EXPECT_EQ(heard, (std::vector<std::string>{"Restart(true)", "GameStarted:" + std::to_string(rings)}));
    const std::string bucket =
        SaveDataManager::Instance()->GetBucketForKey(LevelManager::CURRENT_LEVEL)->GetBucketKey();
    // The store may hold values in memory, but the bucket's key must not have reached the
    // preferences: a restart after a death saves nothing.
    EXPECT_FALSE(Platform::Preferences::Shared().HasKey(bucket));

    // After a completed level: the next one, and the save data written.
    heard.clear();
    manager->SetLevelComplete();
    manager->PlayAgain(false);
    EXPECT_EQ(manager->GetLevel(), 3);
    EXPECT_EQ(heard.front(), "Restart(false)");
    // The spawner now has the hoop count of level 3, so the rebuild used the new index and not the
    // one just completed.
    EXPECT_EQ(spawner->GetTotalRings(), manager->GetLevelDataForCurrentLevel()->numHoops);
    EXPECT_TRUE(Platform::Preferences::Shared().HasKey(bucket));
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::FREE_TRIAL_SKIN), ""); // the trial ended

    // The one-last-chance continue goes back to the game screen.
    manager->ContinueFromOneLastChance();
    EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen()->Object()->Name(), "GameScreen");

    // Both handlers capture locals of this test by reference, and the events outlive it, so the
    // handlers have to be removed before it returns.
    GameEvents::Restart.Unsubscribe(restart);
    GameEvents::GameStarted.Unsubscribe(started);
}

TEST_F(LevelManagerTest, TheManagerBuildsTheCurrentLevelWhenItStarts)
{
    CachePackagedContent();
    // The index is stored before the manager is made, since the manager takes its level from the
    // save data.
    SaveDataManager::SetInt(LevelManager::CURRENT_LEVEL, 5);
    RingSpawner* spawner = RingSpawner::CreateForGameScene();
    LevelManager::Instance();
    // Making the manager builds no rings yet; that happens in the first frame, which gives the
    // scene time to create its spawner.
    EXPECT_EQ(spawner->GetRingCount(), 0);
    Frames(1);
    EXPECT_EQ(LevelManager::Instance()->GetLevel(), 5);
    EXPECT_GT(spawner->GetTotalRings(), 0);
}

// ---- shields ----

TEST_F(LevelManagerTest, ShieldFlagsFollowTheGameplayEvents)
{
    LevelManager* manager = LevelManager::Instance();
    int tutorialsDone = 0;
    auto ftue = GameEvents::FTUEComplete.Subscribe([&] { ++tutorialsDone; });

    EXPECT_FALSE(manager->DoesPlayerHaveShield());
    // The shield is lost at either kind of level end, so it is activated again before the second
    // half.
    GameEvents::SendActivateShieldEvent();
    EXPECT_TRUE(manager->DoesPlayerHaveShield());
    GameEvents::SendGameOverEvent();
    EXPECT_FALSE(manager->DoesPlayerHaveShield());

    GameEvents::SendActivateShieldEvent();
    GameEvents::SendLevelCompleteEvent();
    EXPECT_FALSE(manager->DoesPlayerHaveShield());
    EXPECT_EQ(tutorialsDone, 1); // the tutorial was not done
    // A level's end raises FTUEComplete only while this flag is unset, so with the flag set the
    // second completion must leave the count at 1.
    SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, true);
    GameEvents::SendLevelCompleteEvent();
    EXPECT_EQ(tutorialsDone, 1);

    // Reading the flag also clears it: one use of the shield is reported once, and the next read
    // gives false.
    EXPECT_FALSE(manager->GetAndResetShieldUsed());
    manager->ShieldUsed();
    EXPECT_TRUE(manager->GetAndResetShieldUsed());
    EXPECT_FALSE(manager->GetAndResetShieldUsed());
    GameEvents::FTUEComplete.Unsubscribe(ftue);
}

// ---- the level-end event and the play time ----

TEST_F(LevelManagerTest, TheLevelEndEventCarriesItsParametersInOrder)
{
    CachePackagedContent();
    LevelManager* manager = LevelManager::Instance();
    RingSpawner* spawner = RingSpawner::CreateForGameScene();
    ScoreManager* scores = ScoreManager::Instance();
    manager->SetLevelComplete(1);
    spawner->CreateLevel(1);
    const int total = spawner->GetTotalRings();
    // A third of the rings, rounded down, is smashed to give a known share for
    // percentage_complete.
    for (int i = 0; i < total / 3; ++i)
    {
        GameEvents::SendRingSmashedEvent(spawner->GetTopRing(), true);
    }
    // The gain is measured as a difference, so the test does not rest on how AddToScore weighs its
    // argument. The event's score is this gain, while total_score is the whole score.
    const int before = scores->score();
    scores->AddToScore(3);
    scores->AddToScore(1);
    scores->AddToScore(2);
    const int levelScore = scores->score() - before;
    GameEvents::SendStartPressed();
    manager->ShieldUsed();
    // The event gives whole seconds, rounded down, so 12.75 s is reported as 12.
    s_now += 12'750;

    manager->SendGameOverEvent(false);
    const Dispatcher::SentEvent* event = LastGameOverEvent();
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(event->params.has_value());
    std::vector<std::string> names;
    for (const auto& [name, value] : *event->params)
    {
        names.push_back(name);
    }
    // The vectors are compared in sequence, so a parameter that is added, dropped or moved fails
    // the test.
    EXPECT_EQ(names, (std::vector<std::string>{"score", "total_score", "percentage_complete", "combos_done", "status",
                                               "level_number", "level_id", "time", "shield_used"}));
    const JsonTable& params = *event->params;
    EXPECT_EQ(params.Get("score").AsInt(-1), levelScore);
    EXPECT_EQ(params.Get("total_score").AsInt(-1), scores->score());
    // The division by 3 is done in integers and the rest in floating point before the cut to a
    // whole number. With 7 rings, 2 are smashed and 200 / 7 = 28.57 gives 28.
    EXPECT_EQ(params.Get("percentage_complete").AsInt(-1), static_cast<int>((total / 3) * 100.0f / total));
    EXPECT_EQ(params.Get("combos_done").AsInt(-1), 2);
    EXPECT_EQ(params.Get("status").AsString(), "failed");
    EXPECT_EQ(params.Get("level_number").AsInt(-1), 1);
    EXPECT_EQ(params.Get("level_id").AsString(), "zl_spiral_02");
    EXPECT_EQ(params.Get("time").AsInt(-1), 12);
    // The shield flag is sent as the number 1 or 0, not as a boolean.
    EXPECT_EQ(params.Get("shield_used").AsInt(-1), 1);

    // The counters were taken: the next report starts from nothing.
    manager->SendGameOverEvent(false);
    // No new score or shield use came in between, so these parameters must be back at 0. A level
    // end takes the counters as it reports them.
    const JsonTable& next = *LastGameOverEvent()->params;
    EXPECT_EQ(next.Get("score").AsInt(-1), 0);
    EXPECT_EQ(next.Get("combos_done").AsInt(-1), 0);
    EXPECT_EQ(next.Get("shield_used").AsInt(-1), 0);
    // Past the list the level id is the null id.
    manager->SetLevelComplete(30);
    manager->SendGameOverEvent(false);
    EXPECT_EQ(LastGameOverEvent()->params->Get("level_id").AsString(), LevelManager::NULL_LEVEL_OBJECT_ID);
}

TEST_F(LevelManagerTest, PlayTimeLeavesTheBackgroundOut)
{
    LevelManager* manager = LevelManager::Instance();
    Frames(1); // started: the first session begins
    GameEvents::SendStartPressed();
    s_now += 20'000;
    // Time in play is 20 s before the pause and 10.4 s after it, 30.4 s in all, reported as 30.
    // The ten minutes between the two calls must not count.
    Platform::Engine::Get().RaisePause(true);
    s_now += 10 * 60 * 1000;
    Platform::Engine::Get().RaisePause(false);
    s_now += 10'400;
    manager->SendGameOverEvent(false);
    EXPECT_EQ(LastGameOverEvent()->params->Get("time").AsInt(-1), 30);

    // Not reset at a level end: a continue adds the next stretch.
    s_now += 5'000;
    // The sum continues from 30.4 s, so 5 s more make 35.4 s, reported as 35.
    manager->SendGameOverEvent(false);
    EXPECT_EQ(LastGameOverEvent()->params->Get("time").AsInt(-1), 35);

    // A new attempt starts from 0.
    GameEvents::SendStartPressed();
    s_now += 2'000;
    manager->SendGameOverEvent(true);
    EXPECT_EQ(LastGameOverEvent()->params->Get("time").AsInt(-1), 2);
}

// A span that is negative or longer than MAX_PLAY_SPAN_MS counts as 0 instead of being clipped.
// The limit itself still counts in full, and one millisecond more gives 0.
TEST_F(LevelManagerTest, ClockJumpsCountAsNoPlay)
{
    struct Case
    {
        const char* what;
        int64_t jump;
        int expected;
    };
    const Case cases[] = {
        {"the clock went back", -60'000, 0},
        {"a day and more", LevelManager::MAX_PLAY_SPAN_MS + 1, 0},
        {"just a day", LevelManager::MAX_PLAY_SPAN_MS, static_cast<int>(LevelManager::MAX_PLAY_SPAN_MS / 1000)},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new manager, so no play time is carried over. The clock is not set back
        // between cases, which does no harm because only the span since StartPressed matters.
        Platform::Engine::Get().Reset();
        LevelManager* manager = LevelManager::Instance();
        GameEvents::SendStartPressed();
        s_now += c.jump;
        manager->SendGameOverEvent(false);
        EXPECT_EQ(LastGameOverEvent()->params->Get("time").AsInt(-1), c.expected) << c.what;
    }
}

TEST_F(LevelManagerTest, ThePlayClockStartsWithTheManager)
{
    // A level end before any StartPressed counts from the manager's set-up, not from 1970.
    LevelManager* manager = LevelManager::Instance();
    // With no StartPressed the span must begin at the manager's set-up. Measured from a start of 0
    // it would exceed the longest span and be reported as 0, not 7.
    s_now += 7'000;
    manager->SendGameOverEvent(false);
    EXPECT_EQ(LastGameOverEvent()->params->Get("time").AsInt(-1), 7);
}


// ---- the level request on the wire ----

class LevelServerBackendTest : public BackendFixture
{
protected:
    static constexpr int64_t START = 1'800'000'000'000;
    static inline int64_t s_clock = START;

    // The game's clock and the backend's clock read the same variable, so cache ages and server
    // times move together. The identity is stored before the server object is made.
    void SetUp() override
    {
        BackendFixture::SetUp();
        s_clock = START;
        Core::Utils::Date::SetClockForTesting([] { return s_clock; });
        s_live->SetClock([] { return s_clock; });
        StoreIdentity();
        ASSERT_NE(ZorblitServer::Instance(), nullptr);
    }
    void TearDown() override
    {
        BackendFixture::TearDown();
        Core::Utils::Date::ResetClockForTesting();
    }

    size_t LevelCalls() const { return s_live->CallsTo("zorblit/levels").size(); }

    static JsonValue Document(const std::string& text) { return DecodeOrFail(text); }

    // Two levels (listed second first), their order and one hard chunk.
    static TestSupport::ContentReply LevelsReply()
    {
        // The hits are the levels themselves; the order document and the chunk go in as helper
        // objects, which the manager has to find by their type.
        JsonTable hits;
        hits.Set("lv_a", Document(R"({"object_id": "lv_a", "object_type": "zorblit_level", "updated_on": 1,
            "category_id": "spiral", "seed": 3})"));
        hits.Set("lv_b", Document(R"({"object_id": "lv_b", "object_type": "zorblit_level", "updated_on": 1,
            "category_id": "spiral", "seed": 4})"));
        JsonTable helpers;
        helpers.Set("order", Document(R"({"object_id": "order", "object_type": "level_order", "updated_on": 1,
            "category_id": "spiral", "ordered_level_ids": ["lv_b", "lv_a"]})"));
        helpers.Set("ch_1", Document(R"({"object_id": "ch_1", "object_type": "zorblit_level_chunk", "updated_on": 1,
            "name": "one", "difficulty": 2, "category_id": "random", "level_category_id": "spiral",
            "hoops": [{"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true}]})"));
        // The reply's own "order" puts lv_a first while the level_order document puts lv_b first.
        // The test can thus tell which of the two the manager follows, and it must be the
        // document.
        return TestSupport::ContentReply::Ok(JsonTable{{"hits", JsonValue(hits)},
                                                       {"order", JsonValue(JsonList{JsonValue("lv_a"), JsonValue("lv_b")})},
                                                       {"helper_objects", JsonValue(helpers)}});
    }

    // Writes "-" for a null entry and "?" for a level without an id, so a failed comparison shows
    // which of the two it met.
    static std::vector<std::string> LevelIds(const LevelManager& manager)
    {
        std::vector<std::string> ids;
        for (const auto& level : manager.GetLevels())
        {
            ids.push_back(level ? level->objectID.value_or("?") : "-");
        }
        return ids;
    }
};

TEST_F(LevelServerBackendTest, TheServersLevelsReachTheManagerAndTheCacheServesWithinTheTimeOut)
{
    // The reply has to be queued before the manager is made, because the manager sends its request
    // without further prompting.
    s_live->Enqueue("GET", "zorblit/levels", LevelsReply());
    LevelManager* manager = LevelManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return manager->GetNumberOfLevels() == 2; }));
    ASSERT_EQ(LevelCalls(), 1u);
    const TestSupport::BackendCall call = s_live->CallsTo("zorblit/levels").front();
    EXPECT_EQ(call.http.method, "GET");
    EXPECT_EQ(call.requestDataTable.Get("args").AsTable().Get("category_id").AsString(), "spiral");
    EXPECT_EQ(LevelIds(*manager), (std::vector<std::string>{"lv_b", "lv_a"}));
    ASSERT_NE(manager->FindChunk("ch_1"), nullptr);
    EXPECT_EQ(manager->GetHardRandomChunks().size(), 1u);

    // Within the cache time-out a fetch is answered from the cache and nothing is sent.
    s_clock += 4000; // the time-out is 5 s
    manager->FetchLevels();
    // Checked before any pumping, so the answer must have come from the cache within the call
    // itself.
    EXPECT_EQ(LevelIds(*manager), (std::vector<std::string>{"lv_b", "lv_a"}));
    PumpFor(1.5); // three ticks of the request queue
    // The count is read only after the queue has had time to run, as a request that was wrongly
    // queued would not have been sent sooner.
    EXPECT_EQ(LevelCalls(), 1u);
}

// Records what a level server hands its delegate.
class RecordingLevelDelegate : public LevelServer::IDelegate
{
public:
    void GetLevelsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler) override
    {
        // A null handler is recorded as -1, which keeps it apart from an answer with 0 hits.
        hits.push_back(objHandler != nullptr ? objHandler->GetNumHits() : -1);
    }
    void GetLevelsFail(const JsonTable&) override { ++failures; }

    std::vector<int> hits;
    int failures = 0;
};

TEST_F(LevelServerBackendTest, AStaleCacheAnswersFirstAndAFailedReplyReachesNobody)
{
    // The delegate is declared before the server that points to it, so it is destroyed after it.
    RecordingLevelDelegate delegate;
    LevelServer server(&delegate);
    s_live->Enqueue("GET", "zorblit/levels", LevelsReply());
    const std::string key = server.GetLevels("spiral");
    EXPECT_TRUE(delegate.hits.empty()); // nothing cached yet
    // The returned key stays active with the client while the request is pending, so its end means
    // that the reply has been handled.
    ASSERT_TRUE(PumpUntil([&] { return !Client()->KeyExistsAndIsActive(key); }));
    EXPECT_EQ(delegate.hits, std::vector<int>{2});

    // Six seconds is past the 5 s time-out, so the cached levels are stale: they are still handed
    // out, but a new request must also go out.
    s_clock += 6000;
    s_live->Enqueue("GET", "zorblit/levels", TestSupport::ContentReply::Code(500, "Server error"));
    const std::string again = server.GetLevels("spiral");
    EXPECT_EQ(delegate.hits, (std::vector<int>{2, 2})); // the stale cache, before the call returned
    // Both conditions are needed: the second call shows that the request was really sent, and the
    // inactive key that its failed reply has been dealt with.
    ASSERT_TRUE(PumpUntil([&] { return LevelCalls() == 2u && !Client()->KeyExistsAndIsActive(again); }));
    // The error adds no second answer and is not passed to GetLevelsFail either, so the delegate
    // keeps the stale levels as its last word.
    EXPECT_EQ(delegate.hits, (std::vector<int>{2, 2}));
    EXPECT_EQ(delegate.failures, 0);
}

} // namespace
