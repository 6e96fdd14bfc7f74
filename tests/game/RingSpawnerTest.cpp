/*
 * Builds levels with the RingSpawner from settings, levels and chunks cached as JSON, and checks
 * the rings, ball and progress that result. UseGameplay, Chunk and CacheLevels prepare the
 * content, Build makes the level manager's current level match and has the spawner rebuild it, and
 * Rings turns the outcome into comparable values. Content has to be cached before the build that
 * reads it. Because levels are seeded, several tests seed the shared generator the same way and
 * repeat the spawner's draws to predict start angles. Two smaller tests at the end cover the splat
 * fade and the turning flare.
 */
#include "game/BallTemplates.h"
#include "game/GameEvents.h"
#include "game/KillMe.h"
#include "game/LevelManager.h"
#include "game/PlayerBall.h"
#include "game/Ring.h"
#include "game/RingFinish.h"
#include "game/RingSmash.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/RotateFlareHolder.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitServerObjects.h"
#include "game/Tags.h"
#include "game/palette/ColourController.h"
#include "game/palette/ColourLocation.h"
#include "game/palette/RecolourSubscription.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"
#include "game/settings/ZorblitGameSettings.h"

#include "backend/Server.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/BallThemeAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/PackagedCatalogue.h"
#include "meta/ZorblitThemeUtils.h"
#include "ui/FTUE.h"
#include "ui/UIEvents.h"

#include "platform/App.h"
#include "platform/Colliders.h"
#include "platform/CredentialStore.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "game/LevelContentFixture.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace
{

using Core::Utils::SaveDataManager;

// The level content fixture, with the log kept.
class RingSpawnerTest : public LevelContentFixture
{
protected:
    RingSpawnerTest() : LevelContentFixture("zorblit-levels") {}

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        // The listener captures this fixture, so the returned handle is kept and TearDown uses it
        // to remove the listener while the fixture still exists.
        m_listener = Platform::Log::AddListener([this](Platform::LogLevel, const std::string& line)
                                                { m_log.push_back(line); });
    }
    void TearDown() override
    {
        Platform::Log::RemoveListener(m_listener);
        LevelContentFixture::TearDown();
    }

    static std::shared_ptr<Grovik::ServerObjectDocument> MakeDocument(const JsonValue& source) { return Make(source); }

    // A settings document with the given gameplay block (JSON text), cached before the settings
    // manager's first read.
    static void UseGameplay(const std::string& gameplay, const std::string& level = "{}")
    {
        // Both parameters are pasted in as JSON values, so they must be complete objects. The
        // level settings default to an empty one.
        Cache(DecodeOrFail(R"({"object_id": "settings", "object_type": "game", "updated_on": 1, "gameplaySettings": )" +
                           gameplay + R"(, "levelSettings": )" + level + "}"));
        // Reads the settings back at once, so a document that was not accepted shows up here. The
        // assertion leaves this helper only; the calling test runs on.
        ASSERT_NE(ZorblitGameSettingsManager::GetCurrentGameSettings(), nullptr);
    }

    // The id doubles as the chunk's name, and hoops must be a complete JSON array. The tests use
    // difficulty 0 for easy, 1 for medium and 2 for hard.
    static JsonValue Chunk(const std::string& id, int difficulty, const std::string& hoops,
                           const std::string& category = "random")
    {
        return DecodeOrFail(R"({"object_id": ")" + id + R"(", "object_type": "zorblit_level_chunk", "updated_on": 1,
            "name": ")" + id + R"(", "difficulty": )" + std::to_string(difficulty) + R"(, "category_id": ")" +
                            category + R"(", "level_category_id": "spiral", "hoops": )" + hoops + "}");
    }

    // One level (listed in a level order of its own) with the given keys.
    static void CacheLevels(const std::vector<std::string>& levels)
    {
        // Collects the quoted ids for the order document. Two levels give "level_0", "level_1", so
        // a level's position in the argument is also the index that Build takes.
        std::string ids;
        for (size_t i = 0; i < levels.size(); ++i)
        {
            const std::string id = "level_" + std::to_string(i);
            ids += (i > 0 ? ", \"" : "\"") + id + "\"";
            // Each entry of levels is a run of JSON keys without braces, because it is pasted into
            // the object after the fixed keys.
            Cache(DecodeOrFail(R"({"object_id": ")" + id +
                               R"(", "object_type": "zorblit_level", "updated_on": 1, "category_id": "spiral", )" +
                               levels[i] + "}"));
        }
        Cache(DecodeOrFail(R"({"object_id": "order", "object_type": "level_order", "updated_on": 1,
            "category_id": "spiral", "ordered_level_ids": [)" +
                           ids + "]}"));
    }

    static LevelManager* Manager() { return LevelManager::Instance(); }

    RingSpawner* Spawner()
    {
        // Made on first use, so a test can cache its content beforehand. A test that resets the
        // engine must also set m_spawner to null, or this would return a spawner that went with
        // the old scene.
        if (m_spawner == nullptr)
        {
            m_spawner = RingSpawner::CreateForGameScene();
        }
        return m_spawner;
    }

    RingSpawner* Build(int levelIndex)
    {
        // Moves the level manager to this index, so that GetLevelDataForCurrentLevel describes the
        // level being built. The old rings are destroyed before the new ones are made.
        Manager()->SetLevelComplete(levelIndex);
        Spawner()->DestroyRings();
        Spawner()->CreateLevel(levelIndex);
        return Spawner();
    }

    struct RingInfo
    {
        std::string model;
        float spinTime;
        float startRotation;
        float y;

        // Exact float comparison is intended: the same seed has to give the same draws, and so
        // bit-equal times and angles.
        bool operator==(const RingInfo& other) const
        {
            return model == other.model && spinTime == other.spinTime && startRotation == other.startRotation &&
                   y == other.y;
        }
    };

    // The rings in play, top first, by template name, spin, start angle and height.
    std::vector<RingInfo> Rings()
    {
        std::vector<RingInfo> rings;
        // The finish ring is in play too, so the result is one longer than GetTotalRings.
        for (Ring* ring : Spawner()->GetRingsInPlay())
        {
            rings.push_back({ring->Object()->Name(), ring->GetSpinTime(), ring->GetStartRotation(),
                             ring->Object()->GetTransform().LocalPosition().y});
        }
        return rings;
    }

    // A plain substring search over the lines kept since the last clear.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : m_log)
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    // Ball speed 4 without the extra first ring, so the ring count equals the number of hoops
    // taken from the chunks.
    static constexpr const char* SPEED_4 = R"({"ballSmashSpeed": 4.0, "ringSettings": {"firstRingFullySmashable": false}})";
    // Switches the fully breakable first ring on. Its 7 second turn differs from the turn times of
    // the hoops in the tests, so a result shows which of the two was used.
    static constexpr const char* FULL_SMASH =
        R"({"ballSmashSpeed": 4.0, "ringSettings": {"firstRingFullySmashable": true, "firstRingRotateDuration": 7.0}})";

    RingSpawner* m_spawner = nullptr;
    std::vector<std::string> m_log;
    int m_listener = 0;
};

// ---- seeds and the spiral formula ----

