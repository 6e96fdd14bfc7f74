#include "services/GDPRManager.h"

#include "core/DeviceSettingsManager.h"
#include "core/savedata/SaveDataManager.h"
#include "services/GDPRData.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Core::GDPR
{

void GDPRManager::Init()
{
    CheckEUCountry();
}

void GDPRManager::CheckEUCountry()
{
    // The device's region decides; an unknown region counts as EU, so the question is asked
    // rather than skipped. The list is the settings' default until settings arrive.
    static constexpr std::array<const char*, 29> EU_COUNTRIES = {
        "GB", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT",
        "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "CH", "AT"};
    std::string region;
    DeviceSettingsManager* device = DeviceSettingsManager::Instance();
    if (device != nullptr && device->Settings() != nullptr)
    {
        region = device->Settings()->GetRegion();
    }
    if (region.empty())
    {
        m_euCountry = true;
        return;
    }
    std::transform(region.begin(), region.end(), region.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    m_euCountry = std::find(EU_COUNTRIES.begin(), EU_COUNTRIES.end(), region) != EU_COUNTRIES.end();
}

void GDPRManager::SetGDPRData(const GDPRData* data)
{
    m_data = data;
    if (m_data != nullptr)
    {
        m_constentGiven = StoredAnswer(m_data->version).value_or(false);
    }
    UpdateConsent();
}

void GDPRManager::CheckGPDR()
{
    if (IsItTimeForGPDR())
    {
        // The consent popup opens here once the popups exist.
        m_popupShown = true;
    }
}

bool GDPRManager::IsItTimeForGPDR() const
{
    // The question is asked only when the settings' "gdpr" block has "enabled" true; without
    // settings it is false.
    const bool gdprEnabled = false;
    return !m_popupShown && m_data != nullptr && gdprEnabled && m_euCountry && !HasAnsweredGDPR();
}

bool GDPRManager::HasAnsweredGDPR() const
{
    if (!m_euCountry)
    {
        return true;
    }
    return m_data != nullptr && StoredAnswer(m_data->version).has_value();
}

bool GDPRManager::HasGivenConsent() const
{
    return m_data != nullptr && StoredAnswer(m_data->version).value_or(false);
}

void GDPRManager::UpdateConsent()
{
    m_canTrack = !m_euCountry || (m_trackingEnabled && m_constentGiven);
}

void GDPRManager::OnAppPause(bool paused)
{
    MonoSingleton<GDPRManager>::OnAppPause(paused);
    if (!paused)
    {
        CheckGPDR();
    }
}

std::optional<bool> GDPRManager::StoredAnswer(const std::string& consentId)
{
    int answer = Utils::SaveDataManager::GetInt(AGREED_KEY, consentId, -1);
    if (answer == -1)
    {
        return std::nullopt;
    }
    return answer != 0;
}

} // namespace Core::GDPR
