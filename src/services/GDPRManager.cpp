/*
 * Decides whether this install may be tracked and passes the decision to the engine's analytics
 * and the ads. The region, the device's tracking permission and the player's answer arrive
 * separately; a change of permission or answer ends in UpdateConsent, which recomputes the result
 * from the shared flags. Answers live in StoredConsent, and m_constentGiven is a cached copy that
 * ReadConsentGiven refreshes. Reconciling with the backend's record waits for a settings update,
 * whichever of the two arrives first. Settings are looked up afresh on each call, so the getters
 * return fallbacks while none are loaded.
 */
#include "services/GDPRManager.h"

#include "ads/AdsManager.h"
#include "backend/GrovikEvents.h"
#include "core/Bootstrap.h"
#include "core/Date.h"
#include "core/DeviceSettingsManager.h"
#include "core/PopupBase.h"
#include "core/UseStatsManager.h"
#include "core/utils/StringExtensions.h"
#include "game/GameSettingsManager.h"
#include "game/settings/GameSettings.h"
#include "platform/AdvertisingIdentifier.h"
#include "platform/EngineAnalytics.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "services/GDPRConsentRecord.h"
#include "services/GDPRData.h"
#include "services/GDPRReminderWidget.h"
#include "services/GDPRServer.h"
#include "services/PopUpGDPR.h"
#include "services/PopUpGDPROneTap.h"
#include "services/PopUpGDPRReminder.h"

#include <algorithm>
#include <cctype>