TEST_F(RingSpawnerTest, SeedsAreComputedWideAndWrappedToThirtyTwoBits)
{
    struct Case
    {
        int32_t seed;
        int levelNum;
        int32_t expected;
    };
    // The seed grows by 100 per level and wraps. 1037 + 3 * 100 is 1337; the largest int32 plus
    // 100 wraps to the smallest plus 99; and 30,000,000 * 100 = 3,000,000,000 becomes
    // 3,000,000,000 - 4,294,967,296 = -1,294,967,296.
    const Case cases[] = {
        {1037, 0, 1037},
        {1037, 3, 1337},
        {-50, 1, 50},
        {std::numeric_limits<int32_t>::max(), 1, std::numeric_limits<int32_t>::min() + 99},
        {std::numeric_limits<int32_t>::min(), -1, std::numeric_limits<int32_t>::max() - 99},
        {0, 30'000'000, -1294967296},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RingSpawner::LevelSeed(c.seed, c.levelNum), c.expected) << c.seed << " " << c.levelNum;
    }
    // The low 32 bits of the clock value are kept. 1.8 billion fits as it is, 2.2 billion turns
    // negative, and 2^32 + 5 leaves 5.
    EXPECT_EQ(RingSpawner::ClockSeed(1'800'000'000), static_cast<int32_t>(1'800'000'000));
    EXPECT_EQ(RingSpawner::ClockSeed(2'200'000'000), static_cast<int32_t>(2'200'000'000u));
    EXPECT_EQ(RingSpawner::ClockSeed((int64_t{1} << 32) + 5), 5);
}

TEST_F(RingSpawnerTest, SpiralOffsetIsTheFallTimeAsAPartOfATurn)
{
    struct Case
    {
        int index;
        float rotateTime;
        float speed;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // For index 1, a 3 second turn and speed 4, the ball falls 0.3 in 0.075 s, which is 0.025 of a
    // turn or 9 degrees. Index 5 with 2.5 s gives 54 degrees, and a negative turn time gives a
    // negative offset, -18 degrees for index 2. Dividing by 1e-45 overflows to infinity, which
    // counts as no finite angle.
    const Case cases[] = {
        {0, 3.0f, 4.0f, 0.0f},
        {1, 3.0f, 4.0f, ((1 * 0.3f) / 4.0f) / 3.0f * 360.0f},
        {5, 2.5f, 4.0f, ((5 * 0.3f) / 4.0f) / 2.5f * 360.0f},
        {2, -3.0f, 4.0f, ((2 * 0.3f) / 4.0f) / -3.0f * 360.0f},
        // Settings that give no finite angle: no offset.
        {3, 3.0f, 0.0f, 0.0f},
        {3, 3.0f, -4.0f, 0.0f},
        {3, 3.0f, nan, 0.0f},
        {3, 3.0f, inf, 0.0f},
        {3, 0.0f, 4.0f, 0.0f},
        {3, nan, 4.0f, 0.0f},
        {3, 1e-45f, 4.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(RingSpawner::SpiralOffset(c.index, c.rotateTime, c.speed), c.expected)
            << c.index << " " << c.rotateTime << " " << c.speed;
    }
}

TEST_F(RingSpawnerTest, AFallingBallMeetsEveryRingOfAChunkAtTheAngleOfItsFirstRing)
{
    UseGameplay(SPEED_4);
    CachePackagedContent();
    // Level 1 is built from patterned chunks: one turn time and direction per chunk.
    Build(0);
    const std::vector<Ring*> rings = Spawner()->GetRingsInPlay();
    std::vector<int> chunkOf;
    const auto& ids = *Manager()->GetLevelDataForCurrentLevel()->chunks;
    for (size_t c = 0; c < ids.size(); ++c)
    {
        std::shared_ptr<LevelChunk> chunk = Manager()->FindChunk(ids[c].value_or(""));
        ASSERT_NE(chunk, nullptr);
        // Repeats the chunk's index once per hoop, so chunkOf[i] names the chunk that ring i came
        // from.
        chunkOf.insert(chunkOf.end(), chunk->hoops->size(), static_cast<int>(c));
    }
    // The next two checks tie rings to hoops one for one; without that, chunkOf could not be
    // indexed by ring number.
    ASSERT_EQ(Spawner()->GetTotalRings(), 14);
    ASSERT_EQ(chunkOf.size(), 14u);

    // Seconds the ball needs from one ring to the next: 0.3 at speed 4 is 0.075 s.
    const double fallPerSpacing = 0.3 / 4.0;
    int chunkStart = 0;
    for (int i = 0; i < Spawner()->GetTotalRings(); ++i)
    {
        // The spiral starts over with each chunk, so a ring is compared with the first ring of its
        // own chunk.
        if (i > 0 && chunkOf[static_cast<size_t>(i)] != chunkOf[static_cast<size_t>(i - 1)])
        {
            chunkStart = i;
        }
        for (double t : {0.0, 1.7, 123.4})
        {
            const double steps = i - chunkStart;
            const double expected = rings[static_cast<size_t>(chunkStart)]->AngleAt(t);
            // The ball reaches a later ring later. The fourth ring of a chunk is looked at 3 *
            // 0.075 = 0.225 s after the first, and by then must have turned to the angle the first
            // one had.
            const double actual = rings[static_cast<size_t>(i)]->AngleAt(t + steps * fallPerSpacing);
            // Compares the angles across the full-turn seam. A raw difference of 359.995 becomes
            // 899.995, then 179.995 after fmod, then -0.005, so the two count as 0.005 degrees
            // apart.
            const double diff = std::fabs(std::fmod(actual - expected + 540.0, 360.0) - 180.0);
            EXPECT_LT(diff, 0.01) << "ring " << i << " at " << t;
        }
    }
}

// ---- repeatable levels ----

TEST_F(RingSpawnerTest, TheSameLevelIndexBuildsTheSameRings)
{
    UseGameplay(SPEED_4);
    CachePackagedContent();
    // An override level, random levels of each kind of weights, and one of the last.
    for (int index : {0, 9, 17, 29})
    {
        Build(index);
        const std::vector<RingInfo> first = Rings();
        std::vector<std::string> tags;
        for (Ring* ring : Spawner()->GetRingsInPlay())
        {
            // The first segment's tag says whether it is breakable, which RingInfo does not
            // record.
            tags.push_back(ring->Object()->Children().front()->Tag());
        }
        // Other draws in between do not matter: the level seeds the generator itself.
        Platform::Random::Shared().InitState(77);
        // Moves the shared generator on from a foreign seed. If the build did not seed it again,
        // the second level would differ.
        Platform::Random::Shared().Value();
        Build(index);
        EXPECT_EQ(Rings(), first) << "level index " << index;
        std::shared_ptr<Level> level = Manager()->GetLevelDataForCurrentLevel();
        ASSERT_NE(level, nullptr);
        // A level without a chunk list is filled at random up to numHoops. With a list, the count
        // comes from the chunks instead and is not checked here.
        if (!level->chunks)
        {
            EXPECT_EQ(Spawner()->GetTotalRings(), level->numHoops) << "level index " << index;
        }
        // The finish ring is in play but not part of the total.
        EXPECT_EQ(Spawner()->GetRingCount(), Spawner()->GetTotalRings() + 1);
        for (size_t i = 0; i < tags.size(); ++i)
        {
            EXPECT_EQ(Spawner()->GetRingsInPlay()[i]->Object()->Children().front()->Tag(), tags[i]);
        }
    }
}

TEST_F(RingSpawnerTest, LevelsOneIndexApartAreSeededAHundredApart)
{
    UseGameplay(SPEED_4);
    const char* weights = R"("max_hoops": 12, "weight_easy": 1.0, "weight_medium": 1.0, "weight_hard": 1.0,
        "chance_pattern": 0.5, )";
    // Level 0 with seed 600 and level 1 with seed 500 both come to 600, as 500 + 1 * 100 = 600.
    // Their other keys are equal, so the two levels must match ring for ring.
    CacheLevels({std::string(weights) + R"("seed": 600)", std::string(weights) + R"("seed": 500)"});
    // Three chunks per difficulty give the draws something to choose from. Size, turn time and
    // direction differ between difficulties, so a different choice of difficulty would change the
    // compared values.
    for (const char* id : {"e1", "e2", "e3"})
    {
        Cache(Chunk(std::string("easy_") + id, 0, R"([{"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true}])"));
        Cache(Chunk(std::string("mid_") + id, 1, R"([{"smashable_area_size": 4, "rotation_interval": 2.5, "clockwise": false}])", "pattern"));
        Cache(Chunk(std::string("hard_") + id, 2, R"([{"smashable_area_size": 6, "rotation_interval": 2.0, "clockwise": true}])"));
    }
    Build(0);
    const std::vector<RingInfo> atZero = Rings();
    Build(1);
    EXPECT_EQ(Rings(), atZero);
}

