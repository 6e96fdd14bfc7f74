#pragma once

#include "core/MonoSingleton.h"
#include "core/native/DeviceSettings.h"

#include <memory>
#include <string>

namespace Core
{

// The one way to the device facts: the platform's DeviceSettings, made at set-up (the Android
// variant on Android, the fallback elsewhere).
class DeviceSettingsManager : public MonoSingleton<DeviceSettingsManager>
{
public:
    static constexpr const char* PRODUCT_LOCALE_FETCHED_MESSAGE = "_OnProductLocaleFetched";

    DeviceSettings* Settings() const { return m_settings.get(); }
    // Replaces the device's settings object (a device of another kind; tests).
    void SetSettings(std::unique_ptr<DeviceSettings> settings) { m_settings = std::move(settings); }

    // Native message entry on the manager's object: the country code of the product locale.
    void _OnProductLocaleFetched(const std::string& countryCode);

protected:
    void Init() override;

private:
    std::unique_ptr<DeviceSettings> m_settings;
};

} // namespace Core
