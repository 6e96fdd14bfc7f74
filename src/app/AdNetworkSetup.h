#pragma once

#include "platform/MediationAdPanel.h"

#include <string>

// The ad network the app runs on: the simulated network with a named profile, drawing its ads
// in the colours of the game's first palette.
class AdNetworkSetup
{
public:
    AdNetworkSetup() = delete;

    static Platform::MediationAdStyle GameStyle();
    // Makes it the process's network; the profile name must be one of
    // Platform::MediationProfileNames() (the options check it).
    static void Install(const std::string& profile);
};