// ---- the endless level ----

TEST_F(RingSpawnerTest, AnIndexPastTheListBuildsTheEndlessLevelOfHardChunks)
{
    UseGameplay(SPEED_4);
    CachePackagedContent();
    Build(30);
    // No level data at this index is what marks the endless level.
    EXPECT_EQ(Manager()->GetLevelDataForCurrentLevel(), nullptr);
    EXPECT_EQ(Spawner()->GetTotalRings(), 40);
    // Forty rings are the size without a setting for it, and the finish makes 41.
    EXPECT_EQ(Spawner()->GetRingCount(), 41);
    const std::vector<RingInfo> first = Rings();

    // Seeded from the clock: another second, another level.
    s_now += 1000;
    Build(30);
    EXPECT_EQ(Spawner()->GetTotalRings(), 40);
    EXPECT_NE(Rings(), first);
    // The same second builds the same.
    const std::vector<RingInfo> second = Rings();
    // A different index at the same clock value gives the same rings, so the endless level's seed
    // depends on the clock and not on the index.
    Build(31);
    EXPECT_EQ(Rings(), second);
}

TEST_F(RingSpawnerTest, EndlessLevelTakesHardChunksOnlyAndItsSizeFromTheSettings)
{
    UseGameplay(FULL_SMASH, R"({"excessLevelsNumHoopsSpiral": 25})");
    // The fully breakable first ring also needs the tutorial to be marked as done.
    SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, true);
    Cache(Chunk("easy", 0, R"([{"smashable_area_size": 1, "rotation_interval": 3.0, "clockwise": true}])"));
    Cache(Chunk("medium", 1, R"([{"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true}])"));
    Cache(Chunk("hard", 2, R"([{"smashable_area_size": 7, "rotation_interval": 3.0, "clockwise": true},
                               {"smashable_area_size": 8, "rotation_interval": 3.0, "clockwise": true}])"));
    CacheLevels({R"("seed": 1, "override_client_ids": ["easy"])"});
    Build(1); // past the one level of the list
    // The 25 rings from the settings plus the fully breakable one. The finish ring is not counted.
    EXPECT_EQ(Spawner()->GetTotalRings(), 26);
    const std::vector<RingInfo> rings = Rings();
    EXPECT_EQ(rings.front().model, "Ring0"); // the fully breakable first ring
    // Leaves out the first ring, checked above, and the finish ring. Templates are numbered from
    // zero, so hoop sizes 7 and 8 of the hard chunk appear as Ring6 and Ring7.
    for (size_t i = 1; i + 1 < rings.size(); ++i)
    {
        EXPECT_TRUE(rings[i].model == "Ring6" || rings[i].model == "Ring7") << i << " " << rings[i].model;
    }
}

// ---- random levels ----

TEST_F(RingSpawnerTest, WeightsChooseTheDifficultyOfEachChunk)
{
    UseGameplay(SPEED_4);
    struct Case
    {
        const char* weights;
        double easy;
        double medium;
        double hard;
    };
    // The weights are relative: 3 to 1 gives shares of 0.75 and 0.25. With all three at zero the
    // choice falls to hard.
    const Case cases[] = {
        {R"("weight_easy": 1.0, "weight_medium": 1.0, "weight_hard": 1.0)", 1.0 / 3, 1.0 / 3, 1.0 / 3},
        {R"("weight_easy": 0.0, "weight_medium": 0.0, "weight_hard": 0.0)", 0.0, 0.0, 1.0},
        {R"("weight_easy": 3.0, "weight_medium": 1.0, "weight_hard": 0.0)", 0.75, 0.25, 0.0},
    };
    std::vector<std::string> levels;
    for (const Case& c : cases)
    {
        // The chunks cached below have one hoop each, so 600 rings are 600 separate draws of a
        // difficulty. A pattern chance of 0 keeps pattern chunks out of it.
        levels.push_back(std::string(R"("max_hoops": 600, "seed": 11, "chance_pattern": 0.0, )") + c.weights);
    }
    CacheLevels(levels);
    Cache(Chunk("easy", 0, R"([{"smashable_area_size": 1, "rotation_interval": 3.0, "clockwise": true}])"));
    Cache(Chunk("medium", 1, R"([{"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true}])"));
    Cache(Chunk("hard", 2, R"([{"smashable_area_size": 3, "rotation_interval": 3.0, "clockwise": true}])"));

    for (int index = 0; index < 3; ++index)
    {
        Build(index);
        std::map<std::string, int> counts;
        for (const RingInfo& ring : Rings())
        {
            ++counts[ring.model];
        }
        ASSERT_EQ(Spawner()->GetTotalRings(), 600);
        const Case& c = cases[index];
        // The tolerance is about three standard deviations for a share of one third in 600 draws,
        // roughly 0.019 each. The fixed seed makes the counts the same on every run. A model that
        // did not occur reads as 0, because the map's [] inserts it.
        EXPECT_NEAR(counts["Ring0"] / 600.0, c.easy, 0.06) << index;
        EXPECT_NEAR(counts["Ring1"] / 600.0, c.medium, 0.06) << index;
        EXPECT_NEAR(counts["Ring2"] / 600.0, c.hard, 0.06) << index;
        // Here hard is the sole outcome, so the count has to be exact and the tolerance does not
        // apply.
        if (c.hard == 1.0)
        {
            EXPECT_EQ(counts["Ring2"], 600);
        }
    }
}

TEST_F(RingSpawnerTest, TheLastChunkIsCutAtTheTargetAndTheFullSmashRingAddsOne)
{
    struct Case
    {
        const char* gameplay;
        bool ftueDone;
        std::vector<std::string> models;
    };
    // A chunk of four hoops filled up to ten rings gives 4 + 4 + 2, so the third copy is cut after
    // Ring2. The fully breakable ring comes on top of the target and makes eleven.
    const Case cases[] = {
        {SPEED_4, true, {"Ring1", "Ring2", "Ring3", "Ring4", "Ring1", "Ring2", "Ring3", "Ring4", "Ring1", "Ring2"}},
        // Only once the first-play tutorial is done.
        {FULL_SMASH, false, {"Ring1", "Ring2", "Ring3", "Ring4", "Ring1", "Ring2", "Ring3", "Ring4", "Ring1", "Ring2"}},
        {FULL_SMASH, true,
         {"Ring0", "Ring1", "Ring2", "Ring3", "Ring4", "Ring1", "Ring2", "Ring3", "Ring4", "Ring1", "Ring2"}},
    };
    for (const Case& c : cases)
    {
        // The spawner goes with the old scene, so the pointer is cleared and Build makes a new one
        // under this case's settings.
        Platform::Engine::Get().Reset();
        m_spawner = nullptr;
        UseGameplay(c.gameplay);
        CacheLevels({R"("max_hoops": 10, "seed": 3, "weight_easy": 1.0, "chance_pattern": 1.0)"});
        Cache(Chunk("four", 0, R"([{"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true},
                               {"smashable_area_size": 3, "rotation_interval": 3.0, "clockwise": true},
                               {"smashable_area_size": 4, "rotation_interval": 3.0, "clockwise": true},
                               {"smashable_area_size": 5, "rotation_interval": 3.0, "clockwise": true}])",
                    "pattern"));
        SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, c.ftueDone);
        Build(0);
        std::vector<std::string> models;
        for (const RingInfo& ring : Rings())
        {
            models.push_back(ring.model);
        }
        ASSERT_FALSE(models.empty());
        // The finish ring closes the list. It is taken off so the rest can be compared with the
        // expected models.
        EXPECT_EQ(models.back(), "RingFinish");
        models.pop_back();
        EXPECT_EQ(models, c.models) << c.gameplay << " " << c.ftueDone;
        EXPECT_EQ(Spawner()->GetTotalRings(), static_cast<int>(c.models.size()));
        // One spacing apart from 0.3 below the spawner; the finish ring one under the last.
        const std::vector<RingInfo> rings = Rings();
        for (size_t i = 0; i < rings.size(); ++i)
        {
            // The constant is negative because the rings go downwards: the first lies at -0.3 and
            // the third at -0.9.
            EXPECT_FLOAT_EQ(rings[i].y, RingSpawner::RING_SPACING * static_cast<float>(i + 1)) << i;
        }
    }
}

