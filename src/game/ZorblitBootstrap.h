#pragma once

#include "core/Bootstrap.h"

#include <cstdint>
#include <string>

namespace Quests
{
class Quest;
}

// The game's start-up driver, carried by the first scene's driver object. It makes the
// framework create the game's own backend client, settings manager and save store, installs
// the game's interstitial rule, appends the game's three start-up steps (quests, audio manager,
// palettes) and, once the engine starts it, brings up levels, the start screen, the music, the
// boot cross-promotion, the days-played count, the rate prompt's screen and the skin utilities.
// It also starts the waiting quests once the quest system is active and pays out and reports
// every completed quest.
class ZorblitBootstrap : public Core::Bootstrap
{
public:
    // Save-data keys of the days-played count ("BUCKET_PROGRESS") and of the completed
    // missions not seen yet ("BUCKET_GAMEPLAY").
    static constexpr const char* NUMBER_OF_DAYS_PLAYED = "NUMBER_OF_DAYS_PLAYED";
    static constexpr const char* LAST_DAY_PLAYED = "LAST_DAY_PLAYED";
    static constexpr const char* NEW_COMPLETED_MISSIONS_COUNT = "NEW_COMPLETED_MISSIONS_COUNT";
    static constexpr const char* NEW_COMPLETED_MISSIONS = "NEW_COMPLETED_MISSIONS";
    // The analytics event of a completed quest.
    static constexpr const char* MISSION_COMPLETE_EVENT = "mission_complete";
    // The reward kind granted as an item.
    static constexpr const char* INVENTORY_ITEM_REWARD = "inventory_item";

    // Registers the packaged templates and builds the first scene: the root canvas and the
    // driver object, whose creation starts the app.
    static ZorblitBootstrap* CreateFirstScene();

    // Designer-set reference: the template of the audio manager's object, copied once by the
    // appended step InitAudioManager (empty: nothing is copied).
    void SetAudioManagerTemplate(const std::string& templatePath) { m_audioManager = templatePath; }
    const std::string& GetAudioManagerTemplate() const { return m_audioManager; }

    // Whether the game-analytics layer has been started in this run.
    static bool IsAnalyticsSdkStarted();
    static void ResetAnalyticsSdkForTesting();

    // The quest name with every literal "{0}" replaced by the decimal value; the rest of the
    // text is copied unchanged (braces included).
    static std::string SubstituteQuestPlaceholder(const std::string& name, int32_t value);

    void OnStart() override;

    // Handlers of the quest system's events.
    void QuestSystemInitialized();
    void QuestCompleted(Quests::Quest& quest);

    // Counts a day played (once per app start) and reports it to the quests.
    void CheckNumberOfDaysPlayed();
    void SetQuestData(int32_t daysPlayed);

protected:
    void Init() override;
    void AmmendInitList() override;
    void InitServer() override;
    void InitGameSettings() override;
    void InitSaveDataManager() override;
    void InitCrossPromotionInterstitialsAndBanners() override;
    void SetupBannerAdsEnabled() override;
    void CheckProjectEnableSlowDeviceCheck() override;
    void InitAdsCanShowInterstitial() override;

    // The appended start-up steps, run after the driver's list in this order.
    virtual void InitQuestSystem();
    virtual void InitAudioManager();
    virtual void InitPaletteManager();

    // The game-analytics layer: started once, when the engine starts the driver.
    virtual void InitAnalyticsSdk();

private:
    std::string m_audioManager;
};
