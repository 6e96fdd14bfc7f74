#pragma once

// Set by the build (CMake cache variable ZORBLIT_MEDIATION_APP_KEY); without it the ad network
// refuses to start and no ads show.
#ifndef ZORBLIT_MEDIATION_APP_KEY
#define ZORBLIT_MEDIATION_APP_KEY ""
#endif
// Set by the build (CMake cache variable ZORBLIT_ATTRIBUTION_API_KEY); without it installs are
// not attributed.
#ifndef ZORBLIT_ATTRIBUTION_API_KEY
#define ZORBLIT_ATTRIBUTION_API_KEY ""
#endif

namespace Core
{

// Constants fixed when the app is built: SDK keys, store links and the like.
struct BuildConfig
{
    // App key of the ad-mediation network (8 lower-case hexadecimal digits). Never logged.
    static constexpr const char* MEDIATION_APP_KEY = ZORBLIT_MEDIATION_APP_KEY;
    // App key of the install-attribution connection (32 upper-case letters and digits). Never logged.
    static constexpr const char* ATTRIBUTION_API_KEY = ZORBLIT_ATTRIBUTION_API_KEY;
    // The app's store page, opened by the forced-upgrade popup.
    static constexpr const char* STORE_URL = "https://store.zorblit.example/app/zorblit";
    // The link shared with a picture when the game settings give none.
    static constexpr const char* NATIVE_SHARE_LINK = "https://store.zorblit.example/app/zorblit?from=share";
    // Base addresses of the backend, one HTTPS endpoint per environment, ending with "/".
    static constexpr const char* BACKEND_LIVE_BASE_URL = "https://api.zorblit.example:743/";
    static constexpr const char* BACKEND_TEST_BASE_URL = "https://uat-api.zorblit.example:743/";
    // Where the postcards' bundles lie; their file names are appended. HTTPS, ending with "/".
    static constexpr const char* POSTCARD_BASE_URL = "https://postcards.zorblit.example/bundles/";
    // Where the cross-promotion still images lie; the ads' image paths are appended.
    static constexpr const char* CROSS_PROMOTION_IMAGE_URL = "https://cdn.zorblit.example/";
};

} // namespace Core
