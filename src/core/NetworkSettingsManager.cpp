/*
 * Chooses the network settings object by platform when the singleton is set up; until Init runs,
 * Settings() returns null.
 */
#include "core/NetworkSettingsManager.h"

#include "core/native/AndroidNetworkSettings.h"

#include "platform/App.h"

namespace Core
{

void NetworkSettingsManager::Init()
{
    if (Platform::App::IsAndroid())
    {
        m_settings = std::make_unique<AndroidNetworkSettings>();
    }
    else
    {
        m_settings = std::make_unique<NetworkSettings>();
    }
}

} // namespace Core
