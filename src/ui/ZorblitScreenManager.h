#pragma once

#include "core/BaseBehaviour.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "ui/Screen.h"
#include "ui/ScreenID.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace Platform
{
class AnimatorController;
}

// The game's screens by its own enumeration, each mapped to its packaged template, with the
// stack operations by that enumeration.
//
// The template contract. A screen template registered at one of the six paths builds, on the
// root object it is given:
//   - a Screen component (or a subclass) carrying the template's ScreenID: START_SCREEN for the
//     start screen, GAMEPLAY_SCREEN for the game screen, SHOP_SCREEN for the customise screen,
//     RESULT_SCREEN for the game-over and the level-complete screens, CAMERA_FEED_SCREEN_ID for
//     the camera feed (see DefaultScreenTemplateDef);
//   - a RectTransform stretched over the root canvas, which stands in the screen's safe area;
//   - a UIAnimator whose list holds, for every screen it may be entered from or leave to, an
//     INTRO state naming that screen's id and an OUTRO state naming it (a missing one completes
//     at once), with a CanvasGroup for the fade; while its outro plays the screen takes no touches;
//   - its content as children of the root, drawn in front of the background.
// BuildScreen gives a root all but the content: a full-screen background panel in the palette's
// background colour of the current level (recoloured on every restart and game over) unless the
// screen is see-through, and a short intro (a fade in while it rises into place) and outro (a
// fade out while it rises on) for every other screen id. A see-through screen (the game screen)
// has no panel: touches go through it to the game behind.
//
// Filling a screen: register its template with RegisterScreenTemplate, e.g.
//
//   ZorblitScreenManager::RegisterScreenTemplate<StartScreen>(ZorblitScreenManager::START_SCREEN,
//       [](Platform::SceneObject& root, StartScreen& screen) { ... add children, set fields ... });
//
// which replaces the bare template at that path; RegisterScreenTemplates (called by the game's
// first scene) registers the six bare ones and leaves a template already filled alone.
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
    static constexpr int NUM_SCREENS = 6;

    static constexpr std::array<const char*, NUM_SCREENS> ScreenNames = {
        "Prefabs/Screens/StartScreen",         "Prefabs/Screens/GameScreen",
        "Prefabs/Screens/CustomiseScreen",     "Prefabs/Screens/GameOverScreen",
        "Prefabs/Screens/LevelCompleteScreen", "Prefabs/Screens/CameraFeedScreen",
    };

    // The camera feed's own screen id.
    static constexpr ScreenID CAMERA_FEED_SCREEN_ID = ScreenID::CHALLENGES_MAP_SCREEN;

    // The states of a bare screen's animator and their lengths in seconds; the distance in
    // canvas units a screen rises while it comes in or leaves.
    static constexpr const char* ANIM_IDLE = "Idle";
    static constexpr const char* ANIM_INTRO = "Intro";
    static constexpr const char* ANIM_OUTRO = "Outro";
    static constexpr float INTRO_TIME = 0.3f;
    static constexpr float OUTRO_TIME = 0.2f;
    static constexpr float SLIDE_DISTANCE = 48.0f;

    // What the shared part of a screen template is made of.
    struct ScreenTemplateDef
    {
        ScreenID screenID = ScreenID::NONE;
        // A full-screen panel in the palette's background colour that takes the touches landing
        // on it; without it the screen is see-through.
        bool background = true;
    };
    // The settings of one of the six screens; NONE and a panel for a value outside the table.
    static ScreenTemplateDef DefaultScreenTemplateDef(Screen screen);

    // Gives root the shared part of a screen template (see above) and a T component carrying
    // the def's id; answers the screen.
    template <class T = ::Screen>
    static T* BuildScreen(Platform::SceneObject& root, const ScreenTemplateDef& def);

    // Registers the template of that screen: the shared part with the screen's default settings,
    // a T, then fill(root, screen) for the content. A value outside the table is logged and
    // registers nothing.
    template <class T = ::Screen>
    static void RegisterScreenTemplate(Screen screen, std::function<void(Platform::SceneObject&, T&)> fill = {});
    // The same with shared settings of its own (a see-through start screen).
    template <class T = ::Screen>
    static void RegisterScreenTemplate(Screen screen, const ScreenTemplateDef& def,
                                       std::function<void(Platform::SceneObject&, T&)> fill);
    // Registers the bare template of every one of the six screens that has none yet.
    static void RegisterScreenTemplates();
    // The controller of a bare screen's animator (shared by every bare screen).
    static std::shared_ptr<const Platform::AnimatorController> TransitionController();

    // The template path of the screen; empty for a value outside the table.
    static std::string GetScreenName(Screen screen);
    // Forward to the screen manager with the screen's template path. A value outside the table
    // is logged and answers null; so does whatever the screen manager refuses.
    static ::Screen* PushScreen(Screen screen, bool pushBehind);
    static ::Screen* ReplaceScreen(Screen screen, bool pushBehind);
    static ::Screen* ReplaceAllScreens(Screen screen);
    // Pops the top screen; answers the one now on top, or null when refused.
    static ::Screen* PopScreen();

private:
    static bool IsInTable(Screen screen);
    static void BuildScreenParts(Platform::SceneObject& root, const ScreenTemplateDef& def);
};

template <class T>
T* ZorblitScreenManager::BuildScreen(Platform::SceneObject& root, const ScreenTemplateDef& def)
{
    static_assert(std::is_base_of_v<::Screen, T>, "a screen template's screen derives Screen");
    T* screen = root.AddComponent<T>();
    screen->SetScreenID(def.screenID);
    BuildScreenParts(root, def);
    return screen;
}

template <class T>
void ZorblitScreenManager::RegisterScreenTemplate(Screen screen, std::function<void(Platform::SceneObject&, T&)> fill)
{
    RegisterScreenTemplate<T>(screen, DefaultScreenTemplateDef(screen), std::move(fill));
}

template <class T>
void ZorblitScreenManager::RegisterScreenTemplate(Screen screen, const ScreenTemplateDef& def,
                                                  std::function<void(Platform::SceneObject&, T&)> fill)
{
    if (!IsInTable(screen))
    {
        return;
    }
    Platform::Templates::Register(ScreenNames[static_cast<size_t>(screen)], [def, fill](Platform::SceneObject& root) {
        T* built = BuildScreen<T>(root, def);
        if (fill)
        {
            fill(root, *built);
        }
    });
}
