/*
 * Holds one shared settings document, refreshes it on demand and answers whether an interstitial
 * may show. A read hands back the held document at once and may start a fetch beside it; the
 * fetch's callbacks later swap the document and set the times that decide when the next fetch may
 * start. m_requestSent links the two sides, since ordinary reads start nothing while it is set. Ad
 * events stamp static times, and the interstitial questions pass these, the consent answers and
 * the document to InterstitialRules without starting a fetch.
 */
#include "game/GameSettingsManager.h"

#include "backend/BaseOptions.h"
#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "backend/requests/GrovikRequests.h"
#include "core/Date.h"
#include "core/UseStatsManager.h"
#include "core/events/AdEvents.h"
#include "game/settings/InterstitialRules.h"
#include "services/GDPRManager.h"

#include <algorithm>

using Core::Events::AdEvents;
using Core::Utils::Date;
using Grovik::Utils::GrovikEvents;

void GameSettingsManager::Init()
{
    GrovikEvents::NewPlayer.Subscribe(this, [this](std::shared_ptr<GrovikObjects::Player> player)
                                      { HandleNewPlayer(player); });
    // Puts a document in place before a read can happen, so callers get a default one until the
    // first reply arrives.
    Initialize();
    AdEvents::RewardAdShown.Subscribe(this, [](const std::string& location) { UpdateLastRewardAdTime(location); });
    AdEvents::InterstitialAdShown.Subscribe(this,
                                            [](const std::string& location) { UpdateLastInterstialAdTime(location); });
    AdEvents::CrossPromotionAdShown.Subscribe(
        this, [](const std::string& location) { UpdateLastInterstialAdTime(location); });
}

void GameSettingsManager::Initialize()
{
    m_gameSettings = std::make_shared<GrovikObjects::GameSettings>();
}

std::shared_ptr<GrovikObjects::GameSettings> GameSettingsManager::GetGameSettings()
{
    const int64_t now = Date::GetEpochTimeMills();
    // A last request time of 0 makes the difference the whole epoch time, far above 600000 ms, so
    // the first read passes this test without a special case. The back-off is tested separately
    // because a failure leaves the last request time as it was.
    if (!m_requestSent && now - m_lastGameSettingsRequestTime > GAME_SETTINGS_REQUEST_DELAY && now >= m_retryNotBefore)
    {
        RequestGameSettings();
    }
    return m_gameSettings;
}

void GameSettingsManager::RequestGameSettings()
{
    Grovik::BaseOptions options;
    options.cacheTimeOut = m_hasSettings ? static_cast<int32_t>(GAME_SETTINGS_REQUEST_CACHE_TIME) : 0;
    // Set before the request goes out, so a callback that ran during the call and cleared the flag
    // would not be overwritten afterwards.
    m_requestSent = true;

    // The callbacks may outlive this manager (a reply after the scene was torn down).
    Platform::Ref<GameSettingsManager> self(this);
    const std::string key = Grovik::GrovikRequests::GameSettings::RequestGameSettings(
        options,
        [self](const JsonTable& error)
        {
            if (GameSettingsManager* manager = self.Get())
            {
                manager->HandleGameSettingsRequestFail(error);
            }
        },
        [self](const std::shared_ptr<Grovik::ResponseObjectHandler>& view)
        {
            if (GameSettingsManager* manager = self.Get())
            {
                manager->HandleGameSettingsRequestSuccess(view);
            }
        },
        [self](const std::shared_ptr<Grovik::ResponseObjectHandler>& view)
        {
            if (GameSettingsManager* manager = self.Get())
            {
                manager->HandleGameSettingsCacheSuccess(view);
            }
        });
    if (key.empty() && Grovik::Server::Instance() == nullptr)
    {
        // No backend client (the app is quitting): nothing is in flight.
        m_requestSent = false;
    }
}

void GameSettingsManager::HandleNewPlayer(const std::shared_ptr<GrovikObjects::Player>& player)
{
    (void)player;
    // The reset has to come before the request: RequestGameSettings picks the cache time-out from
    // m_hasSettings, and false gives 0. The held document stays readable until the reply replaces
    // it.
    m_lastGameSettingsRequestTime = 0;
    m_hasSettings = false;
    m_failedFetches = 0;
    m_retryNotBefore = 0;
    RequestGameSettings();
}

// Sends nothing itself. The held document is kept, and a fetch already in flight still holds back
// the next read until it ends.
void GameSettingsManager::InvalidateSettings()
{
    m_lastGameSettingsRequestTime = 0;
    m_hasSettings = false;
    m_failedFetches = 0;
    m_retryNotBefore = 0;
}

// Checks once per frame. The closing read starts a new fetch only if the delay and the back-off
// allow it, so straight after a reply or a failure it normally just returns.
Platform::Routine GameSettingsManager::RepeatGameSettings()
{
    while (m_requestSent)
    {
        co_await Platform::NextFrame{};
    }
    GetGameSettings();
}

