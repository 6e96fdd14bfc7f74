/*
 * Tracks the player's level number, holds the fetched levels and chunks, and drives the start, end
 * and restart of an attempt. A fetch fills m_levels in play order and sorts the chunks into pools
 * by difficulty and pattern, from which the random pickers draw. Gameplay events move the play
 * clock and the shield flag, and SendGameOverEvent gathers an attempt's figures into one analytics
 * event, resetting some as it reads them. The level number is written to the save data when it
 * changes, and PlayAgain rebuilds the ring column from it.
 */
#include "game/LevelManager.h"

#include "ads/Dispatcher.h"
#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/RingSpawner.h"
#include "game/ScoreManager.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"
#include "meta/ZorblitThemeUtils.h"
#include "ui/FTUE.h"
#include "ui/PopupPausedAfterSoftReset.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Log.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using Core::Utils::SaveDataManager;

void LevelManager::Init()
{
    m_level = SaveDataManager::GetInt(CURRENT_LEVEL, m_level);
    // The play clock runs from here until the first StartPressed marks an attempt.
    m_startLevelPlayingTime = Core::Utils::Date::GetEpochTimeMills();
    Grovik::Utils::GrovikEvents::NewPlayer.Subscribe(this, &LevelManager::HandleNewPlayer);
    GameEvents::LevelComplete.Subscribe(this, &LevelManager::HandleLevelComplete);
    GameEvents::StartPressed.Subscribe(this, &LevelManager::HandleStartPressed);
    GameEvents::ShieldActivated.Subscribe(this, &LevelManager::HandleShieldActivated);
    GameEvents::GameOver.Subscribe(this, &LevelManager::HandleGameOver);
    FetchLevels();
}

void LevelManager::OnStart()
{
    MonoSingleton<LevelManager>::OnStart();
    if (RingSpawner* spawner = RingSpawner::Instance())
    {
        // Does not wait for the fetch: if no levels have arrived yet, GetLevelDataForCurrentLevel
        // answers null for this build.
        spawner->CreateLevel(m_level);
    }
}

void LevelManager::FetchLevels()
{
    // Emptied at once, so until the new answer arrives no level has data. The chunk pools keep
    // their earlier content until TakeLevelContent replaces them.
    m_levels.clear();
    if (m_levelServer != nullptr)
    {
        // The replaced server is set aside instead of destroyed, so it stays alive if its request
        // is still under way.
        m_earlierLevelServers.push_back(std::move(m_levelServer));
    }
    m_levelServer = std::make_unique<LevelServer>(this);
    m_levelServer->GetLevels(LEVEL_CATEGORY);
}

void LevelManager::GetLevelsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler)
{
    if (objHandler == nullptr)
    {
        return;
    }
    // The reply's own count, not the size of the map below: an id whose object cannot be read as a
    // Level is missing from the map but may still be counted.
    const int hitCount = objHandler->GetNumHits();
    std::map<std::string, std::shared_ptr<Level>> hits;
    for (const std::string& id : objHandler->GetOrder())
    {
        if (std::shared_ptr<Level> level = objHandler->GetHit<Level>(id))
        {
            hits.emplace(id, level);
        }
    }
    TakeLevelContent(hits, hitCount, objHandler->GetHelperObject<GrovikObjects::LevelOrder>(),
                     objHandler->GetHelperObjects<LevelChunk>());
}

// Leaves things as FetchLevels set them: no levels, and whatever chunks an earlier answer brought.
// No new attempt is made here.
void LevelManager::GetLevelsFail(const JsonTable& error)
{
    (void)error;
}

