#pragma once

#include "core/MonoSingleton.h"

#include <memory>
#include <optional>
#include <string>

class GDPRData;

namespace Core::GDPR
{

class GDPRConsentRecord;

// The privacy-consent state of the install: whether the device counts as being in the EU,
// whether the consent question has been answered and whether consent was given. Answers are
// kept in the save-data store as "agreed_" + consent id (1 or 0; absent: unanswered) and
// "time_agreed_" + consent id (epoch milliseconds).
class GDPRManager : public MonoSingleton<GDPRManager>
{
public:
    static constexpr const char* AGREED_KEY = "agreed_";
    static constexpr const char* TIME_AGREED_KEY = "time_agreed_";
    static constexpr const char* DEVICE_CONSENT = "device_constent";

    // Stores the consent asset, reads the stored answer for its version and recomputes the
    // consent state.
    void SetGDPRData(const GDPRData* data);
    const GDPRData* GetGDPRData() const { return m_data; }
    // When the question is due, shows the consent popup (once per run) and remembers it.
    void CheckGPDR();

    // True outside the EU; inside, when an answer for the asset's version is stored.
    bool HasAnsweredGDPR() const;
    // The stored answer for the asset's version; false when never answered.
    bool HasGivenConsent() const;

    bool IsEUCountry() const { return m_euCountry; }
    bool WasPopupShown() const { return m_popupShown; }
    // Tracking is allowed: outside the EU, or the device allows it and consent was given.
    bool CanTrack() const { return m_canTrack; }
    // Stands in for a consent answer until the consent flow decides it (tests).
    void SetCanTrackForTesting(bool canTrack) { m_canTrack = canTrack; }

    // The consent record that came with the player from the backend (null for none). Bringing
    // the consent state up to date from it belongs to the consent flow with the settings.
    void SetConsentRecord(std::shared_ptr<GDPRConsentRecord> record) { m_record = std::move(record); }
    const std::shared_ptr<GDPRConsentRecord>& GetConsentRecord() const { return m_record; }

    void OnAppPause(bool paused) override;

protected:
    void Init() override;

private:
    void CheckEUCountry();
    void UpdateConsent();
    bool IsItTimeForGPDR() const;
    // The stored answer for a consent id, or none.
    static std::optional<bool> StoredAnswer(const std::string& consentId);

    const GDPRData* m_data = nullptr;
    std::shared_ptr<GDPRConsentRecord> m_record;
    bool m_popupShown = false;
    bool m_trackingEnabled = false;
    bool m_constentGiven = false;
    bool m_euCountry = true;
    bool m_canTrack = false;
};

} // namespace Core::GDPR
