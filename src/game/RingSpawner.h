#pragma once

#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"
#include "platform/Component.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BallThemeAccessor;
class InventoryItemAccessor;
class Level;
class LevelChunk;
class PlayerBall;
class Ring;
class RingFinish;

namespace Platform
{
class SceneObject;
}

// Builds a level as a column of rings under this object, one spacing apart downwards, and keeps
// the rings still in play (top first, the finish ring last). The rings take their shapes from
// the current ring-shape group; their start angles make a spiral, so that a ball falling at
// smash speed meets every ring of a chunk at the angle the chunk's first ring had. The shared
// random generator is seeded per level, so a level index always builds the same rings (the
// endless level past the level list excepted, which is seeded from the clock).
class RingSpawner : public Core::MonoSingleton<RingSpawner>
{
public:
    // Vertical distance from one ring to the next, downwards.
    static constexpr float RING_SPACING = -0.3f;
    // The ring-shape group index in the save data.
    static constexpr const char* CURRENT_RING_SHAPE_INDEX = "CURRENT_RING_SHAPE_INDEX";
    // Ring targets from server data above this are cut to it.
    static constexpr int32_t MAX_RING_TARGET = 10000;
    // Height above the top ring at which a revived ball is put back, in the game scene.
    static constexpr float DEFAULT_CONTINUE_Y_DISTANCE = 1.0f;

    // One ring-shape group: template paths ordered by hoop size (template k - 1 serves hoops of
    // size k; template 0 is also the fully breakable first ring).
    struct RingGroup
    {
        std::vector<std::string> m_prefabRings;
    };

    // The spawner as the game scene has it: the packaged ring-shape groups and finish ring
    // (RingTemplates, registered here when missing), a spawn point child over the ring band and
    // the default continue height. Created under parent when given. A spawner that Instance()
    // creates in a scene without one gets the same values.
    static RingSpawner* CreateForGameScene(Platform::SceneObject* parent = nullptr);

    // Designer values (set before the level is built).
    void SetRingGroups(std::vector<RingGroup> groups) { m_ringGroups = std::move(groups); }
    const std::vector<RingGroup>& GetRingGroups() const { return m_ringGroups; }
    void SetFinishRing(std::string path) { m_finishRing = std::move(path); }
    const std::string& GetFinishRingTemplate() const { return m_finishRing; }
    // Also takes the spawn point's world position as the start position of every ball.
    void SetPlayerSpawnPoint(Platform::SceneObject* spawnPoint);
    Platform::SceneObject* GetPlayerSpawnPoint() const;
    void SetContinueYDistanceAboveTopRing(float distance) { m_continueYDistanceAboveTopRing = distance; }
    float GetContinueYDistanceAboveTopRing() const { return m_continueYDistanceAboveTopRing; }
    const glm::vec3& GetPlayerStartPos() const { return m_playerStartPos; }

    // Builds the level of that index (the level manager's current level). Callers clear the
    // previous level with DestroyRings first. A failure while building is logged and ends the
    // building there: the rings already placed stay and the finish ring is always added.
    void CreateLevel(int levelNum);
    // Destroys every ring in play and the finish ring; the count of built rings becomes 0.
    void DestroyRings();
    // Revive: a fresh ball, put the continue height above the top ring in play (x and z kept).
    void ContinueFromOneLastChance();

    // The first ring in play, or null when none is.
    Ring* GetTopRing() const;
    // Rings in play, the finish ring included.
    int GetRingCount() const;
    // 1 - (rings in play - 1) / rings built, within [0, 1]; 1 when no ring was built.
    float GetPercentComplete() const;
    // Rings built for the current level, the finish ring not counted.
    int GetTotalRings() const { return m_totalRings; }
    // The rings in play, top first (the finish ring last once the level is built).
    std::vector<Ring*> GetRingsInPlay() const;
    RingFinish* GetFinish() const;

    // Replaces the ball by a fresh one of the given skin (null: the equipped skin). No skin, or
    // a skin whose template is missing, leaves no ball.
    void SpawnPlayerBall(const BallThemeAccessor* descriptor = nullptr);
    // The ball in the scene, or null.
    PlayerBall* GetPlayerBall() const;
    // The root object of the ball in the scene, or null.
    Platform::SceneObject* GetPlayerBallObject() const;

    // The spiral's start-angle offset in degrees of the ring at spiral index i that turns once
    // in r seconds for a ball falling at `ballSmashSpeed` units per second:
    // ((i x 0.3) / speed) / r x 360, in single precision. 0 when speed is 0 or less or not
    // finite, when r is 0 or not finite, or when the result is not finite.
    static float SpiralOffset(int index, float rotateTime, float ballSmashSpeed);
    // The level's seed: seed + levelNum x 100 in 64 bits, wrapped to 32-bit two's complement.
    static int32_t LevelSeed(int32_t seed, int levelNum);
    // The endless level's seed: epoch seconds mod 2^32 as a 32-bit two's complement value.
    static int32_t ClockSeed(int64_t epochSeconds);

protected:
    void Init() override;
    void OnCreate() override;
    void OnDestroy() override;

private:
    // What one build reads, taken from the settings and the saved group index at the start.
    struct BuildContext;

    // The game scene's designer values, for a spawner that has none yet.
    void ApplyGameSceneValues();
    void HandleRingSmashed(Ring* ring, bool awardPoints);
    void HandleItemEquipped(const InventoryItemAccessor& item);

    const RingGroup& CurrentGroup();
    bool WantsFullSmashRing() const;
    Ring* PlaceRing(const std::string& templatePath, int slot);
    void PlaceFullSmashRing(BuildContext& context);
    void PlaceHoops(BuildContext& context, const LevelChunk& chunk, float base, int target);
    void BuildOverrideLevel(BuildContext& context, const Level& level, int levelNum);
    void BuildRandomLevel(BuildContext& context, const Level* level, int levelNum);
    void PlaceFinishRing();
    void PruneRings() const;
    void ColourBall(Platform::SceneObject& ball) const;

    std::vector<RingGroup> m_ringGroups;
    std::string m_finishRing;
    int m_playerSpawnPointId = -1;
    float m_continueYDistanceAboveTopRing = DEFAULT_CONTINUE_Y_DISTANCE;

    mutable std::vector<Platform::Ref<Ring>> m_ringsInPlay;
    Platform::Ref<RingFinish> m_finish;
    // The ball's root object (looked up by id, so a ball destroyed elsewhere reads as none).
    int m_playerBallId = -1;
    glm::vec3 m_playerStartPos{0.0f};
    int m_totalRings = 0;

    Core::Events::SubscriptionId m_ringSmashedSubscription = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_itemEquippedSubscription = Core::Events::NO_SUBSCRIPTION;
};
