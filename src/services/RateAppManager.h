#pragma once

#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"
#include "ui/MenuObserver.h"
#include "ui/ScreenID.h"

#include <any>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Asks the player, at a calm moment and at most once per session, to rate the game.
//
// Three condition groups must all be met within one session before the prompt shows: sessions
// since the app version changed (group 0), sessions since the player last dismissed the prompt
// (group 1) and completed levels (group 2). The manager registers its interests with the menu
// observer once the game settings first arrive (thresholds from "ratingsSettings", each
// satisfied by a fired value of at least the setting), all waiting for the popup screen; when
// the popup screen changes later the interests are registered again for the new one. After a
// prompt attempt every group is cleared, shown or not.
//
// State lives in "rate_app_settings.txt" in the data folder, one JSON object with
// "APP_REVIEWED", "APP_RATED_POSITIVE" and "SESSIONS_SINCE_RATING_NOT_NOW", replaced whole and
// atomically at every save. A missing, unreadable or non-object file keeps the defaults; a key
// of the wrong type counts as absent. Once reviewed, the prompt never returns.
class RateAppManager : public Core::MonoSingleton<RateAppManager>, public MenuObserver::IDelegate
{
public:
    static constexpr const char* SAVE_FILE = "rate_app_settings.txt";
    static constexpr const char* APP_REVIEWED = "APP_REVIEWED";
    static constexpr const char* APP_RATED_POSITIVE = "APP_RATED_POSITIVE";
    static constexpr const char* SESSIONS_SINCE_RATING_NOT_NOW_KEY = "SESSIONS_SINCE_RATING_NOT_NOW";
    static constexpr int NUM_INTERESTS = 4;
    static constexpr int NUM_GROUPS = 3;
    static constexpr int32_t DEFAULT_SESSIONS_SINCE_RATING_NOT_NOW = 1000;

    struct TriggerGroup
    {
        bool triggered = false;
    };

    // The settings file in the data folder.
    static std::filesystem::path SettingsFile();

    // The menu observer's callback; data is the interest's group (int). Once all three groups
    // are met the prompt is attempted and every group cleared.
    void Notify(const std::any& data) override;
    // Shows the rate popup unless another popup is open or about to open.
    virtual void SendShowRateAppEvent();

    // The screen on which the rate prompt may appear. Interests already registered follow it.
    void SetPopupScreen(ScreenID screen);
    ScreenID GetPopupScreen() const { return m_popupScreen; }

    // Writes the settings file; false (logged) when it cannot be written.
    bool WriteOutSettings() const;
    bool IsAppReviewed() const { return m_appReviewed; }
    bool IsRatedPositive() const { return m_appRatedPositiveNotNow; }
    int32_t GetSessionsSinceRatingNotNow() const { return m_sessionsSinceRatingNotNow; }
    // Never ask again; written at once.
    void SetAppReviewed();
    // Dismissed without a low rating: the session count starts again; written at once.
    void SetAppRatedPositiveNotNow();

    // The store page of the running platform from the "links" block; empty when unknown.
    static std::string GetStoreUrl();
    // Opens the store page and, when it opened, runs the left-feedback callback. False when
    // there is no link or the platform refused it.
    bool OpenReview(std::function<void()> leftFeedbackCallback);
    bool OpenReviewPage();
    bool GoToRateUsPage();
    void PopupClosed(int buttonIndex);

    // What is held, for tests and diagnostics.
    bool IsGroupTriggered(int group) const;
    bool AreInterestsRegistered() const { return m_interestsRegistered; }

protected:
    void Init() override;

private:
    void LoadSettings();
    void HandleGameSettingsUpdated();
    void RegisterInterests();

    std::array<TriggerGroup, NUM_GROUPS> m_triggers{};
    int32_t m_sessionsSinceRatingNotNow = DEFAULT_SESSIONS_SINCE_RATING_NOT_NOW;
    ScreenID m_popupScreen = ScreenID::CHALLENGES_SCREEN;
    bool m_appReviewed = false;
    bool m_appRatedPositiveNotNow = false;
    bool m_interestsRegistered = false;
    std::function<void()> m_leftFeedbackCallback;
    Core::Events::SubscriptionId m_settingsSubscription = Core::Events::NO_SUBSCRIPTION;
};
