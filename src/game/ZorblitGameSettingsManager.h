#pragma once

#include "game/GameSettingsManager.h"
#include "game/settings/ZorblitGameSettings.h"

#include <cstdint>
#include <memory>
#include <string>

// The game's settings manager: holds the game's document class, applies the game's own
// interstitial rule and schedules the document's local notifications while the app is in the
// background.
class ZorblitGameSettingsManager : public GameSettingsManager
{
public:
    static constexpr const char* INTERSTITAL_GAMEOVER = "interstitial_gameover";
    static constexpr const char* REWARD_FACECAPTURE = "reward_facecapture";

    // The settings-manager singleton, created as this class on first use (null when the
    // framework's class was created first).
    static ZorblitGameSettingsManager* Instance() { return GetTypedInstance<ZorblitGameSettingsManager>(); }

    // The held document as the game's class (null when none is held); starts a fetch when due,
    // like GameSettingsManager::GetGameSettings.
    std::shared_ptr<ZorblitGameSettings> GetGameSettings();
    // The same through the singleton: null while no manager runs.
    static std::shared_ptr<ZorblitGameSettings> GetCurrentGameSettings();
    // A copy of the gameplay block in force: the held document's, or the built-in block while
    // no document (or no manager) carries one.
    static ZorblitGameSettings::GameplaySettings GetCurrentGameplaySettings();

    // The game's ad history (epoch ms), apart from the framework's.
    static void HandleUpdateLastInterstialAdTime(const std::string& location);
    static void HandleUpdateLastRewardAdTime(const std::string& location);
    static int64_t GetTimeSinceLastRewardAd() { return s_timeSinceLastRewardAd; }
    static int64_t GetTimeSinceLastInterstitial() { return s_timeSinceLastInterstitial; }
    static void ResetAdHistory();

    // The game's interstitial rule, the one the ads manager asks: start delays, the rewarded-ad
    // cool-down and the raw global cool-down, then the placement's "canShow".
    static bool CanShowAnyInterstitial();
    static bool CanShowInterstitialAtLocation(const std::string& location);

    // Paused: replaces every scheduled notification by the document's. Resumed: cancels them.
    void OnAppPause(bool paused) override;

protected:
    void Initialize() override;

private:
    // Schedules one local notification per entry of "pushNotificationInfos".
    void ScheduleNotifications();

    static inline int64_t s_timeSinceLastRewardAd = 0;
    static inline int64_t s_timeSinceLastInterstitial = 0;
};
