#pragma once

#include "core/native/NativePlugins.h"
#include "core/native/NetworkSettings.h"

#include <optional>

namespace Core
{

// Airplane mode on Android, from the network-settings plug-in, or offline all the same.
class AndroidNetworkSettings : public NetworkSettings
{
public:
    // True when the plug-in answers exactly "true", or else when the internet is not reachable.
    bool IsAirplaneMode() override;

private:
    std::optional<Native::PluginClass> m_androidNetworkSettingsClass;
};

} // namespace Core
