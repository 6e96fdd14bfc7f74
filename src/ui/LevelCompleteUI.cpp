/*
 * Fills the two texts when the screen is enabled and does the bookkeeping when it starts. Both
 * saved counters are read, raised by one and written back before anyone is told the new value. The
 * button leads through OnNextLevelPressed, which a flag limits to one run and which ends with the
 * ad request. Managers reached through Instance() are checked for null, so the screen also opens
 * without them.
 */
#include "ui/LevelCompleteUI.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/LevelManager.h"
#include "game/ScoreDisplayer.h"
#include "game/ScoreManager.h"
#include "game/ZorblitGameSettingsManager.h"
#include "meta/ObjectiveEvents.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "services/TextManager.h"
#include "ui/MenuObserver.h"

#include "ads/AdsManager.h"

#include "platform/SceneObject.h"
#include "platform/ui/Text.h"

namespace
{

using Core::Utils::BucketProgress;
using Core::Utils::SaveDataManager;

constexpr const char* LEVEL_TEXT = "GameScreen.Level";

void ReportQuest(const char* objective, int value)
{
    if (Quests::QuestSystem* quests = Quests::QuestSystem::Instance())
    {
        quests->SendQuestObjectiveEvent(objective, Quests::TargetValueMetadata(value));
    }
}

} // namespace

void LevelCompleteUI::SetTexts(Platform::Text* level, Platform::Text* score)
{
    m_levelText = level;
    m_scoreText = score;
}

void LevelCompleteUI::OnEnable()
{
    Screen::OnEnable();
    // The level index has already moved on to the next level: it is the completed level's number.
    const LevelManager* levels = LevelManager::Instance();
    if (Platform::Text* level = m_levelText.Get())
    {
        // The HUD shows index 4 as level 5; on completion the index is 5, so it is printed here
        // without adding one.
        level->SetText(ScoreDisplayer::FillNumber(Core::Localisation::TextManager::Get(LEVEL_TEXT),
                                                  levels != nullptr ? levels->GetLevel() : 0));
    }
    if (Platform::Text* score = m_scoreText.Get())
    {
        const ScoreManager* scores = ScoreManager::Instance();
        score->SetText(std::to_string(scores != nullptr ? scores->score() : 0));
    }
}

void LevelCompleteUI::OnStart()
{
    Screen::OnStart();
    Quests::ObjectiveEvents::GameOverCountPerLevel = 0;
    const int run = SaveDataManager::GetInt(BucketProgress::LEVELS_COMPLETED_WITHOUT_DYING) + 1;
    SaveDataManager::SetInt(BucketProgress::LEVELS_COMPLETED_WITHOUT_DYING, run);
    // The quest gets the whole length of the run: a stored 2 is saved as 3 and reported as 3.
    ReportQuest(Quests::ObjectiveEvents::COMPLETE_X_LEVELS_ONE_RUN, run);
    // This objective gets 1 per completion, not a total.
    ReportQuest(Quests::ObjectiveEvents::COMPLETE_X_LEVELS, 1);
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->SendGameOverEvent(true);
    }
    SetChallengeComplete();
}

// Each call counts one more completion, so calling it twice for the same level would count that
// level twice.
void LevelCompleteUI::SetChallengeComplete()
{
    const int total = SaveDataManager::GetInt(BucketProgress::CHALLENGES_COMPLETED) + 1;
    SaveDataManager::SetInt(BucketProgress::CHALLENGES_COMPLETED, total);
    if (MenuObserver* observer = MenuObserver::Instance())
    {
        observer->FireTrigger(MenuObserver::Triggers::COMPLETED_CHALLENGE, static_cast<float>(total));
    }
}

void LevelCompleteUI::OnNextLevelPressed()
{
    if (m_pressed)
    {
        return;
    }
    // Set before any other work and not cleared in this class, so a second press does nothing.
    m_pressed = true;
    // Hidden first: the start screen's transition then waits for no outro of this screen.
    Object()->SetActive(false);
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->PlayAgain(false);
    }
    PlayAudioClip(BUTTON_SOUND);
    TryShowInterstitial();
}

void LevelCompleteUI::TryShowInterstitial()
{
    if (Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance())
    {
        ads->TryToShowInterstitial(ZorblitGameSettingsManager::INTERSTITAL_GAMEOVER, {});
    }
}
