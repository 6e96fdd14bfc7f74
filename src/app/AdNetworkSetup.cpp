/*
 * Supplies the fixed ad colours and installs a simulated network that uses them as the process's
 * current one.
 */
#include "app/AdNetworkSetup.h"

#include "game/palette/PaletteManager.h"

#include "platform/SimulatedMediationSdk.h"

#include <memory>

Platform::MediationAdStyle AdNetworkSetup::GameStyle()
{
    // One conversion for every colour keeps the last two arguments of FromHex the same throughout.
    const auto hex = [](const char* text) { return Grovik::PaletteColours::FromHex(text, false, 0.0f); };
    Platform::MediationAdStyle style;
    style.backdrop = hex("1b1b2f");
    style.card = hex("fbfbff");
    style.header = hex("5f28ea");
    style.accent = hex("5f28ea");
    style.badge = hex("ffe066");
    style.hero = hex("8ee3ef");
    style.heroShapeA = hex("5f28ea");
    style.heroShapeB = hex("1b1b2f");
    style.text = hex("1b1b2f");
    style.mutedText = hex("5a5a78");
    style.textOnColour = hex("ffffff");
    return style;
}

void AdNetworkSetup::Install(const std::string& profile)
{
    // An unknown name yields no profile, and the default one is then used instead of failing.
    std::optional<Platform::MediationProfile> chosen = Platform::NamedMediationProfile(profile);
    // Ownership of the new network passes to MediationSdk.
    Platform::MediationSdk::SetCurrent(
        std::make_unique<Platform::SimulatedMediationSdk>(chosen ? *chosen : Platform::DefaultMediationProfile(), GameStyle()));
}