namespace Core::GDPR
{

GDPRManager::~GDPRManager() = default;

const GDPRData* GDPRManager::DriverData()
{
    return Bootstrap::IsInitialised() ? Bootstrap::Instance()->GetGDPRData() : nullptr;
}

// The server object must exist before the subscription, because the settings handler uses it
// without a null check. The region is checked before the identifier is requested, so that the
// identifier's answer, which ends in UpdateConsent, works with the detected m_euCountry instead of
// its initial true.
void GDPRManager::Init()
{
    m_server = std::make_unique<GDPRServer>();
    m_settingsSubscription = Grovik::Utils::GrovikEvents::GameSettingsUpdated.Subscribe(this, [this] { HandleGameSettingsUpdated(); });
    CheckEUCountry();
    RequestAdvertisingIdentifier();
}

void GDPRManager::OnDestroy()
{
    // The subscribed lambda holds a raw this, so it has to go before the manager does; otherwise
    // the next settings update would call into a destroyed object.
    Grovik::Utils::GrovikEvents::GameSettingsUpdated.Unsubscribe(m_settingsSubscription);
    MonoSingleton<GDPRManager>::OnDestroy();
}

const GrovikObjects::GameSettings* GDPRManager::Settings() const
{
    // Held by the settings manager and the object cache, which outlive every call here.
    return GameSettingsManager::GetRunningGameSettings().get();
}

void GDPRManager::CheckEUCountry()
{
    std::string region;
    DeviceSettingsManager* device = DeviceSettingsManager::Instance();
    if (device != nullptr && device->Settings() != nullptr)
    {
        region = device->Settings()->GetRegion();
    }
    // An unknown region counts as EU, so the question is asked rather than skipped.
    if (region.empty())
    {
        m_euCountry = true;
        return;
    }
    // Lets a region reported as "de" be looked up as "DE"; the list's own entries are compared as
    // they stand. The lambda takes unsigned char because toupper is undefined for negative char
    // values.
    std::transform(region.begin(), region.end(), region.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const GrovikObjects::GameSettings* settings = Settings();
    // The default list stands in when the settings, their gdpr block or the list is missing. A
    // list that is present but empty is used as it is, which puts every non-empty region outside
    // the EU.
    const std::vector<Grovik::ServerString> countries =
        settings != nullptr && settings->gdpr && settings->gdpr->euCountries ? *settings->gdpr->euCountries
                                                                              : GrovikObjects::GameSettings::GDPR::DefaultEuCountries();
    m_euCountry = std::find(countries.begin(), countries.end(), Grovik::ServerString(region)) != countries.end();
}

void GDPRManager::RequestAdvertisingIdentifier()
{
    // The answer may come after the manager is gone, so the callback holds a Ref and does nothing
    // once Get() returns null.
    Platform::Ref<GDPRManager> self(this);
    Platform::AdvertisingIdentifier::Request(
        [self](const std::string& advertisingId, bool trackingEnabled, const std::string& error) {
            if (GDPRManager* manager = self.Get())
            {
                manager->GotAdvertisingIdentifier(advertisingId, trackingEnabled, error);
            }
        });
}

void GDPRManager::GotAdvertisingIdentifier(const std::string& advertisingId, bool trackingEnabled, const std::string& error)
{
    if (!error.empty())
    {
        // A device that cannot read its identifier is one that does not allow tracking.
        Platform::Log::Warning("Consent: no advertising identifier (" + error + "); tracking counts as off");
        trackingEnabled = false;
    }
    m_trackingEnabled = trackingEnabled;
    // With tracking off or an empty identifier, the current time is hashed instead, so the result
    // does not derive from the device's identifier and can differ from one request to the next.
    const std::string id = trackingEnabled && !advertisingId.empty() ? advertisingId
                                                                     : std::to_string(Utils::Date::GetEpochTimeMills());
    m_anonymous_idfa = Utils::StringExtensions::CalculateMD5Hash(id);
    const std::optional<bool> stored = StoredConsent::Answer(DEVICE_CONSENT);
    // Written only when first known or changed, so the stored time stays that of the last change.
    // Storing on every answer would make the local time look newer than the backend's each time
    // UpdateConsentRecord compares them.
    if (!stored || *stored != trackingEnabled)
    {
        StoredConsent::Store(DEVICE_CONSENT, trackingEnabled, Utils::Date::GetEpochTimeMills());
    }
    UpdateConsent();
}

void GDPRManager::UpdateConsent()
{
    m_canTrack = !m_euCountry || (m_trackingEnabled && m_constentGiven);
    StartRoutine(DelaySetConsent(m_canTrack), "DelaySetConsent");
    // The delivery to the ads has already been started, so an exception here is logged without
    // stopping it. If the first call throws, performance reporting keeps its previous setting.
    try
    {
        Platform::EngineAnalytics::SetAnalytics(m_canTrack, m_canTrack, !m_canTrack);
        Platform::EngineAnalytics::SetPerformanceReporting(m_canTrack);
    }
    catch (const std::exception& e)
    {
        Platform::Log::Warning(std::string("Consent: the engine's analytics switches failed: ") + e.what());
    }
}

// The argument is a copy, so a delivery carries the decision it was started with even if
// m_canTrack changes during the wait. The ads manager is looked up after the wait; if there is
// none by then, this delivery is dropped.
Platform::Routine GDPRManager::DelaySetConsent(bool canTrack)
{
    co_await Platform::WaitForSeconds{SET_CONSENT_DELAY};
    if (Ads::AdsManager* ads = Ads::AdsManager::Instance())
    {
        ads->SetConsent(canTrack);
    }
}

void GDPRManager::SetGDPRData(const GDPRData* data)
{
    if (data != nullptr && data->version.empty())
    {
        Platform::Log::Error("Consent: the consent asset has no version; it is not used");
        data = nullptr;
    }
    m_data = data;
    if (m_data != nullptr)
    {
        ReadConsentGiven();
    }
    UpdateConsent();
}

void GDPRManager::ReadConsentGiven()
{
    // A question never answered and a stored refusal both read as false here; HasAnsweredGDPR
    // tells them apart by whether a value exists at all.
    m_constentGiven = m_data != nullptr && StoredConsent::Answer(m_data->version).value_or(false);
}

void GDPRManager::CheckGPDR()
{
    if (!IsItTimeForGPDR())
    {
        return;
    }
    Platform::Ref<GDPRManager> self(this);
    auto closed = [self](int button) {
        if (GDPRManager* manager = self.Get())
        {
            manager->PopupClosed(button);
        }
    };
    if (IsGDPROneTap())
    {
        if (PopUpGDPROneTap* popup = PopupBase::ShowPopup<PopUpGDPROneTap>(PREFAB_ONE_TAP, closed))
        {
            popup->Configure();
        }
    }
    else if (PopUpGDPR* popup = PopupBase::ShowPopup<PopUpGDPR>(PREFAB_CLASSIC, closed))
    {
        popup->Configure(m_data);
    }
    // Once per run, even when the template is missing or the popup closes without an answer.
    m_popupShown = true;
}

bool GDPRManager::IsItTimeForGPDR() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    const bool enabled = settings != nullptr && settings->gdpr && settings->gdpr->enabled;
    // A stored refusal is an answer too, so the question does not return for that version. An
    // asset with a new version has no stored answer and makes the question due again. Without
    // settings it is not due.
    return !m_popupShown && m_data != nullptr && enabled && m_euCountry && !HasAnsweredGDPR();
}

bool GDPRManager::HasAnsweredGDPR() const
{
    if (!m_euCountry)
    {
        return true;
    }
    return m_data != nullptr && StoredConsent::Answer(m_data->version).has_value();
}

bool GDPRManager::HasGivenConsent() const
{
    return m_data != nullptr && StoredConsent::Answer(m_data->version).value_or(false);
}

bool GDPRManager::IsGDPROneTap() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    return settings != nullptr && settings->gdpr && settings->gdpr->useOneTapGDPRPopUp;
}

