#pragma once

#include "core/BaseBehaviour.h"

#include <array>
#include <string>

class Screen;

// The game's screens by its own enumeration, each mapped to its packaged template.
class ZorblitScreenManager : public Core::BaseBehaviour
{
public:
    enum Screen
    {
        START_SCREEN = 0,
        GAME_SCREEN = 1,
        CUSTOMISATION_SCREEN = 2,
        GAME_OVER = 3,
        LEVEL_COMPLETE = 4,
        CAMEREA_FEED = 5,
    };

    static constexpr std::array<const char*, 6> ScreenNames = {
        "Prefabs/Screens/StartScreen",         "Prefabs/Screens/GameScreen",
        "Prefabs/Screens/CustomiseScreen",     "Prefabs/Screens/GameOverScreen",
        "Prefabs/Screens/LevelCompleteScreen", "Prefabs/Screens/CameraFeedScreen",
    };

    // The template path of the screen; empty for a value outside the table.
    static std::string GetScreenName(Screen screen);
    // Forward to the screen manager with the screen's template path; null when the template
    // does not exist.
    static ::Screen* PushScreen(Screen screen, bool pushBehind);
    static ::Screen* ReplaceAllScreens(Screen screen);
};
