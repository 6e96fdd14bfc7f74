#pragma once

#include <string>

namespace Core::Debugging
{

// The numbers of the systems that report through Debugger.
class SharedSystems
{
public:
    enum Systems : int
    {
        GROVIK = 0,
        OS_MESSAGES = 1,
        HTTP_REQUEST = 2,
        HTTP_RESPONSE = 3,
        HTTP_PRETTY_RESPONSE = 4,
        SERVER_OBJECT = 5,
        SERVER_CACHE = 6,
        ANALYTICS = 7,
        UA_ANALYTICS = 8,
        AUDIO = 9,
        SCREEN_MANAGER = 10,
        POPUP_MANAGER = 11,
        DRAG_AND_DROP = 12,
        QUEST = 13,
        UIIMAGE_PICKER = 14,
        CAMERA_FEED = 15,
        CORE = 16,
        WEB_IMAGE = 17,
        FACEBOOK_HELPER = 18,
        // 19 names no system.
        ADS = 20,
        GDPR = 21,
        TEXT_MANAGER = 22,
        UPGRADES_SERVER = 23,
        APPS_FLYER = 24,
        DEBUG_UTILS = 25,
        MENU_MEDIATOR = 26,
        NOTIFICATIONS = 27,
        SAVE_DATA = 28,
        EVERYPLAY = 29,
        CROSS_PROMOTION = 30,
        GAME_SETTINGS = 31,
        MUTATION_HISTORY = 32,
        // 33 names no system.
        XPSYSTEM = 34,
        ECONOMY = 35,
        THEME_MANAGER = 36,
        NETWORK_MANAGER = 37,
        FORCE_AB_TEST = 38,
        // Count marker, not a system.
        MAX_SYSTEMS = 39,
    };

    // The enumerator's name, or the number itself for a value that names no system.
    static std::string Name(int system);
};

} // namespace Core::Debugging