int GDPRManager::ShowReminderEveryX() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    const int every = settings != nullptr && settings->gdpr ? settings->gdpr->showGDPRReminderEveryX : 1;
    if (every <= 0)
    {
        Platform::Log::Warning("Consent: a reminder interval of " + std::to_string(every) + " counts as 1");
        return 1;
    }
    return every;
}

bool GDPRManager::IsReminderLocationTop() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    return settings != nullptr && settings->gdpr && settings->gdpr->isReminderLocationTopOfScreen;
}

bool GDPRManager::IsReminderLocationMiddleOfScreen() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    return settings != nullptr && settings->gdpr && settings->gdpr->isReminderLocationMiddleOfScreen;
}

bool GDPRManager::IsAutoClose() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    return settings != nullptr && settings->gdpr && settings->gdpr->isGDPRReminderAutoClose;
}

float GDPRManager::AutoCloseTime() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    // The setting is in milliseconds and the result in seconds: 2500 gives 2.5.
    return settings != nullptr && settings->gdpr ? settings->gdpr->gdprAutoCloseTimer / 1000.0f : 0.0f;
}

std::string GDPRManager::PrivacyPolicyLink() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    return settings != nullptr && settings->gdpr ? settings->gdpr->privacyPolicyLink.value_or(std::string()) : std::string();
}

bool GDPRManager::AllowNoConsent() const
{
    const GrovikObjects::GameSettings* settings = Settings();
    return settings != nullptr && settings->gdpr && settings->gdpr->allowNoConsent;
}

// The button is ignored because the answer is read back from StoredConsent, so a popup has to
// store it before this callback runs.
void GDPRManager::PopupClosed(int button)
{
    (void)button;
    RefreshConsent();
}

void GDPRManager::RefreshConsent()
{
    ReadConsentGiven();
    UpdateConsent();
}

void GDPRManager::HandleGameSettingsUpdated()
{
    // The driver's asset again (none runs in a bare test: the asset stays).
    if (const GDPRData* driverData = DriverData())
    {
        m_data = driverData->version.empty() ? nullptr : driverData;
    }
    // The device's permission goes out at every settings update, whatever the backend holds.
    m_server->UpdateGDPRAgreed(DEVICE_CONSENT, m_trackingEnabled, StoredConsent::Time(DEVICE_CONSENT));
    // The settings may bring their own country list, so the region is judged again; at Init the
    // default list may have been used.
    CheckEUCountry();
    m_hasGameSettings = true;
    if (m_record)
    {
        UpdateRecord();
    }
}

void GDPRManager::SetConsentRecord(std::shared_ptr<GDPRConsentRecord> record)
{
    m_record = std::move(record);
    if (m_hasGameSettings)
    {
        UpdateRecord();
    }
}

// Reconciles the two consents separately: the one for the asset's version if there is an asset,
// and the device's permission in any case. A null record acts like one without entries, so the
// local values are sent.
void GDPRManager::UpdateRecord()
{
    if (m_data != nullptr)
    {
        const bool agreed = StoredConsent::Answer(m_data->version).value_or(false);
        UpdateConsentRecord(m_record.get(), agreed, StoredConsent::Time(m_data->version), m_data->version);
    }
    UpdateConsentRecord(m_record.get(), m_trackingEnabled, StoredConsent::Time(DEVICE_CONSENT), DEVICE_CONSENT);
    // The reconciliation may have cleared the answer.
    ReadConsentGiven();
    UpdateConsent();
}

