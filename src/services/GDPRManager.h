#pragma once

#include "services/GDPRServer.h"
#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"
#include "services/StoredConsent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class GDPRData;

namespace GrovikObjects
{
class GameSettings;
}

namespace Platform
{
class Routine;
}

namespace Core::GDPR
{

class GDPRConsentRecord;

// The privacy-consent state of the install.
//
// Whether the device counts as being in the EU comes from the device's region (empty counts as
// EU) and the settings' "euCountries". Inside the EU, with the settings' "enabled", the consent
// question is asked once per run with the classic or the one-tap popup while no answer for the
// consent asset's version is stored (StoredConsent). From the stored answer and the device's
// advertising-tracking permission comes one permission, can-track: true outside the EU, else
// both the permission and a given consent. It reaches the engine's analytics switches at once
// and the ads two seconds of game time later (every change starts its own delivery).
//
// The device's permission is stored and recorded under "device_constent"; every answer is
// reconciled with the consent record the backend sends with the player: a local answer the
// backend lacks, or holds differently from an older device time, is recorded again; the
// backend's "admin_revoked" clears the local answer to a stored refusal at time 0.
class GDPRManager : public MonoSingleton<GDPRManager>
{
public:
    static constexpr const char* AGREED_KEY = StoredConsent::AGREED_KEY;
    static constexpr const char* TIME_AGREED_KEY = StoredConsent::TIME_AGREED_KEY;
    static constexpr const char* DEVICE_CONSENT = "device_constent";
    static constexpr const char* CONSENTED = "consented";
    static constexpr const char* REFUSED = "refused";
    static constexpr const char* ADMIN_REVOKED = "admin_revoked";
    static constexpr const char* PREFAB_CLASSIC = "Prefabs/Popups/PopUpGDPR";
    static constexpr const char* PREFAB_ONE_TAP = "Prefabs/Popups/PopUpGDPROneTap";
    static constexpr const char* PREFAB_REMINDER = "Prefabs/Popups/PopUpGDPRReminder";
    // Seconds of game time before the ads hear a new can-track.
    static constexpr float SET_CONSENT_DELAY = 2.0f;

    // Keeps the consent asset (one whose version is empty is refused, logged), reads the stored
    // answer for its version and recomputes can-track.
    void SetGDPRData(const GDPRData* data);
    const GDPRData* GetGDPRData() const { return m_data; }
    // The consent asset the start-up driver holds; null without a running driver (none is made).
    static const GDPRData* DriverData();
    // When the question is due (see above), opens the consent popup; never twice in one run.
    void CheckGPDR();

    // True outside the EU; inside, when an answer for the asset's version is stored.
    bool HasAnsweredGDPR() const;
    // The stored answer for the asset's version; false when never answered.
    bool HasGivenConsent() const;

    // The settings' reminder and popup choices ("gdpr" block); without settings: false, an
    // interval of 1 and 0 s. An interval of 0 or less counts as 1.
    bool IsGDPROneTap() const;
    int ShowReminderEveryX() const;
    bool IsReminderLocationTop() const;
    bool IsReminderLocationMiddleOfScreen() const;
    bool IsAutoClose() const;
    float AutoCloseTime() const;
    // The settings' privacy-policy link; empty without one.
    std::string PrivacyPolicyLink() const;
    bool AllowNoConsent() const;

    // The consent record that came with the player (null for none); reconciled once a settings
    // update was handled in this run.
    void SetConsentRecord(std::shared_ptr<GDPRConsentRecord> record);
    const std::shared_ptr<GDPRConsentRecord>& GetConsentRecord() const { return m_record; }

    // The consent popups' result: the stored answer is read again and can-track recomputed.
    void PopupClosed(int button);
    // The same after an answer changed outside the manager (the privacy settings).
    void RefreshConsent();

    // In one-tap mode, shows the reminder (widget at the top or popup in the middle, by the
    // settings) every ShowReminderEveryX starts while the answer is a refusal; forceShow skips
    // those checks. True when a reminder was asked for (also when its template is missing).
    bool TryShowGDPRReminder(bool forceShow);

    bool IsEUCountry() const { return m_euCountry; }
    bool WasPopupShown() const { return m_popupShown; }
    bool IsTrackingEnabled() const { return m_trackingEnabled; }
    // Tracking is allowed: outside the EU, or the device allows it and consent was given.
    bool CanTrack() const { return m_canTrackOverride.value_or(m_canTrack); }
    // Holds can-track at a value whatever the consent flow decides (tests of its readers).
    void SetCanTrackForTesting(bool canTrack) { m_canTrackOverride = canTrack; }
    // Upper-case hex MD5 of the advertising identifier (of the time when tracking is off).
    const std::string& GetAnonIDFA() const { return m_anonymous_idfa; }

    void OnAppPause(bool paused) override;
    void OnDestroy() override;

    ~GDPRManager() override;

protected:
    void Init() override;

private:
    const GrovikObjects::GameSettings* Settings() const;
    void CheckEUCountry();
    void RequestAdvertisingIdentifier();
    void GotAdvertisingIdentifier(const std::string& advertisingId, bool trackingEnabled, const std::string& error);
    void UpdateConsent();
    Platform::Routine DelaySetConsent(bool canTrack);
    bool IsItTimeForGPDR() const;
    void HandleGameSettingsUpdated();
    void UpdateRecord();
    void UpdateConsentRecord(const GDPRConsentRecord* record, bool agreed, int64_t timeStamp, const std::string& consentID);
    void ReadConsentGiven();

    const GDPRData* m_data = nullptr;
    std::unique_ptr<GDPRServer> m_server;
    std::shared_ptr<GDPRConsentRecord> m_record;
    bool m_popupShown = false;
    bool m_trackingEnabled = false;
    bool m_constentGiven = false;
    bool m_euCountry = true;
    bool m_hasGameSettings = false;
    bool m_canTrack = false;
    bool m_wasPaused = false;
    std::optional<bool> m_canTrackOverride;
    std::string m_anonymous_idfa;
    Events::SubscriptionId m_settingsSubscription = Events::NO_SUBSCRIPTION;
};

} // namespace Core::GDPR
