/*
 * Holds the game's settings document and uses it to decide on interstitials and to schedule local
 * notifications. Ad events stamp two static times, which GameState gathers with the clock and boot
 * count for InterstitialRules. Pausing the app turns the document's entries into notifications,
 * and resuming cancels them.
 */
#include "game/ZorblitGameSettingsManager.h"

#include "core/Date.h"
#include "core/LocalPushNotification.h"
#include "core/UseStatsManager.h"
#include "core/events/AdEvents.h"
#include "game/settings/InterstitialRules.h"
#include "services/TextManager.h"

using Core::Events::AdEvents;
using Core::Notifications::LocalPushNotification;
using Core::Utils::Date;

void ZorblitGameSettingsManager::Initialize()
{
    m_gameSettings = std::make_shared<ZorblitGameSettings>();
    AdEvents::RewardAdShown.Subscribe(this, [](const std::string& location) { HandleUpdateLastRewardAdTime(location); });
    AdEvents::InterstitialAdShown.Subscribe(
        this, [](const std::string& location) { HandleUpdateLastInterstialAdTime(location); });
    // Cross-promotion ads share the interstitial handler, so showing one restarts the same
    // cool-down time as a real interstitial.
    AdEvents::CrossPromotionAdShown.Subscribe(
        this, [](const std::string& location) { HandleUpdateLastInterstialAdTime(location); });
}

std::shared_ptr<ZorblitGameSettings> ZorblitGameSettingsManager::GetGameSettings()
{
    // The cast yields null when the held document is of another class, so callers must check the
    // result.
    return std::dynamic_pointer_cast<ZorblitGameSettings>(GameSettingsManager::GetGameSettings());
}

std::shared_ptr<ZorblitGameSettings> ZorblitGameSettingsManager::GetCurrentGameSettings()
{
    ZorblitGameSettingsManager* manager = Instance();
    return manager != nullptr ? manager->GetGameSettings() : nullptr;
}

ZorblitGameSettings::GameplaySettings ZorblitGameSettingsManager::GetCurrentGameplaySettings()
{
    // The local shared pointer keeps the document alive while its gameplay block is copied out; a
    // null one selects the built-in block.
    std::shared_ptr<ZorblitGameSettings> settings = GetCurrentGameSettings();
    return ZorblitGameSettings::GetGameplaySettings(settings.get());
}

void ZorblitGameSettingsManager::HandleUpdateLastInterstialAdTime(const std::string& location)
{
    (void)location;
    // Stores the moment of the ad in epoch milliseconds, not an elapsed time, whatever the
    // location.
    s_timeSinceLastInterstitial = Date::GetEpochTimeMills();
}

void ZorblitGameSettingsManager::HandleUpdateLastRewardAdTime(const std::string& location)
{
    (void)location;
    s_timeSinceLastRewardAd = Date::GetEpochTimeMills();
}

void ZorblitGameSettingsManager::ResetAdHistory()
{
    // Zero is also the start value, so it stands for no ad recorded in this run.
    s_timeSinceLastRewardAd = 0;
    s_timeSinceLastInterstitial = 0;
}

namespace
{

// Takes one snapshot per query, so a rule works on a single set of values.
InterstitialState GameState()
{
    InterstitialState state;
    state.now = Date::GetEpochTimeMills();
    state.sinceStart = InterstitialRules::ElapsedSinceStart();
    state.boots = Core::UseStatsManager::GetNumberOfBoots();
    state.lastRewardAd = ZorblitGameSettingsManager::GetTimeSinceLastRewardAd();
    state.lastInterstitial = ZorblitGameSettingsManager::GetTimeSinceLastInterstitial();
    return state;
}

// Goes through PeekGameSettings because GetGameSettings can start a fetch. The raw pointer owns
// nothing and is meant for immediate use.
const GrovikObjects::GameSettings* HeldDocument()
{
    ZorblitGameSettingsManager* manager = ZorblitGameSettingsManager::Instance();
    return manager != nullptr ? manager->PeekGameSettings().get() : nullptr;
}

} // namespace

bool ZorblitGameSettingsManager::CanShowAnyInterstitial()
{
    return InterstitialRules::CanShowAnyInterstitial(HeldDocument(), GameState());
}

bool ZorblitGameSettingsManager::CanShowInterstitialAtLocation(const std::string& location)
{
    return InterstitialRules::CanShowInterstitialAtLocation(HeldDocument(), GameState(), location);
}

void ZorblitGameSettingsManager::OnAppPause(bool paused)
{
    GameSettingsManager::OnAppPause(paused);
    // Cancelled first in both directions, so repeated pauses never leave duplicates behind.
    LocalPushNotification::CancelAllLocalNotifications();
    if (paused)
    {
        // Has to follow the cancel, which would otherwise wipe the new entries. Two pauses in a
        // row with three valid entries leave three scheduled, not six.
        ScheduleNotifications();
    }
}

void ZorblitGameSettingsManager::ScheduleNotifications()
{
    // Read straight from the member, without the fetch GetGameSettings may start.
    const GrovikObjects::GameSettings* document = m_gameSettings.get();
    if (document == nullptr || !document->pushNotificationInfos)
    {
        return;
    }
    for (const auto& entry : *document->pushNotificationInfos)
    {
        // A null entry is skipped and the rest are still scheduled.
        if (!entry)
        {
            continue;
        }
        // Texts are looked up now, at pause time, not when the notification appears.
        const std::string title = Core::Localisation::TextManager::Get(entry->title.value_or(std::string()));
        const std::string body = Core::Localisation::TextManager::Get(entry->message.value_or(std::string()));
        LocalPushNotification::SendLocalPushNotification(entry->timeInMilliSeconds, title, body, std::string());
    }
}
