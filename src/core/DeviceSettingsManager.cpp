/*
 * Chooses the device-settings variant for the running platform at set-up, and passes the country
 * code that native code reports on as an event.
 */
#include "core/DeviceSettingsManager.h"

#include "core/native/AndroidDeviceSettings.h"

#include "platform/App.h"
#include "platform/NativeBridge.h"
#include "platform/SceneObject.h"

namespace Core
{

void DeviceSettingsManager::Init()
{
    if (Platform::App::IsAndroid())
    {
        m_settings = std::make_unique<AndroidDeviceSettings>();
    }
    else
    {
        m_settings = std::make_unique<DeviceSettings>();
    }
    // The handler is registered under the name the object has at this moment, so the native side
    // must address its message to that name.
    Platform::NativeBridge::RegisterMessageHandler(
        Object()->Name(), PRODUCT_LOCALE_FETCHED_MESSAGE,
        [this](const std::string& countryCode) { _OnProductLocaleFetched(countryCode); }, this);
}

void DeviceSettingsManager::_OnProductLocaleFetched(const std::string& countryCode)
{
    DeviceSettings::SendRecievedCountryCodeEvent(countryCode);
}

} // namespace Core