void GameSettingsManager::HandleGameSettingsRequestFail(const JsonTable& errorTable)
{
    (void)errorTable;
    m_requestSent = false;
    // Every read would otherwise ask a failing backend again at once.
    int64_t wait = GAME_SETTINGS_RETRY_DELAY;
    // The waits run 30000, 60000, 120000, 240000 and 480000 ms; the sixth failure doubles to
    // 960000 and is cut to 600000 below. Stopping at the limit also keeps the value from
    // overflowing after a long row of failures.
    for (int i = 0; i < m_failedFetches && wait < GAME_SETTINGS_REQUEST_DELAY; ++i)
    {
        wait *= 2;
    }
    m_retryNotBefore = Date::GetEpochTimeMills() + std::min(wait, GAME_SETTINGS_REQUEST_DELAY);
    ++m_failedFetches;
}

// A cached copy does not end the fetch: m_requestSent, the request time and the back-off stay as
// they are for the network reply to settle, and no update event is sent.
void GameSettingsManager::HandleGameSettingsCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler)
{
    if (HandleResponse(SETTINGS_OBJECT_ID, objHandler))
    {
        m_hasSettings = true;
    }
}

void GameSettingsManager::HandleGameSettingsRequestSuccess(
    const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler)
{
    m_requestSent = false;
    m_failedFetches = 0;
    m_retryNotBefore = 0;
    // The fetch succeeded even when the reply lacked the document: the next one waits its turn.
    m_lastGameSettingsRequestTime = Date::GetEpochTimeMills();
    if (!HandleResponse(SETTINGS_OBJECT_ID, objHandler))
    {
        return;
    }
    m_hasSettings = true;
    if (Grovik::Server* server = Grovik::Server::Instance())
    {
        server->WriteOutCache(true);
    }
    // Sent last, so a handler that reads the settings finds the new document and a fresh request
    // time, and its read does not start another fetch.
    GrovikEvents::SendGameSettingsUpdatedEvent();
}

bool GameSettingsManager::HandleResponse(const std::string& key,
                                         const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler)
{
    if (!objHandler)
    {
        return false;
    }
    std::shared_ptr<GrovikObjects::GameSettings> document = objHandler->GetHelperObject<GrovikObjects::GameSettings>(key);
    if (!document)
    {
        document = objHandler->GetHit<GrovikObjects::GameSettings>(key);
    }
    if (!document)
    {
        return false;
    }
    // Only the pointer is swapped, so a reader still holding the previous document keeps that one
    // alive and unchanged.
    m_gameSettings = std::move(document);
    return true;
}

// Despite the member names, the values stored are moments in epoch ms, not durations. One clock
// reading serves both entries, so the global and the placement cool-down count from the same
// instant.
void GameSettingsManager::UpdateLastInterstialAdTime(const std::string& location)
{
    const int64_t now = Date::GetEpochTimeMills();
    m_timeSinceLastInterstitial = now;
    m_timeSinceLastInterstitialAtLocation[location] = now;
}

void GameSettingsManager::UpdateLastRewardAdTime(const std::string& location)
{
    (void)location;
    m_timeSinceLastRewardAd = Date::GetEpochTimeMills();
}

void GameSettingsManager::ResetAdHistory()
{
    m_timeSinceLastRewardAd = 0;
    m_timeSinceLastInterstitial = 0;
    m_timeSinceLastInterstitialAtLocation.clear();
}

std::shared_ptr<GrovikObjects::GameSettings> GameSettingsManager::GetRunningGameSettings()
{
    if (!IsInitialised() || IsQuittingType())
    {
        return nullptr;
    }
    GameSettingsManager* manager = Instance();
    return manager != nullptr ? manager->GetGameSettings() : nullptr;
}

// The raw pointer is owned by the manager and can go stale once a reply swaps the document, so it
// is meant for use within one call, not for keeping.
const GrovikObjects::GameSettings* GameSettingsManager::CurrentDocument()
{
    GameSettingsManager* manager = Instance();
    return manager != nullptr ? manager->m_gameSettings.get() : nullptr;
}

namespace
{

// Gathers the inputs of the interstitial rules at one moment. Without a consent manager the two
// consent fields keep their defaults. The placement times are not filled in, because that map is
// protected and out of reach of a free function.
InterstitialState FrameworkState()
{
    InterstitialState state;
    state.now = Date::GetEpochTimeMills();
    state.sinceStart = InterstitialRules::ElapsedSinceStart();
    state.boots = Core::UseStatsManager::GetNumberOfBoots();
    state.lastRewardAd = GameSettingsManager::GetTimeSinceLastRewardAd();
    state.lastInterstitial = GameSettingsManager::GetTimeSinceLastInterstitial();
    if (Core::GDPR::GDPRManager* consent = Core::GDPR::GDPRManager::Instance())
    {
        state.consentAnswered = consent->HasAnsweredGDPR();
        state.consentGiven = consent->HasGivenConsent();
    }
    return state;
}

} // namespace

bool GameSettingsManager::CanShowAnyInterstitial()
{
    return InterstitialRules::FrameworkCanShowAnyInterstitial(CurrentDocument(), FrameworkState());
}

int64_t GameSettingsManager::GetInterstitialGlobalCoolDown()
{
    return InterstitialRules::GetInterstitialGlobalCoolDown(CurrentDocument(), FrameworkState());
}

bool GameSettingsManager::CanShowInterstitialAtLocation(const std::string& location)
{
    InterstitialState state = FrameworkState();
    // Added only here, since this is the one question that depends on a single placement's
    // history.
    state.lastInterstitialAtLocation = m_timeSinceLastInterstitialAtLocation;
    return InterstitialRules::FrameworkCanShowInterstitialAtLocation(CurrentDocument(), state, location);
}