// Replaces levels and chunks together. The index in m_levels is the level number, so the order
// document alone decides which level comes when.
void LevelManager::TakeLevelContent(const std::map<std::string, std::shared_ptr<Level>>& hitsById, int hitCount,
                                    const std::shared_ptr<GrovikObjects::LevelOrder>& order, Chunks chunks)
{
    m_levels.clear();
    const std::vector<Grovik::ServerString>* ids =
        (order != nullptr && order->orderedLevelIDs.has_value()) ? &*order->orderedLevelIDs : nullptr;
    // An answer without hits is passed over silently; the warning is for levels that arrived but
    // cannot be placed.
    if (ids == nullptr && hitCount > 0)
    {
        Platform::Log::Warning("LevelManager: the answer has no level order; every level is the endless level");
    }
    if (ids != nullptr)
    {
        // One entry per hit; an order shorter than the hits leaves the rest out.
        const size_t count = std::min(static_cast<size_t>(std::max(hitCount, 0)), ids->size());
        for (size_t i = 0; i < count; ++i)
        {
            // A missing id, or one without a hit, still takes up a slot so that later levels keep
            // their number. With three hits counted, the order A, X, C and only A and C readable,
            // the list becomes A, null, C, and C stays level 2.
            std::shared_ptr<Level> level;
            if ((*ids)[i].has_value())
            {
                auto found = hitsById.find(*(*ids)[i]);
                if (found != hitsById.end())
                {
                    level = found->second;
                }
            }
            m_levels.push_back(level);
        }
    }

    // Nulls go first because the comparison and the loop below dereference each entry. The sort
    // then makes a drawn index mean the same chunk whatever order the reply listed them in.
    chunks.erase(std::remove(chunks.begin(), chunks.end(), nullptr), chunks.end());
    // Byte-wise comparison of the names (the same on every device), ties by object id.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const std::shared_ptr<LevelChunk>& a, const std::shared_ptr<LevelChunk>& b)
                     {
                         // A chunk without a name compares as an empty string and so lands ahead
                         // of the named ones.
                         const std::string& nameA = a->name ? *a->name : std::string();
                         const std::string& nameB = b->name ? *b->name : std::string();
                         if (nameA != nameB)
                         {
                             return nameA < nameB;
                         }
                         return a->objectID.value_or("") < b->objectID.value_or("");
                     });

    m_chunkDict.clear();
    m_easyRandomLevelChunks.clear();
    m_easyPatternedLevelChunks.clear();
    m_mediumRandomLevelChunks.clear();
    m_mediumPatternedLevelChunks.clear();
    m_hardRandomLevelChunks.clear();
    m_hardPatternedLevelChunks.clear();
    for (const std::shared_ptr<LevelChunk>& chunk : chunks)
    {
        // When two chunks share an id, or both lack one, the later in sorted order wins the
        // lookup, yet both stay in their pools and can be drawn.
        m_chunkDict[chunk->objectID.value_or("")] = chunk;
        const bool patterned = LevelChunkExtension::IsPatterned(*chunk);
        switch (chunk->difficulty)
        {
        case DIFFICULTY_LEVEL_EASY:
            (patterned ? m_easyPatternedLevelChunks : m_easyRandomLevelChunks).push_back(chunk);
            break;
        case DIFFICULTY_LEVEL_MEDIUM:
            (patterned ? m_mediumPatternedLevelChunks : m_mediumRandomLevelChunks).push_back(chunk);
            break;
        case DIFFICULTY_LEVEL_HARD:
            (patterned ? m_hardPatternedLevelChunks : m_hardRandomLevelChunks).push_back(chunk);
            break;
        default:
            // A chunk of another difficulty joins no pool: it is never drawn at random but can
            // still be found by its id.
            break;
        }
    }
}

std::shared_ptr<Level> LevelManager::GetLevelDataForCurrentLevel() const
{
    // With 50 levels loaded, numbers 0 to 49 have data and 50 gives null. Null can also come from
    // an empty slot within the range, so callers must handle it for any number.
    if (m_level >= 0 && m_level < GetNumberOfLevels())
    {
        return m_levels[static_cast<size_t>(m_level)];
    }
    return nullptr;
}

std::string LevelManager::GetLevelObjectID() const
{
    std::shared_ptr<Level> level = GetLevelDataForCurrentLevel();
    if (level == nullptr || !level->objectID.has_value())
    {
        return NULL_LEVEL_OBJECT_ID;
    }
    return *level->objectID;
}

// The bias is the share of draws that go to the patterned pool: at 0.3, a draw of 0.2 takes a
// patterned chunk and 0.7 a random one. An empty patterned pool falls back to the random pool but
// not the other way round, so the result can be null.
std::shared_ptr<LevelChunk> LevelManager::PickChunk(float patternBias, const Chunks& patterned,
                                                    const Chunks& random) const
{
    const float draw = Platform::Random::Shared().Range(0.0f, 1.0f);
    if (draw <= patternBias)
    {
        return GetRandomChunk(patterned.empty() ? random : patterned);
    }
    return GetRandomChunk(random);
}