TEST_F(RingSpawnerTest, TheFullSmashRingJoinsTheFirstChunksSpiral)
{
    UseGameplay(FULL_SMASH);
    SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, true);
    CacheLevels({R"("seed": 5, "override_client_ids": ["first", "second"])"});
    Cache(Chunk("first", 0, R"([{"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": false},
                                {"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": false}])"));
    Cache(Chunk("second", 0, R"([{"smashable_area_size": 3, "rotation_interval": 2.0, "clockwise": true},
                                 {"smashable_area_size": 3, "rotation_interval": 2.0, "clockwise": true}])"));
    Build(0);
    const std::vector<RingInfo> rings = Rings();
    // One fully breakable ring, two hoops from each of the two chunks, and the finish.
    ASSERT_EQ(rings.size(), 6u);

    // The same draws as the build: one base angle per chunk.
    Platform::Random::Shared().InitState(RingSpawner::LevelSeed(5, 0));
    // The chunks are listed by id, so the draws after seeding go to the base angles, in chunk
    // order.
    const float base1 = Platform::Random::Shared().Value() * 360.0f;
    const float base2 = Platform::Random::Shared().Value() * 360.0f;

    EXPECT_EQ(rings[0].model, "Ring0");
    EXPECT_FLOAT_EQ(rings[0].spinTime, -3.0f); // the first hoop's, not the settings' 7 s
    EXPECT_FLOAT_EQ(rings[0].startRotation, base1);
    EXPECT_FLOAT_EQ(rings[1].spinTime, -3.0f);
    // The added ring holds place 0 of the spiral, so the chunk's own hoops move on to places 1 and
    // 2. At a 3 second turn and speed 4 these are offset by 9 and 18 degrees.
    EXPECT_FLOAT_EQ(rings[1].startRotation, base1 + RingSpawner::SpiralOffset(1, 3.0f, 4.0f));
    EXPECT_FLOAT_EQ(rings[2].startRotation, base1 + RingSpawner::SpiralOffset(2, 3.0f, 4.0f));
    // Later chunks number their hoops from 0.
    EXPECT_FLOAT_EQ(rings[3].spinTime, 2.0f);
    EXPECT_FLOAT_EQ(rings[3].startRotation, base2);
    // A clockwise chunk subtracts the offset, where the counter-clockwise one above added it. One
    // step at a 2 second turn is 13.5 degrees.
    EXPECT_FLOAT_EQ(rings[4].startRotation, base2 - RingSpawner::SpiralOffset(1, 2.0f, 4.0f));
}

TEST_F(RingSpawnerTest, AFirstRingWithoutHoopsKeepsTheSettingsTurnTime)
{
    UseGameplay(FULL_SMASH);
    SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, true);
    // No chunk with this id is cached, so there is no first hoop whose turn time the added ring
    // could take over.
    CacheLevels({R"("seed": 5, "override_client_ids": ["missing"])"});
    Build(0);
    const std::vector<RingInfo> rings = Rings();
    // The fully breakable ring and the finish ring are still built.
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].model, "Ring0");
    EXPECT_FLOAT_EQ(rings[0].spinTime, 7.0f);
    EXPECT_EQ(rings[1].model, "RingFinish");
}

// ---- failures while building ----

TEST_F(RingSpawnerTest, AFailureKeepsTheRingsBuiltAndAddsTheFinishRing)
{
    UseGameplay(SPEED_4);
    const char* two = R"([{"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true},
                          {"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true}])";
    struct Case
    {
        const char* level;
        int rings;
        const char* logged;
    };
    // The first case gives 2 + 2 rings and stops at the unknown id. The last "a" is not built, or
    // there would be six.
    const Case cases[] = {
        // A chunk id missing from the chunk table: the first two chunks stay.
        {R"("seed": 1, "override_client_ids": ["a", "b", "nowhere", "a"])", 4, "no chunk \"nowhere\""},
        // A hoop size without a template, and a size of 0.
        {R"("seed": 1, "override_client_ids": ["a", "too_big"])", 2, "hoop size 9"},
        {R"("seed": 1, "override_client_ids": ["zero"])", 0, "hoop size 0"},
        // A chunk without a hoop list.
        {R"("seed": 1, "override_client_ids": ["a", "empty"])", 2, "has no hoop list"},
        // A random level with no chunk of any difficulty.
        {R"("seed": 1, "max_hoops": 8, "weight_medium": 1.0)", 0, "no chunk to draw"},
    };
    std::vector<std::string> levels;
    for (const Case& c : cases)
    {
        levels.push_back(c.level);
    }
    CacheLevels(levels);
    // Difficulty 5 puts these in no pool, so the random level finds none.
    Cache(Chunk("a", 5, two));
    Cache(Chunk("b", 5, two));
    Cache(Chunk("too_big", 5, R"([{"smashable_area_size": 9, "rotation_interval": 3.0, "clockwise": true}])"));
    Cache(Chunk("zero", 5, R"([{"smashable_area_size": 0, "rotation_interval": 3.0, "clockwise": true}])"));
    // An empty JSON array comes out of decoding as a chunk without a hoop list, which is the
    // failure the "empty" case expects.
    Cache(Chunk("empty", 5, "[]"));

    for (int index = 0; index < static_cast<int>(std::size(cases)); ++index)
    {
        // Clears the lines of earlier builds, so the message found below must come from this one.
        m_log.clear();
        Build(index);
        EXPECT_EQ(Spawner()->GetTotalRings(), cases[index].rings) << index;
        // The finish ring must be there even when the build failed before the first ring, as with
        // hoop size 0.
        ASSERT_NE(Spawner()->GetFinish(), nullptr) << index;
        EXPECT_EQ(Spawner()->GetRingsInPlay().back(), Spawner()->GetFinish());
        // The finish sits one spacing below the last ring that was built: after four rings at five
        // spacings, or -1.5.
        EXPECT_FLOAT_EQ(Spawner()->GetFinish()->Object()->GetTransform().LocalPosition().y,
                        RingSpawner::RING_SPACING * static_cast<float>(cases[index].rings + 1));
        EXPECT_TRUE(Logged(cases[index].logged)) << index << " " << cases[index].logged;
    }
}

