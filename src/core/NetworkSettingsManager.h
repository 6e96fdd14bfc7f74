#pragma once

#include "core/MonoSingleton.h"
#include "core/native/NetworkSettings.h"

#include <memory>

namespace Core
{

// The one way to the network state: the platform's NetworkSettings, made at set-up.
class NetworkSettingsManager : public MonoSingleton<NetworkSettingsManager>
{
public:
    NetworkSettings* Settings() const { return m_settings.get(); }

protected:
    void Init() override;

private:
    std::unique_ptr<NetworkSettings> m_settings;
};

} // namespace Core