std::shared_ptr<LevelChunk> LevelManager::GetRandomEasyChunk(float patternBias) const
{
    return PickChunk(patternBias, m_easyPatternedLevelChunks, m_easyRandomLevelChunks);
}

std::shared_ptr<LevelChunk> LevelManager::GetRandomMediumChunk(float patternBias) const
{
    return PickChunk(patternBias, m_mediumPatternedLevelChunks, m_mediumRandomLevelChunks);
}

std::shared_ptr<LevelChunk> LevelManager::GetRandomHardChunk(float patternBias) const
{
    return PickChunk(patternBias, m_hardPatternedLevelChunks, m_hardRandomLevelChunks);
}

std::shared_ptr<LevelChunk> LevelManager::GetRandomChunk(const Chunks& chunks)
{
    if (chunks.empty())
    {
        return nullptr;
    }
    // The upper bound is the pool's size and must be exclusive for the index to stay valid; an
    // empty pool has no valid index and was answered above.
    const int32_t index = Platform::Random::Shared().Range(0, static_cast<int32_t>(chunks.size()));
    return chunks[static_cast<size_t>(index)];
}

std::shared_ptr<LevelChunk> LevelManager::FindChunk(const std::string& id) const
{
    auto found = m_chunkDict.find(id);
    return found != m_chunkDict.end() ? found->second : nullptr;
}

// For ids that must exist: an unknown one throws, where FindChunk answers null.
std::shared_ptr<LevelChunk> LevelManager::GetChunkFromID(const std::string& id) const
{
    std::shared_ptr<LevelChunk> chunk = FindChunk(id);
    if (chunk == nullptr)
    {
        throw std::out_of_range("LevelManager: no chunk \"" + id + "\" is loaded");
    }
    return chunk;
}

// Moves on by one level and also advances the stored ring shape index, which the overload taking
// an index leaves alone.
void LevelManager::SetLevelComplete()
{
    ++m_level;
    SaveDataManager::SetInt(CURRENT_LEVEL, m_level);
    SaveDataManager::SetInt(CURRENT_RING_SHAPE_INDEX, SaveDataManager::GetInt(CURRENT_RING_SHAPE_INDEX, 0) + 1);
}

void LevelManager::SetLevelComplete(int index)
{
    m_level = index;
    SaveDataManager::SetInt(CURRENT_LEVEL, m_level);
}

void LevelManager::Save()
{
    SaveDataManager::SetInt(CURRENT_LEVEL, m_level);
}

// The new column is built before the events go out. Their handlers run synchronously, so whatever
// reacts to the restart already finds the new rings, and Restart is heard before GameStarted.
void LevelManager::PlayAgain(bool playerDied)
{
    if (RingSpawner* spawner = RingSpawner::Instance())
    {
        spawner->DestroyRings();
        spawner->CreateLevel(m_level);
    }
    GameEvents::SendRestartEvent(playerDied);
    GameEvents::SendGameStartedEvent();
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::START_SCREEN);
    // Only after a run that did not end in death. The trial skin comes off before the store is
    // saved, so the save follows that change.
    if (!playerDied)
    {
        if (ZorblitThemeUtils* themes = ZorblitThemeUtils::Instance())
        {
            themes->TryUnequipFreeTrialSkin();
        }
        if (SaveDataManager* store = SaveDataManager::Instance())
        {
            store->Save(false);
        }
    }
}

// Only swaps the screen: the rings, the level and the play clock are left as they are, so the same
// attempt goes on.
void LevelManager::ContinueFromOneLastChance()
{
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_SCREEN);
}

bool LevelManager::GetAndResetShieldUsed()
{
    const bool used = m_shieldUsed;
    m_shieldUsed = false;
    return used;
}

void LevelManager::AccumulatePlayTime()
{
    const int64_t now = Core::Utils::Date::GetEpochTimeMills();
    const int64_t span = now - m_startLevelPlayingTime;
    // The times come from the wall clock, which can be set back or jump ahead. A span that is
    // negative or longer than the limit is dropped whole, not shortened.
    if (span > 0 && span <= MAX_PLAY_SPAN_MS)
    {
        m_pausedPlayingDuration += span;
    }
    // Moves the mark even when the span was dropped, so no stretch is counted twice. Started at
    // 10000 and paused at 25000 ms, the attempt gains 15000; resuming at 85000 sets a new mark,
    // and the minute away is not counted.
    m_startLevelPlayingTime = now;
}

