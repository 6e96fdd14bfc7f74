#pragma once

#include "core/JsonValue.h"
#include "core/MonoSingleton.h"
#include "game/settings/GameSettings.h"
#include "platform/Routine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Grovik
{
class ResponseObjectHandler;
}

namespace GrovikObjects
{
class Player;
}

// Owner of the one remote settings document ("settings", endpoint "games-settings"). The first
// read of a run fetches it (taking a cached copy at once when the object cache holds one), later
// reads refresh it at most every GAME_SETTINGS_REQUEST_DELAY ms, and a new player fetches it
// again. Every fetched document is announced with GrovikEvents::GameSettingsUpdated.
//
// It also keeps the times of the last rewarded ad and interstitial and answers whether an
// interstitial may show now. The game's subclass (ZorblitGameSettingsManager) is the one that
// runs; both names reach the same object.
class GameSettingsManager : public Core::MonoSingleton<GameSettingsManager>
{
public:
    // Cache time-out of a refresh once a document is held, and the minimum wait between fetches.
    static constexpr int64_t GAME_SETTINGS_REQUEST_CACHE_TIME = 540000;
    static constexpr int64_t GAME_SETTINGS_REQUEST_DELAY = 600000;
    static constexpr const char* SETTINGS_OBJECT_ID = "settings";
    // After a failed fetch the next one waits this long, doubling with each further failure up
    // to GAME_SETTINGS_REQUEST_DELAY; a success or a new player ends the back-off.
    static constexpr int64_t GAME_SETTINGS_RETRY_DELAY = 30000;

    // The held document (shared with the object cache; null when an answer brought none).
    // Starts a fetch when none ran yet or the last success is older than the refresh delay,
    // unless the back-off after a failed fetch still runs.
    std::shared_ptr<GrovikObjects::GameSettings> GetGameSettings();
    // The held document without starting a fetch.
    const std::shared_ptr<GrovikObjects::GameSettings>& PeekGameSettings() const { return m_gameSettings; }
    // GetGameSettings of a manager that already runs; null when none runs (none is made) or the
    // app quits. For readers that must not start the settings manager themselves.
    static std::shared_ptr<GrovikObjects::GameSettings> GetRunningGameSettings();

    // Starts a fetch: cache time-out GAME_SETTINGS_REQUEST_CACHE_TIME once a document was taken,
    // else 0 (a cached copy is handed over but the request is still sent).
    void RequestGameSettings();
    // A new player: fetches again at once, even while a fetch is in flight.
    void HandleNewPlayer(const std::shared_ptr<GrovikObjects::Player>& player);
    // Forgets the last fetch, so the next read fetches again with time-out 0.
    void InvalidateSettings();
    bool HasSettings() const { return m_hasSettings; }
    bool IsRequestSent() const { return m_requestSent; }
    int64_t GetLastGameSettingsRequestTime() const { return m_lastGameSettingsRequestTime; }
    // Waits while a fetch is in flight, then reads the document once.
    Platform::Routine RepeatGameSettings();

    // The three callbacks of a fetch.
    void HandleGameSettingsRequestFail(const JsonTable& errorTable);
    void HandleGameSettingsCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler);
    void HandleGameSettingsRequestSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler);

    // Ad history (epoch ms), kept for the whole process.
    static void UpdateLastInterstialAdTime(const std::string& location);
    static void UpdateLastRewardAdTime(const std::string& location);
    static int64_t GetTimeSinceLastRewardAd() { return m_timeSinceLastRewardAd; }
    static int64_t GetTimeSinceLastInterstitial() { return m_timeSinceLastInterstitial; }
    // Forgets every shown ad (the state of a fresh process).
    static void ResetAdHistory();

    // The framework's interstitial rule over the held document: start delays, the rewarded-ad
    // cool-down, the global cool-down (longer when consent was refused) and the per-placement
    // cool-down. Without an ad block any interstitial may show, but no placement is listed.
    static bool CanShowAnyInterstitial();
    static int64_t GetInterstitialGlobalCoolDown();
    static bool CanShowInterstitialAtLocation(const std::string& location);

protected:
    void Init() override;
    // Installs the default document.
    virtual void Initialize();
    // Takes the reply's helper object under key, else its hit under key. Answers whether a
    // settings document was found; when none was, the held document stays.
    virtual bool HandleResponse(const std::string& key, const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler);

    std::shared_ptr<GrovikObjects::GameSettings> m_gameSettings;
    int64_t m_lastGameSettingsRequestTime = 0;
    bool m_requestSent = false;
    bool m_hasSettings = false;
    // Failed fetches in a row, and the epoch ms before which no new fetch starts.
    int m_failedFetches = 0;
    int64_t m_retryNotBefore = 0;

    static inline int64_t m_timeSinceLastRewardAd = 0;
    static inline int64_t m_timeSinceLastInterstitial = 0;
    static inline std::map<std::string, int64_t> m_timeSinceLastInterstitialAtLocation;

private:
    // The held document of the running manager, without starting a fetch (null while none runs).
    static const GrovikObjects::GameSettings* CurrentDocument();
};