TEST_F(RingSpawnerTest, ARandomLevelStopsWhenAChunkAddsNoRing)
{
    UseGameplay(SPEED_4);
    // An unbounded ring target from the server is cut, and a chunk without rings ends the level.
    CacheLevels({R"("seed": 1, "max_hoops": 2000000000, "weight_hard": 1.0)"});
    // Starts from a decoded chunk so that its other fields are filled in. Difficulty 2 puts it in
    // the pool that the level's hard weight draws from.
    JsonValue empty = Chunk("hollow", 2, "[]");
    std::shared_ptr<Grovik::ServerObjectDocument> document = MakeDocument(empty);
    auto chunk = std::dynamic_pointer_cast<LevelChunk>(document);
    ASSERT_NE(chunk, nullptr);
    chunk->hoops.emplace(); // an empty list, as a locally made chunk may have
    // Put into the cache as an object, because sending an empty list through JSON would lose it.
    Grovik::Server::Instance()->GetServerCache().SetObject("hollow", chunk);
    Build(0);
    // The chunk is the one candidate and adds nothing, so drawing on would not bring the level any
    // closer to its target. The build gives up with the finish ring alone.
    EXPECT_EQ(Spawner()->GetTotalRings(), 0);
    EXPECT_EQ(Spawner()->GetRingCount(), 1);
    // The target of 2,000,000,000 is limited before the drawing starts, and the log says so.
    EXPECT_TRUE(Logged("cut to 10000"));
    EXPECT_TRUE(Logged("adds no ring"));
}

TEST_F(RingSpawnerTest, SettingsWithoutAFiniteAngleGiveStillRingsAtTheBaseAngle)
{
    struct Case
    {
        const char* gameplay;
        const char* hoop;
    };
    // Two ball speeds for which no fall time exists, and a hoop that takes zero seconds per turn.
    const Case cases[] = {
        {R"({"ballSmashSpeed": 0.0})", R"({"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true})"},
        {R"({"ballSmashSpeed": -2.0})", R"({"smashable_area_size": 2, "rotation_interval": 3.0, "clockwise": true})"},
        {SPEED_4, R"({"smashable_area_size": 2, "rotation_interval": 0.0, "clockwise": true})"},
    };
    for (const Case& c : cases)
    {
        Platform::Engine::Get().Reset();
        m_spawner = nullptr;
        UseGameplay(c.gameplay);
        CacheLevels({R"("seed": 9, "override_client_ids": ["c"])"});
        // Three equal hoops, so an offset would show in the second and third ring.
        Cache(Chunk("c", 0, std::string("[") + c.hoop + ", " + c.hoop + ", " + c.hoop + "]"));
        Build(0);
        Platform::Random::Shared().InitState(RingSpawner::LevelSeed(9, 0));
        // Repeats the one draw the build makes for its single chunk.
        const float base = Platform::Random::Shared().Value() * 360.0f;
        const std::vector<RingInfo> rings = Rings();
        ASSERT_EQ(rings.size(), 4u) << c.gameplay;
        for (size_t i = 0; i < 3; ++i)
        {
            // A ball speed without a fall time stops the rings as well, although their hoops ask
            // for a 3 second turn.
            EXPECT_EQ(rings[i].spinTime, 0.0f) << c.gameplay << " " << c.hoop;
            EXPECT_FLOAT_EQ(rings[i].startRotation, base) << c.gameplay << " " << c.hoop;
        }
    }
}

// ---- ring-shape groups ----