void GDPRManager::UpdateConsentRecord(const GDPRConsentRecord* record, bool agreed, int64_t timeStamp,
                                      const std::string& consentID)
{
    const int64_t now = Utils::Date::GetEpochTimeMills();
    bool localAnswer = agreed;
    bool serverAnswer = false;
    bool found = false;
    if (record != nullptr && record->consents)
    {
        for (const std::shared_ptr<GDPRConsentRecord::Element>& entry : *record->consents)
        {
            if (!entry || entry->consent_id != consentID)
            {
                continue;
            }
            found = true;
            const std::string status = entry->status.value_or(std::string());
            if (status == CONSENTED)
            {
                serverAnswer = true;
            }
            else if (status == REFUSED)
            {
                serverAnswer = false;
            }
            else if (status == ADMIN_REVOKED)
            {
                // Both sides become false, so the comparison below finds no difference and this
                // entry does not send the old local answer back over the revocation.
                StoredConsent::Store(consentID, false, 0);
                serverAnswer = false;
                localAnswer = false;
            }
            else
            {
                Platform::Log::Warning("Consent: the backend's entry for " + consentID + " has the unknown status \"" +
                                       status + "\"; it is not read");
            }
            if (entry->device_time < 0 || entry->device_time > now)
            {
                Platform::Log::Warning("Consent: the backend's entry for " + consentID + " has the device time " +
                                       std::to_string(entry->device_time) + ", outside 0 and now");
            }
            // The local answer goes out only if it differs and is strictly newer. With a local
            // time of 2000, a differing entry from 1000 is overwritten, while one from 2000 or
            // 3000 is left alone, and the local answer stays too.
            if (serverAnswer != localAnswer && entry->device_time < timeStamp)
            {
                m_server->UpdateGDPRAgreed(consentID, localAnswer, timeStamp);
            }
        }
    }
    // The backend has no entry for this id, so the local answer is sent without comparing times.
    if (!found)
    {
        m_server->UpdateGDPRAgreed(consentID, localAnswer, timeStamp);
    }
}

bool GDPRManager::TryShowGDPRReminder(bool forceShow)
{
    if (!IsGDPROneTap())
    {
        return false;
    }
    ReadConsentGiven();
    if (!forceShow)
    {
        // Only a stored refusal gets past this check, and only on matching starts: with an
        // interval of 3, starts 3 and 6 pass, 4 and 5 do not. ShowReminderEveryX returns at least
        // 1, which keeps the modulo from dividing by zero.
        if (!HasAnsweredGDPR() || UseStatsManager::GetNumberOfBoots() % ShowReminderEveryX() != 0 || m_constentGiven)
        {
            return false;
        }
    }
    // The top location wins when both location settings are on; with neither, nothing is shown and
    // the result is false, even with forceShow.
    if (IsReminderLocationTop())
    {
        if (GDPRReminderWidget* widget = GDPRReminderWidget::Show())
        {
            widget->Config(IsAutoClose(), AutoCloseTime());
        }
        return true;
    }
    if (IsReminderLocationMiddleOfScreen())
    {
        if (PopUpGDPRReminder* popup = PopupBase::ShowPopup<PopUpGDPRReminder>(PREFAB_REMINDER))
        {
            popup->Config(IsAutoClose(), AutoCloseTime());
        }
        return true;
    }
    return false;
}

void GDPRManager::OnAppPause(bool paused)
{
    MonoSingleton<GDPRManager>::OnAppPause(paused);
    if (paused)
    {
        m_wasPaused = true;
        return;
    }
    // The engine also reports the running state when the manager starts: only a return from
    // a pause asks the device again.
    if (m_wasPaused)
    {
        m_wasPaused = false;
        RequestAdvertisingIdentifier();
    }
    // Runs at every report of the running state, including the one at start; IsItTimeForGPDR keeps
    // it from asking twice. It need not wait for the identifier requested above, since the
    // question depends on the stored answer and the region, not on the tracking permission.
    CheckGPDR();
}

} // namespace Core::GDPR