// Adds the running span under the same limits as AccumulatePlayTime but changes nothing, so it can
// be called at any time.
int64_t LevelManager::GetPlayedMilliseconds() const
{
    const int64_t span = Core::Utils::Date::GetEpochTimeMills() - m_startLevelPlayingTime;
    return m_pausedPlayingDuration + ((span > 0 && span <= MAX_PLAY_SPAN_MS) ? span : 0);
}

// Meant for one call per attempt: reading the combos, the shield and the level score also resets
// them, so a second call would report them empty. The level number and id are those of m_level at
// the call, so advancing the level first would report the next one.
void LevelManager::SendGameOverEvent(bool levelComplete)
{
    AccumulatePlayTime();

    float progress = 0.0f;
    if (RingSpawner* spawner = RingSpawner::Instance())
    {
        progress = spawner->GetPercentComplete();
    }
    // Rounded down, so 0.999 reports 99 and only a finished column reports 100.
    const int percentage = static_cast<int>(std::floor(std::clamp(progress, 0.0f, 1.0f) * 100.0f));
    ScoreManager* scores = ScoreManager::Instance();
    const int combos = scores != nullptr ? scores->GetAndResetNumberOfCombos() : 0;
    const int levelNumber = m_level;
    const std::string levelId = GetLevelObjectID();
    const bool shield = GetAndResetShieldUsed();
    const int levelScore = scores != nullptr ? scores->GetAndResetScoreThisLevel() : 0;
    // Whole seconds with the rest cut off: 61999 ms gives 61.
    const int64_t seconds = m_pausedPlayingDuration / 1000;
    const int32_t time = static_cast<int32_t>(std::min<int64_t>(seconds, INT32_MAX));
    const int totalScore = scores != nullptr ? scores->score() : 0;

    using Core::Analytics::Dispatcher;
    Dispatcher::SendEvent(ZORBLIT_GAME_OVER_EVENT, {
                                                       {"score", JsonValue(levelScore)},
                                                       {"total_score", JsonValue(totalScore)},
                                                       {"percentage_complete", JsonValue(percentage)},
                                                       {"combos_done", JsonValue(combos)},
                                                       {"status", JsonValue(levelComplete ? "complete" : "failed")},
                                                       {"level_number", JsonValue(levelNumber)},
                                                       {"level_id", JsonValue(levelId)},
                                                       {"time", JsonValue(time)},
                                                       {"shield_used", JsonValue(shield ? 1 : 0)},
                                                   });
}

void LevelManager::HandleStartPressed()
{
    // Drops the time gathered before the press, such as waiting on the start screen, so only the
    // attempt itself is counted.
    m_pausedPlayingDuration = 0;
    m_startLevelPlayingTime = Core::Utils::Date::GetEpochTimeMills();
}

void LevelManager::HandleShieldActivated()
{
    m_playerCurrentlyHasShield = true;
}

void LevelManager::HandleGameOver()
{
    m_playerCurrentlyHasShield = false;
}

void LevelManager::HandleLevelComplete()
{
    // Raised before the shield flag is cleared, and only while the first-play hint is not yet
    // done.
    if (!FTUE::GetDone())
    {
        GameEvents::SendFTUECompleteEvent();
    }
    m_playerCurrentlyHasShield = false;
}

void LevelManager::HandleNewPlayer(std::shared_ptr<GrovikObjects::Player> player)
{
    (void)player;
    // Fetches the content only; the ring column already standing is not rebuilt here.
    FetchLevels();
}

void LevelManager::OnAppPause(bool paused)
{
    MonoSingleton<LevelManager>::OnAppPause(paused);
    if (paused)
    {
        // Banks the time up to the pause, since the mark is set afresh on resume and the span
        // would otherwise be lost.
        AccumulatePlayTime();
        return;
    }
    m_startLevelPlayingTime = Core::Utils::Date::GetEpochTimeMills();
    ScreenManager* screens = ScreenManager::Instance();
    Screen* current = screens != nullptr ? screens->GetCurrentScreen() : nullptr;
    // The pause popup is only for play itself: not over another screen, and not while the
    // first-play hint is still pending.
    if (current != nullptr && current->GetScreenID() == ScreenID::GAMEPLAY_SCREEN && FTUE::GetDone())
    {
        PopupPausedAfterSoftReset::TryToShow();
    }
}
