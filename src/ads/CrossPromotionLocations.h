#pragma once

// Names of the cross-promotion locations; they must equal the "name" of the server's location
// documents.
struct CrossPromotionLocations
{
    static constexpr const char* AMBIENT = "Ambient";
    static constexpr const char* INTERSTITIAL = "Interstitial";
    static constexpr const char* BANNER = "Banner";
    static constexpr const char* BOOT_INTERS = "Boot";
    static constexpr const char* FEATURE = "Feature";
};
