/*
 * Turns smashes into points and persists the totals. AddToScore works out the points, updates the
 * run and level totals and then announces the amount, so listeners that read the score back see
 * the new value. A restart settles the best score before it clears the running one. Changes to
 * either score go through SetScore and SetBestScore, which pass the new value to the save store at
 * once.
 */
#include "game/ScoreManager.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/settings/ZorblitGameSettings.h"
#include "meta/ObjectiveEvents.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"

#include <climits>
#include <cmath>

namespace
{

using Core::Utils::SaveDataManager;
using Quests::ObjectiveEvents;

void ReportQuest(const char* objective, int value)
{
    Quests::QuestSystem::Instance()->SendQuestObjectiveEvent(objective, Quests::TargetValueMetadata(value));
}


// Converting a double outside the range of int is undefined behaviour, so the value is limited
// first: 3e9 becomes INT_MAX. The first test is negated so that NaN, which fails every ordered
// comparison, enters that branch too and becomes 0.
int ClampToInt(double value)
{
    if (!(value > static_cast<double>(INT_MIN)))
    {
        return std::isnan(value) ? 0 : INT_MIN;
    }
    if (value >= static_cast<double>(INT_MAX))
    {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace

void ScoreManager::Init()
{
    GameEvents::Restart.Subscribe(this, &ScoreManager::OnRestart);
    GameEvents::LevelComplete.Subscribe(this, &ScoreManager::OnLevelComplete);
}

void ScoreManager::OnCreate()
{
    MonoSingleton<ScoreManager>::OnCreate();
    // The base hook can leave this object destroyed; it must then not touch the saved scores.
    if (IsDestroyed() || m_loaded)
    {
        return;
    }
    m_loaded = true;
    m_bestScore = SaveDataManager::GetInt(Core::Utils::BucketProgress::HIGH_SCORE, 0);
    SetScore(SaveDataManager::GetInt(Core::Utils::BucketProgress::SCORE, 0));
}

void ScoreManager::OnDestroy()
{
    GameEvents::Restart.UnsubscribeAll(this);
    GameEvents::LevelComplete.UnsubscribeAll(this);
    MonoSingleton<ScoreManager>::OnDestroy();
}

float ScoreManager::GetLevelMult() const
{
    LevelManager* levels = LevelManager::Instance();
    // Level indexes start at 0, hence the + 1: index 2 with a levelMultiplier of 1.5 gives 4.5.
    // Without a level manager the index counts as 0.
    float level = static_cast<float>((levels != nullptr ? levels->GetLevel() : 0) + 1);
    std::shared_ptr<ZorblitGameSettings> settings = ZorblitGameSettingsManager::GetCurrentGameSettings();
    if (settings == nullptr || !settings->gameplaySettings || !settings->gameplaySettings->scoreSettings)
    {
        return level;
    }
    return level * settings->gameplaySettings->scoreSettings->levelMultiplier;
}

int ScoreManager::PointsFor(int rings, float multiplier)
{
    if (rings <= 0)
    {
        return 0;
    }
    if (rings == 1)
    {
        return ClampToInt(std::ceil(static_cast<double>(multiplier)));
    }
    // Summed in single precision, as the scores always were.
    float sum = 0.0f;
    // Three rings at 1.5 add up to 4.5 + 3 + 1.5 = 9. Rounding up happens once, on the sum, not
    // for each ring.
    for (int k = rings; k >= 1; --k)
    {
        sum += multiplier * static_cast<float>(k);
    }
    return ClampToInt(std::ceil(static_cast<double>(sum)));
}

void ScoreManager::AddToScore(int combo)
{
    if (combo <= 0)
    {
        return;
    }
    ReportQuest(ObjectiveEvents::BREAK_X_HOOPS, combo);
    ReportQuest(ObjectiveEvents::BREAK_X_HOOPS_AT_ONCE, combo);
    ++m_tapsThisRun;
    if (combo >= 2)
    {
        // One smash of two or more rings forfeits the no-combo mission until the next restart.
        m_awardNoComboMission = false;
        ++m_numberOfCombos;
    }
    int amount = PointsFor(combo, GetLevelMult());
    // Added in double, so a total near INT_MAX stops there instead of overflowing.
    SetScore(ClampToInt(static_cast<double>(m_score) + amount));
    m_scoreThisLevel = ClampToInt(static_cast<double>(m_scoreThisLevel) + amount);
    GameEvents::SendAddToScoreEvent(amount);
}

int ScoreManager::GetAndResetNumberOfCombos()
{
    int combos = m_numberOfCombos;
    m_numberOfCombos = 0;
    return combos;
}

int ScoreManager::GetAndResetScoreThisLevel()
{
    int points = m_scoreThisLevel;
    m_scoreThisLevel = 0;
    return points;
}

bool ScoreManager::WasThatGameAHighScore()
{
    bool was = m_wasLastScoreHighScore;
    m_wasLastScoreHighScore = false;
    return was;
}

void ScoreManager::OnRestart(bool playerDied)
{
    if (m_score > m_bestScore)
    {
        SetBestScore(m_score);
    }
    m_awardNoComboMission = true;
    m_tapsThisRun = 0;
    ReportQuest(ObjectiveEvents::SCORE_X, m_score);
    // The best score has already been raised above, so a new record shows here as equality: best
    // 50 and score 70 arrive as 70 >= 70. Matching the old best counts as well; a score of 0 does
    // not.
    m_wasLastScoreHighScore = m_score > 0 && m_score >= m_bestScore && m_bestScore > 0;
    if (playerDied)
    {
        SetScore(0);
    }
    // Sent last, so listeners read the settled best and running scores.
    GameEvents::SendGameOverScoreUpdated();
}

void ScoreManager::OnLevelComplete()
{
    if (m_awardNoComboMission)
    {
        ReportQuest(ObjectiveEvents::FINISH_WITH_NO_COMBOS, 0);
    }
    ReportQuest(ObjectiveEvents::COMPLETE_WITH_X_TAPS, m_tapsThisRun);
}

void ScoreManager::SetScore(int score)
{
    m_score = score;
    SaveDataManager::SetInt(Core::Utils::BucketProgress::SCORE, m_score);
}

void ScoreManager::SetBestScore(int bestScore)
{
    m_bestScore = bestScore;
    SaveDataManager::SetInt(Core::Utils::BucketProgress::HIGH_SCORE, m_bestScore);
}
