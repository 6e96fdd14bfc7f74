/*
 * Turns a system number into its display name through a table indexed by that number, and falls
 * back to the digits when the table has no name for it.
 */
#include "core/debugging/SharedSystems.h"

#include <array>
#include <string_view>

namespace Core::Debugging
{

namespace
{

// The position in the list is the enumerator's value, so an entry inserted or dropped midway
// shifts the names of all that follow.
constexpr std::array<std::string_view, SharedSystems::MAX_SYSTEMS> NAMES = {
    "GROVIK",          "OS_MESSAGES",   "HTTP_REQUEST",     "HTTP_RESPONSE",   "HTTP_PRETTY_RESPONSE",
    "SERVER_OBJECT",   "SERVER_CACHE",  "ANALYTICS",        "UA_ANALYTICS",    "AUDIO",
    "SCREEN_MANAGER",  "POPUP_MANAGER", "DRAG_AND_DROP",    "QUEST",           "UIIMAGE_PICKER",
    "CAMERA_FEED",     "CORE",          "WEB_IMAGE",        "FACEBOOK_HELPER",   "",
    "ADS",             "GDPR",          "TEXT_MANAGER",     "UPGRADES_SERVER", "APPS_FLYER",
    "DEBUG_UTILS",     "MENU_MEDIATOR", "NOTIFICATIONS",    "SAVE_DATA",       "EVERYPLAY",
    "CROSS_PROMOTION", "GAME_SETTINGS", "MUTATION_HISTORY", "",                "XPSYSTEM",
    "ECONOMY",         "THEME_MANAGER", "NETWORK_MANAGER",  "FORCE_AB_TEST",
};

} // namespace

std::string SharedSystems::Name(int system)
{
    // The range is tested before the lookup because callers may pass any int: 16 gives "CORE", 39
    // gives "39" and -1 gives "-1".
    if (system >= 0 && system < MAX_SYSTEMS && !NAMES[static_cast<size_t>(system)].empty())
    {
        return std::string(NAMES[static_cast<size_t>(system)]);
    }
    return std::to_string(system);
}

} // namespace Core::Debugging
