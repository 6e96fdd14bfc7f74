/*
 * Makes the plug-in handle on the first query and keeps it, passes the application context each
 * time, and asks the base class only when the plug-in does not confirm airplane mode.
 */
#include "core/native/AndroidNetworkSettings.h"

namespace Core
{

bool AndroidNetworkSettings::IsAirplaneMode()
{
    if (!m_androidNetworkSettingsClass)
    {
        m_androidNetworkSettingsClass.emplace(Native::NativePlugins::NETWORK_SETTINGS);
    }
    Platform::NativeObject context = Platform::NativeBridge::ApplicationContext();
    std::string answer = m_androidNetworkSettingsClass->CallStatic<std::string>(AIRPLANE_MODE_FUNCTION, {context});
    return answer == NETWORK_STATUS_AIRPLANE_MODE_TRUE || NetworkSettings::IsAirplaneMode();
}

} // namespace Core