TEST_F(RingSpawnerTest, ARingShapeIndexPastTheGroupsIsResetAndSaved)
{
    UseGameplay(SPEED_4);
    CacheLevels({R"("seed": 1, "override_client_ids": ["c"])"});
    Cache(Chunk("c", 0, R"([{"smashable_area_size": 1, "rotation_interval": 3.0, "clockwise": true}])"));
    struct Case
    {
        int saved;
        int group;
        int savedAfter;
    };
    // The valid indexes 0 and 2 stay as they are. GROUP_COUNT, one past the last group, and -1
    // both fall back to group 0, and that 0 is written to the save data.
    const Case cases[] = {{0, 0, 0}, {2, 2, 2}, {RingTemplates::GROUP_COUNT, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases)
    {
        SaveDataManager::SetInt(RingSpawner::CURRENT_RING_SHAPE_INDEX, c.saved);
        Build(0);
        // The outer radius of a segment is what tells here which group the ring was built from.
        const float outer = RingTemplates::GetProfile(c.group).outerRadius;
        Ring* ring = Spawner()->GetTopRing();
        ASSERT_NE(ring, nullptr);
        auto* renderer = ring->Object()->Children().front()->GetComponent<Platform::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        const auto* slab = std::get_if<Platform::SectorSlabShape>(&renderer->Shape());
        ASSERT_NE(slab, nullptr);
        EXPECT_FLOAT_EQ(slab->outerRadius, outer) << c.saved;
        // The default of -99 matches no expected value, so a missing entry would fail the check.
        EXPECT_EQ(SaveDataManager::GetInt(RingSpawner::CURRENT_RING_SHAPE_INDEX, -99), c.savedAfter) << c.saved;
    }
}

// ---- rings in play ----

TEST_F(RingSpawnerTest, SmashedRingsLeaveThePlayAndTheProgressFollows)
{
    UseGameplay(SPEED_4);
    CachePackagedContent();
    RingSpawner* spawner = Spawner();
    // With no rings there is nothing left to do, so progress reads as complete.
    EXPECT_FLOAT_EQ(spawner->GetPercentComplete(), 1.0f); // nothing built
    EXPECT_EQ(spawner->GetTopRing(), nullptr);
    Build(0);
    const int total = spawner->GetTotalRings();
    ASSERT_GT(total, 2);
    EXPECT_FLOAT_EQ(spawner->GetPercentComplete(), 0.0f);

    Ring* top = spawner->GetTopRing();
    // The event alone takes the ring out of play; nothing here smashes the ring object itself.
    GameEvents::SendRingSmashedEvent(top, true);
    // There were total + 1 rings in play with the finish, so one fewer is exactly total.
    EXPECT_EQ(spawner->GetRingCount(), total);
    EXPECT_NE(spawner->GetTopRing(), top);
    EXPECT_FLOAT_EQ(spawner->GetPercentComplete(), 1.0f / static_cast<float>(total));
    // A ring that is not in play changes nothing.
    GameEvents::SendRingSmashedEvent(top, true);
    EXPECT_EQ(spawner->GetRingCount(), total);

    // Stops with one ring left, which the next check shows to be the finish. It does not count
    // towards progress, so progress is already full.
    while (spawner->GetRingCount() > 1)
    {
        GameEvents::SendRingSmashedEvent(spawner->GetTopRing(), true);
    }
    EXPECT_EQ(spawner->GetTopRing(), spawner->GetFinish());
    EXPECT_FLOAT_EQ(spawner->GetPercentComplete(), 1.0f);

    Platform::SceneObject* finish = spawner->GetFinish()->Object();
    spawner->DestroyRings();
    // No frame has run since DestroyRings, so the destroyed object can still be asked about its
    // state.
    EXPECT_TRUE(finish->IsDestroyed());
    EXPECT_EQ(spawner->GetFinish(), nullptr);
    EXPECT_EQ(spawner->GetRingCount(), 0);
    EXPECT_EQ(spawner->GetTotalRings(), 0);
    EXPECT_EQ(spawner->GetTopRing(), nullptr);
    EXPECT_FLOAT_EQ(spawner->GetPercentComplete(), 1.0f);
}

TEST_F(RingSpawnerTest, ARingDestroyedElsewhereIsNoLongerInPlay)
{
    UseGameplay(SPEED_4);
    CachePackagedContent();
    Build(0);
    const int count = Spawner()->GetRingCount();
    // Destroys the object directly, without a smashed event, so the spawner has to notice the loss
    // in another way.
    Platform::SceneObject::Destroy(Spawner()->GetTopRing()->Object());
    EXPECT_EQ(Spawner()->GetRingCount(), count - 1);
    EXPECT_NE(Spawner()->GetTopRing(), nullptr);
}

// A level built again once the last one is gone takes that level's memory (objects and
// components are pooled): nothing of what the last level went through may show in the new one.
TEST_F(RingSpawnerTest, ALevelBuiltInTheMemoryOfTheLastStartsAfresh)
{
    UseGameplay(SPEED_4);
    CachePackagedContent();
    Manager();
    Spawner();
    Frames(1); // the level manager starts (and builds its level)
    Build(0);
    Frames(1);
    const std::vector<RingInfo> first = Rings();
    // The steps below use the second ring and the last segment before the finish, so the level
    // needs a few rings.
    ASSERT_GT(first.size(), 3u);

    // One ring segment with the components checked below. smash is null on a solid segment.
    struct Segment
    {
        Platform::SceneObject* object;
        Platform::MeshRenderer* renderer;
        Platform::RingSegmentCollider* collider;
        RingSmash* smash;
    };
    // Walks the rings in play on each call, so after a rebuild it gives the new level's segments.
    // The finish ring is left out because its parts need not have these components.
    auto segments = [this] {
        std::vector<Segment> found;
        for (Ring* ring : Spawner()->GetRingsInPlay())
        {
            if (ring == Spawner()->GetFinish())
            {
                continue;
            }
            for (Platform::SceneObject* child : ring->Object()->Children())
            {
                found.push_back({child, child->GetComponent<Platform::MeshRenderer>(),
                                 child->GetComponent<Platform::RingSegmentCollider>(), child->GetComponent<RingSmash>()});
            }
        }
        return found;
    };

    // Everything a level goes through: painted over, switched off, hidden, smashed.
    std::set<uintptr_t> oldBlocks;
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    for (const Segment& segment : segments())
    {
        for (const auto& component : segment.object->Components())
        {
            // Addresses are kept as integers because they are compared after the objects behind
            // them are gone.
            oldBlocks.insert(reinterpret_cast<uintptr_t>(component.get()));
        }
        segment.renderer->GetMaterial().SetColor(Platform::Material::COLOR, red);
        // A colour entry that a fresh segment does not have. If a reused material kept its
        // entries, it would show up in the new level.
        segment.renderer->GetMaterial().SetColor("glow", red);
        segment.renderer->SetEnabled(false);
        segment.collider->SetEnabled(false);
        segment.object->SetTag("Untagged");
    }
    // Hides the last segment of the last ring, while the next line smashes the second ring, so the
    // two treatments fall on different rings.
    segments().back().object->SetActive(false);
    Spawner()->GetRingsInPlay()[1]->Object()->Children()[0]->GetComponent<RingSmash>()->DoSmash(true);
    Spawner()->DestroyRings();
    Frames(1); // the last level's memory goes back to the pool

    Build(0);
    Frames(1);
    // Names, turn times, start angles and heights match the first build, so the seed decides the
    // level and reused memory does not affect it.
    EXPECT_EQ(Rings(), first);
    glm::vec4 smashable;
    glm::vec4 solid;
    ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::SMASHABLE_SIDE, smashable);
    ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::SOLID_SIDE, solid);
    size_t reused = 0;
    size_t colourControllers = 0;
    for (const Segment& segment : segments())
    {
        for (const auto& component : segment.object->Components())
        {
            // Adds one for each component that now sits at an address used by the old level.
            reused += oldBlocks.count(reinterpret_cast<uintptr_t>(component.get()));
        }
        colourControllers += segment.object->GetComponents<ColourController>().size();
        const bool breakable = segment.smash != nullptr;
        EXPECT_TRUE(segment.object->ActiveInHierarchy());
        // Breakable segments are those with a RingSmash component. The tag must agree with that
        // after having been overwritten with "Untagged".
        EXPECT_EQ(segment.object->Tag(), breakable ? Tags::TAG_RING_SMASH : Tags::TAG_RING_SOLID);
        EXPECT_EQ(segment.renderer->GetMaterial().Color(), breakable ? smashable : solid);
        EXPECT_FALSE(segment.renderer->GetMaterial().HasColor("glow"));
        EXPECT_TRUE(segment.renderer->IsDrawn());
        EXPECT_TRUE(segment.collider->IsInWorld());
        if (breakable)
        {
            EXPECT_FALSE(segment.smash->IsSmashed());
            // The segment must point to the ring it hangs under now, not to one from the level
            // before.
            EXPECT_EQ(segment.smash->GetRing(), segment.object->Parent()->GetComponent<Ring>());
        }
    }
    // Without reuse the checks above would pass without testing anything, so at least one old
    // address must have come back.
    EXPECT_GT(reused, 0u);
    // Exactly the new level's segments repaint at a restart.
    EXPECT_EQ(RecolourSubscription::StartedCount(), colourControllers);
    // Overpaints one segment again and lets a restart bring its palette colour back, which shows
    // that the new subscription works as well as being counted.
    const Segment top = segments().front();
    top.renderer->GetMaterial().SetColor(Platform::Material::COLOR, red);
    GameEvents::SendRestartEvent(false);
    EXPECT_EQ(top.renderer->GetMaterial().Color(), top.smash != nullptr ? smashable : solid);
}

// ---- the ball ----

TEST_F(RingSpawnerTest, EveryBuildAndReviveSpawnsAFreshBallAtTheStart)
{
    UseGameplay(SPEED_4);
    CachePackagedContent();
    RingSpawner* spawner = Spawner();
    Build(0);
    Platform::SceneObject* first = spawner->GetPlayerBallObject();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(spawner->GetPlayerBall(), nullptr);
    EXPECT_EQ(first->Parent(), spawner->GetPlayerSpawnPoint());
    const glm::vec3 start = spawner->GetPlayerStartPos();
    EXPECT_EQ(first->GetTransform().Position(), start);

    Build(0);
    // The old ball can still be asked whether it is destroyed, as no frame has run since the
    // second build.
    Platform::SceneObject* second = spawner->GetPlayerBallObject();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->IsDestroyed());

    // Revive: above the top ring in play, x and z of the new ball kept.
    GameEvents::SendRingSmashedEvent(spawner->GetTopRing(), true);
    // With two rings gone the top ring lies lower than at the start, so a ball placed at the usual
    // start height would fail the check of y.
    GameEvents::SendRingSmashedEvent(spawner->GetTopRing(), true);
    spawner->ContinueFromOneLastChance();
    Platform::SceneObject* revived = spawner->GetPlayerBallObject();
    ASSERT_NE(revived, nullptr);
    EXPECT_TRUE(second->IsDestroyed());
    const glm::vec3 position = revived->GetTransform().Position();
    EXPECT_FLOAT_EQ(position.x, start.x);
    EXPECT_FLOAT_EQ(position.z, start.z);
    // The height is measured in world space from the ring that is now on top, plus the spawner's
    // own distance.
    EXPECT_FLOAT_EQ(position.y, spawner->GetTopRing()->Object()->GetTransform().Position().y +
                                    spawner->GetContinueYDistanceAboveTopRing());
}

TEST_F(RingSpawnerTest, ReviveWithoutRingsOrSkinMakesDoWithWhatThereIs)
{
    UseGameplay(SPEED_4);
    RingSpawner* spawner = Spawner();
    spawner->ContinueFromOneLastChance(); // no rings: the ball stays at the start
    ASSERT_NE(spawner->GetPlayerBallObject(), nullptr);
    EXPECT_EQ(spawner->GetPlayerBallObject()->GetTransform().Position(), spawner->GetPlayerStartPos());

    // No skin template: no ball, and the level is still built.
    Platform::Templates::Unregister(BallTemplates::DEFAULT_BALL);
    spawner->ContinueFromOneLastChance();
    // The ball from the call before is gone and none has taken its place, and both getters report
    // that with null.
    EXPECT_EQ(spawner->GetPlayerBallObject(), nullptr);
    EXPECT_EQ(spawner->GetPlayerBall(), nullptr);
    spawner->CreateLevel(0);
    EXPECT_EQ(spawner->GetPlayerBallObject(), nullptr);
    EXPECT_EQ(spawner->GetRingCount(), 1); // no chunks loaded: only the finish ring
}

