#pragma once

#include "core/JsonValue.h"
#include "core/MonoSingleton.h"
#include "game/LevelServer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Level;
class LevelChunk;

namespace GrovikObjects
{
class LevelOrder;
class Player;
}

// The player's progress through the levels and the level content they are built from: the
// current 0-based level index (saved as "CURRENT_LEVEL"), the levels of category "spiral" in the
// order of the level order, the chunks in six pools by difficulty and pattern, the shield flags,
// the play time of an attempt and the level-end analytics event. It also runs the flows after a
// level end: play again and the one-last-chance continue.
class LevelManager : public Core::MonoSingleton<LevelManager>, public LevelServer::IDelegate
{
public:
    static constexpr const char* ZORBLIT_GAME_OVER_EVENT = "zorblit_game_over_stats";
    static constexpr const char* NULL_LEVEL_OBJECT_ID = "null_level_object_id";
    static constexpr const char* LEVEL_CATEGORY = "spiral";
    static constexpr const char* CURRENT_LEVEL = "CURRENT_LEVEL";
    static constexpr const char* CURRENT_RING_SHAPE_INDEX = "CURRENT_RING_SHAPE_INDEX";
    static constexpr int32_t DIFFICULTY_LEVEL_EASY = 0;
    static constexpr int32_t DIFFICULTY_LEVEL_MEDIUM = 1;
    static constexpr int32_t DIFFICULTY_LEVEL_HARD = 2;
    // A stretch of play longer than this (a clock jump) counts as no play.
    static constexpr int64_t MAX_PLAY_SPAN_MS = 24LL * 60 * 60 * 1000;

    using Chunks = std::vector<std::shared_ptr<LevelChunk>>;

    // Replaces the level list with an empty one and asks the backend (and the cache) for the
    // levels of "spiral". The answers of earlier fetches still arrive and are taken too.
    void FetchLevels();
    void GetLevelsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler) override;
    void GetLevelsFail(const JsonTable& error) override;

    // Takes one answer's content: the hits by id, the level order (may be null) and the chunks
    // in any order. The level list has one entry per hit, in the order's order (null where the
    // order names no hit or ends early); the pools are sorted by name.
    void TakeLevelContent(const std::map<std::string, std::shared_ptr<Level>>& hitsById, int hitCount,
                          const std::shared_ptr<GrovikObjects::LevelOrder>& order, Chunks chunks);

    int GetLevel() const { return m_level; }
    // The level document serving the current index, or null past the end of the list.
    std::shared_ptr<Level> GetLevelDataForCurrentLevel() const;
    // Its object id, or "null_level_object_id".
    std::string GetLevelObjectID() const;

    // One chunk of that difficulty (patterned with probability patternBias), or null.
    std::shared_ptr<LevelChunk> GetRandomEasyChunk(float patternBias) const;
    std::shared_ptr<LevelChunk> GetRandomMediumChunk(float patternBias) const;
    std::shared_ptr<LevelChunk> GetRandomHardChunk(float patternBias) const;
    // A uniformly chosen element, null for an empty list.
    static std::shared_ptr<LevelChunk> GetRandomChunk(const Chunks& chunks);
    // The loaded chunk with that id; throws std::out_of_range for an id that is not loaded.
    std::shared_ptr<LevelChunk> GetChunkFromID(const std::string& id) const;
    // The loaded chunk with that id, or null.
    std::shared_ptr<LevelChunk> FindChunk(const std::string& id) const;

    // The ball reached the finish ring: next level index and next ring-shape group, both saved.
    void SetLevelComplete();
    // The debug jump to a level index, saved.
    void SetLevelComplete(int index);

    // Rebuilds the current level, raises Restart(playerDied) then GameStarted, shows the start
    // screen; after a completed level also ends a free-trial skin and writes the save data.
    void PlayAgain(bool playerDied);
    void ContinueFromOneLastChance();

    bool DoesPlayerHaveShield() const { return m_playerCurrentlyHasShield; }
    void ShieldUsed() { m_shieldUsed = true; }
    void RemoveShield() { m_playerCurrentlyHasShield = false; }
    bool GetAndResetShieldUsed();

    // The level-end analytics event "zorblit_game_over_stats".
    void SendGameOverEvent(bool levelComplete);

    const std::vector<std::shared_ptr<Level>>& GetLevels() const { return m_levels; }
    int GetNumberOfLevels() const { return static_cast<int>(m_levels.size()); }
    bool AllLevelsComplete() const { return m_level >= GetNumberOfLevels() - 1; }
    void Save();

    // The pools and the id table, for the debug tools and tests.
    const Chunks& GetEasyRandomChunks() const { return m_easyRandomLevelChunks; }
    const Chunks& GetEasyPatternedChunks() const { return m_easyPatternedLevelChunks; }
    const Chunks& GetMediumRandomChunks() const { return m_mediumRandomLevelChunks; }
    const Chunks& GetMediumPatternedChunks() const { return m_mediumPatternedLevelChunks; }
    const Chunks& GetHardRandomChunks() const { return m_hardRandomLevelChunks; }
    const Chunks& GetHardPatternedChunks() const { return m_hardPatternedLevelChunks; }
    const std::map<std::string, std::shared_ptr<LevelChunk>>& GetChunkDict() const { return m_chunkDict; }
    LevelServer* GetLevelServer() const { return m_levelServer.get(); }
    // Play time of the current attempt so far, background time left out, in milliseconds.
    int64_t GetPlayedMilliseconds() const;

    void HandleStartPressed();
    void HandleShieldActivated();
    void HandleGameOver();
    void HandleLevelComplete();
    void HandleNewPlayer(std::shared_ptr<GrovikObjects::Player> player);

protected:
    void Init() override;
    void OnStart() override;
    void OnAppPause(bool paused) override;

private:
    std::shared_ptr<LevelChunk> PickChunk(float patternBias, const Chunks& patterned, const Chunks& random) const;
    // Adds the play since the last mark (a negative or absurd span adds nothing) and marks now.
    void AccumulatePlayTime();

    std::unique_ptr<LevelServer> m_levelServer;
    // Request objects of earlier fetches: kept, so that their answers still arrive.
    std::vector<std::unique_ptr<LevelServer>> m_earlierLevelServers;
    std::vector<std::shared_ptr<Level>> m_levels;
    int m_level = 0;
    Chunks m_easyRandomLevelChunks;
    Chunks m_easyPatternedLevelChunks;
    Chunks m_mediumRandomLevelChunks;
    Chunks m_mediumPatternedLevelChunks;
    Chunks m_hardRandomLevelChunks;
    Chunks m_hardPatternedLevelChunks;
    std::map<std::string, std::shared_ptr<LevelChunk>> m_chunkDict;
    int64_t m_startLevelPlayingTime = 0;
    int64_t m_pausedPlayingDuration = 0;
    bool m_playerCurrentlyHasShield = false;
    bool m_shieldUsed = false;
};
