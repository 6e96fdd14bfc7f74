#pragma once

#include "core/MonoSingleton.h"

#include <string>

// Owner of the remote settings document.
class GameSettingsManager : public Core::MonoSingleton<GameSettingsManager>
{
public:
    // Without ad rules no interstitial may show anywhere.
    static bool CanShowInterstitialAtLocation(const std::string& location)
    {
        (void)location;
        return false;
    }

protected:
    void Init() override {}
};