TEST_F(RingSpawnerTest, EquippingABallSkinRespawnsTheBallOtherItemsDoNot)
{
    UseGameplay(SPEED_4);
    RingSpawner* spawner = Spawner();
    // Registers a skin for this test. Objects made from it are named after the last part of the
    // path, "TestSkin", which the cases use to recognise the ball.
    Platform::Templates::Register("Prefabs/Balls/TestSkin", [](Platform::SceneObject& root)
                                  { root.AddComponent<KillMe>(); });
    spawner->SpawnPlayerBall();
    ASSERT_NE(spawner->GetPlayerBallObject(), nullptr);

    InventoryItemAccessor hat;
    hat.clientID = "hat";
    hat.category = "hats";
    BallThemeAccessor skin;
    skin.clientID = "test_skin";
    skin.category = "balls";
    skin.m_ball = "Prefabs/Balls/TestSkin";
    // Still a ball descriptor by type but filed under hats, so the type alone must not cause a
    // respawn.
    BallThemeAccessor otherCategory = skin;
    otherCategory.category = "hats";
    // The reverse: filed under balls, but a plain item that names no ball template.
    InventoryItemAccessor notABall;
    notABall.clientID = "flat_ball";
    notABall.category = "balls";
    BallThemeAccessor unpackaged = skin;
    unpackaged.m_ball = "Prefabs/Balls/NoSuchSkin";
    struct Case
    {
        const char* name;
        // A pointer keeps the item's real type, which a copy into the base class would lose.
        const InventoryItemAccessor* item;
        const char* ball; // the ball then in play; null: the ball stays
    };
    for (const Case& c : {Case{"an item of another category", &hat, nullptr},
                          Case{"a ball descriptor of another category", &otherCategory, nullptr},
                          Case{"a ball skin", &skin, "TestSkin"},
                          // Data faults: the equipped ball (nothing equipped: the default) shows.
                          Case{"a ball item without a ball descriptor", &notABall, "Character"},
                          Case{"a ball skin whose template is not packaged", &unpackaged, "Character"}})
    {
        Platform::SceneObject* before = spawner->GetPlayerBallObject();
        UIEvents::SendItemEquipped(*c.item);
        Platform::SceneObject* after = spawner->GetPlayerBallObject();
        ASSERT_NE(after, nullptr) << c.name;
        // The same object must still be in play, not merely one that looks the same.
        if (c.ball == nullptr)
        {
            EXPECT_EQ(after, before) << c.name;
            continue;
        }
        EXPECT_NE(after, before) << c.name;
        EXPECT_TRUE(before->IsDestroyed()) << c.name;
        EXPECT_EQ(after->Name(), c.ball) << c.name;
    }
    Platform::Templates::Unregister("Prefabs/Balls/TestSkin");
}

// The skin service's first use (from inside the spawn) equips and announces a ball, which
// spawns one more: whatever start the player has, one ball stands, the spawner's own, in the
// equipped skin.
TEST_F(RingSpawnerTest, OneBallStandsWhenTheFirstSpawnEquipsAndAnnouncesABall)
{
    struct Case
    {
        const char* name;
        const char* trial; // a free trial the app was left during; null: none
        const char* ball;  // the ball template's object name then in play
    };
    for (const Case& c : {Case{"a first start granting and equipping the default ball", nullptr, "Character"},
                          Case{"a start that equips the ball on trial again", "Ocean", "Ocean"}})
    {
        SCOPED_TRACE(c.name);
        // What is tested is the skin service's first use, so it must not have been set up before
        // this case.
        ASSERT_FALSE(ZorblitThemeUtils::IsInitialised());
        UseGameplay(SPEED_4);
        CachePackagedContent();
        HandPackagedCatalogue();
        if (c.trial != nullptr)
        {
            // A ball is equipped already, so the start-up rule takes the trial path.
            InventoryItemThemeManager::Instance()->EquipItem(
                InventoryItemManager::Instance()->GetInventoryItemWithClientID(ZorblitThemeUtils::DEFAULT_BALL_THEME));
            // Names the skin that was on trial. Together with the ball equipped above, this leads
            // the start-up to equip the trial skin.
            SaveDataManager::SetString(ZorblitThemeUtils::FREE_TRIAL_SKIN, c.trial);
        }
        // Counts the equip announcements made during the build. Exactly one shows that the nested
        // spawn really took place; with none, the test would prove nothing about it.
        int announced = 0;
        const auto subscription = UIEvents::ItemEquipped.Subscribe([&announced](const InventoryItemAccessor&) { ++announced; });
        RingSpawner* spawner = Build(0);
        // The callback refers to a local of this loop pass, so it is removed as soon as the build
        // is over.
        UIEvents::ItemEquipped.Unsubscribe(subscription);
        EXPECT_EQ(announced, 1) << "the fixture no longer reaches the nested spawn";
        // Runs a frame so that balls destroyed during the build are gone before the search counts
        // them.
        Platform::Engine::Get().Step(1.0f / 60.0f);

        const std::vector<PlayerBall*> balls = Platform::Engine::Get().FindComponentsOfType<PlayerBall>();
        ASSERT_EQ(balls.size(), 1u);
        // The surviving ball must be the one the spawner knows. Otherwise the player would see a
        // ball that the spawner does not control.
        EXPECT_EQ(balls.front(), spawner->GetPlayerBall());
        EXPECT_EQ(spawner->GetPlayerBallObject()->Name(), c.ball);

        // A level built again keeps it at one.
        Build(0);
        Platform::Engine::Get().Step(1.0f / 60.0f);
        EXPECT_EQ(Platform::Engine::Get().FindComponentsOfType<PlayerBall>().size(), 1u);
        // The next case starts the app afresh.
        TearDown();
        m_spawner = nullptr;
        // Sets the fixture up again by hand, which also gives the framework's own TearDown
        // something to take down after the last case.
        SetUp();
    }
}

TEST_F(RingSpawnerTest, TheBallTakesTheSmashableColourWhenTheSettingsSaySo)
{
    for (const char* file : {"palettes.json", "palette_order.json"})
    {
        for (const JsonValue& source : ReadContentDocuments(file))
        {
            Cache(source);
        }
    }
    ASSERT_NE(ZorblitPaletteManager::Instance(), nullptr);
    glm::vec4 smashable(0.0f);
    // Taken once before the cases; the coloured ball is compared with this value after the
    // palettes have been loaded again.
    ASSERT_TRUE(ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::SMASHABLE_SIDE, smashable));

    Platform::SceneObject* plain = Platform::Templates::Instantiate(BallTemplates::DEFAULT_BALL);
    // The colour as the template gives it, read from an instance that the spawner has not touched.
    const glm::vec4 templateColour =
        *plain->GetComponentInChildren<Platform::MeshRenderer>(true)->GetMaterial().GetColor(Platform::Material::COLOR);
    // If the two colours were equal, the cases below could not tell a coloured ball from a plain
    // one.
    ASSERT_NE(templateColour, smashable);
    Platform::SceneObject::Destroy(plain);

    struct Case
    {
        const char* gameplay;
        bool coloured;
    };
    for (const Case& c : {Case{R"({"ballSmashSpeed": 4.0, "ballSameColorAsSmashable": true})", true},
                          Case{R"({"ballSmashSpeed": 4.0, "ballSameColorAsSmashable": false})", false}})
    {
        // The reset means the theme manager, palettes and settings are set up again for each case,
        // before the ball is spawned.
        Platform::Engine::Get().Reset();
        m_spawner = nullptr;
        CreateThemeManager();
        for (const char* file : {"palettes.json", "palette_order.json"})
        {
            for (const JsonValue& source : ReadContentDocuments(file))
            {
                Cache(source);
            }
        }
        UseGameplay(c.gameplay);
        // Makes the palette manager first, so that the spawner finds a current palette to take the
        // colour from.
        ZorblitPaletteManager::Instance();
        Spawner()->SpawnPlayerBall();
        Platform::SceneObject* ball = Spawner()->GetPlayerBallObject();
        ASSERT_NE(ball, nullptr);
        const glm::vec4 colour =
            *ball->GetComponentInChildren<Platform::MeshRenderer>(true)->GetMaterial().GetColor(Platform::Material::COLOR);
        EXPECT_EQ(colour, c.coloured ? smashable : templateColour) << c.gameplay;
    }
}

TEST_F(RingSpawnerTest, TheGameSceneSpawnerCarriesThePackagedTemplates)
{
    RingSpawner* spawner = Spawner();
    ASSERT_EQ(spawner->GetRingGroups().size(), static_cast<size_t>(RingTemplates::GROUP_COUNT));
    for (int group = 0; group < RingTemplates::GROUP_COUNT; ++group)
    {
        // Each group lists one template path per hoop model, and every path must be registered, or
        // building a ring from it would fail.
        const auto& paths = spawner->GetRingGroups()[static_cast<size_t>(group)].m_prefabRings;
        ASSERT_EQ(paths.size(), static_cast<size_t>(RingTemplates::MODEL_COUNT));
        for (int model = 0; model < RingTemplates::MODEL_COUNT; ++model)
        {
            EXPECT_TRUE(Platform::Templates::Exists(paths[static_cast<size_t>(model)]));
        }
    }
    EXPECT_TRUE(Platform::Templates::Exists(spawner->GetFinishRingTemplate()));
    ASSERT_NE(spawner->GetPlayerSpawnPoint(), nullptr);
    EXPECT_EQ(spawner->GetPlayerStartPos(), spawner->GetPlayerSpawnPoint()->GetTransform().Position());
    EXPECT_GT(spawner->GetContinueYDistanceAboveTopRing(), 0.0f);
    EXPECT_EQ(RingSpawner::Instance(), spawner);

    // A spawner made on first use in a scene without one is the same.
    Platform::Engine::Get().Reset();
    // The reset removed the scene's spawner, so asking for the instance makes a new one, which
    // must come with the same templates and a spawn point of its own.
    RingSpawner* made = RingSpawner::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRingGroups().size(), static_cast<size_t>(RingTemplates::GROUP_COUNT));
    EXPECT_EQ(made->GetFinishRingTemplate(), RingTemplates::FINISH_RING);
    ASSERT_NE(made->GetPlayerSpawnPoint(), nullptr);
    EXPECT_EQ(made->GetPlayerSpawnPoint()->Parent(), made->Object());
}

TEST_F(RingSpawnerTest, TheChunkOverrideFlagPlaysNoPart)
{
    UseGameplay(SPEED_4);
    // The flag and the id list contradict each other in both levels, so the ring counts show which
    // of the two decides.
    CacheLevels({R"("seed": 4, "chunkOverride": true, "max_hoops": 6, "weight_easy": 1.0, "override_client_ids": [])",
                 R"("seed": 4, "chunkOverride": false, "max_hoops": 6, "override_client_ids": ["three"])"});
    Cache(Chunk("three", 0, R"([{"smashable_area_size": 3, "rotation_interval": 3.0, "clockwise": true},
                                {"smashable_area_size": 3, "rotation_interval": 3.0, "clockwise": true},
                                {"smashable_area_size": 3, "rotation_interval": 3.0, "clockwise": true}])"));
    Build(0); // the flag set, no ids: a random level of its ring count
    // The six rings of max_hoops, made from two draws of the three-hoop chunk.
    EXPECT_EQ(Spawner()->GetTotalRings(), 6);
    Build(1); // ids without the flag: exactly its chunks
    // Three rings from the listed chunk, although max_hoops asks for six. With a list, the target
    // is not used.
    EXPECT_EQ(Spawner()->GetTotalRings(), 3);
}

// ---- splat fade and flare ----

class RingEffectsTest : public KernelFixture
{
};

TEST_F(RingEffectsTest, ASplatFadesOutBetweenOneAndTwoSecondsThenGoes)
{
    Platform::SceneObject* splat = Platform::SceneObject::Create("Splat");
    auto* sprite = splat->AddComponent<Platform::MeshRenderer>();
    // The starting alpha of 0.4 is chosen apart from the fade's own values, so an untouched splat
    // can be told from one that is fading.
    sprite->GetMaterial().SetColor(glm::vec4(1.0f, 0.5f, 0.25f, 0.4f));
    splat->AddComponent<KillMe>(sprite);
    Platform::SceneObject* bare = Platform::SceneObject::Create("BareSplat");
    // Made without a renderer: there is nothing to fade, but the object must still go at the same
    // time.
    bare->AddComponent<KillMe>();

    // 59 frames are about 0.983 s.
    Frames(59, 1.0 / 60.0); // just under 1 s: untouched
    EXPECT_FLOAT_EQ(sprite->GetMaterial().GetColor(Platform::Material::COLOR)->a, 0.4f);
    Frames(31, 1.0 / 60.0); // about 1.5 s
    const glm::vec4 halfway = *sprite->GetMaterial().GetColor(Platform::Material::COLOR);
    // After 90 frames, 1.5 s, the alpha is near 0.5. Scaling the original 0.4 would give 0.2, so
    // the fade sets the alpha from the time alone and leaves red and green as they were.
    EXPECT_NEAR(halfway.a, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(halfway.r, 1.0f);
    EXPECT_FLOAT_EQ(halfway.g, 0.5f);
    EXPECT_FALSE(splat->IsDestroyed());
    EXPECT_FALSE(bare->IsDestroyed());
    // Kept because the objects themselves are gone after the next frames and may not be touched
    // then.
    const int splatId = splat->Id();
    const int bareId = bare->Id();
    // Brings the total to 122 frames, about 2.03 s.
    Frames(32, 1.0 / 60.0); // past 2 s
    EXPECT_EQ(Platform::Engine::Get().FindObjectById(splatId), nullptr);
    EXPECT_EQ(Platform::Engine::Get().FindObjectById(bareId), nullptr);
}

TEST_F(RingEffectsTest, TheFlareTurnsAboutItsOwnAxesInOrder)
{
    Platform::SceneObject* flare = Platform::SceneObject::Create("Flare");
    auto* holder = flare->AddComponent<RotateFlareHolder>();
    holder->Turn(0.5f);
    // Half a second gives 30, 15 and 6 degrees, so the rates are 60, 30 and 12 degrees per second.
    // In this product each further turn is about axes already turned by those before it, so the
    // order matters.
    const glm::quat expected = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, -1.0f, 0.0f)) *
                               glm::angleAxis(glm::radians(15.0f), glm::vec3(-1.0f, 0.0f, 0.0f)) *
                               glm::angleAxis(glm::radians(6.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    const glm::quat actual = flare->GetTransform().LocalRotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(actual, expected)), 1.0f, 1e-5f);

    // Each frame turns by the frame time.
    Platform::SceneObject* timed = Platform::SceneObject::Create("TimedFlare");
    timed->AddComponent<RotateFlareHolder>();
    // Two frames of a quarter second, with no direct call to Turn, so the rotation must come from
    // the component's own frame update.
    Frames(2, 0.25);
    const glm::vec3 forward = timed->GetTransform().LocalRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    // Checks just that the forward direction has clearly moved, as the exact turn was covered
    // above.
    EXPECT_GT(glm::length(forward - glm::vec3(0.0f, 0.0f, 1.0f)), 0.1f);
}

} // namespace
