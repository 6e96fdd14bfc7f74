#pragma once

// The templates of the screens at a level's end and of the wipe behind the game-over screen:
// "Prefabs/Screens/GameOverScreen" (GameOverUI), "Prefabs/Screens/LevelCompleteScreen"
// (LevelCompleteUI) and "Prefabs/Widgets/GameOverWipe" (GameOverWipe).
//
// Their look: plain shapes of the renderer in the game's colours, the UI font.
//   - The game-over screen is see-through (the wipe dims the column behind it) and takes every
//     touch that lands on it. Its body shows the progress in percent, the score and the
//     play-again button at the bottom; the offer panel in the middle holds the revive card (a
//     title, five countdown pips with the seconds left, the revive button) and the free-trial
//     card (the skin's picture and its button). Its intro comes from the game screen; it leaves
//     toward the start screen and the game screen.
//   - The level-complete screen stands on the level's background colour: the level's number, a
//     title with a burst of the palette's colours, the score and the next-level button. Its intro
//     comes from the game screen; it has no outro (it hides itself before it leaves).
//   - The wipe is a dark shade that opens from the middle of the screen over the whole column,
//     lighter when an offer follows; its way out closes it again.
namespace ResultScreenTemplates
{

// Seconds of the countdown's "Timer" state, one pip a second.
inline constexpr float COUNTDOWN_SECONDS = 5.0f;
inline constexpr int COUNTDOWN_PIPS = 5;

// Names of the buttons' objects, for the autoplay and the tests.
inline constexpr const char* PLAY_AGAIN_BUTTON = "PlayAgainButton";
inline constexpr const char* REVIVE_BUTTON = "ReviveButton";
inline constexpr const char* FREE_TRIAL_BUTTON = "FreeTrialButton";
inline constexpr const char* NEXT_LEVEL_BUTTON = "NextLevelButton";

// Register each template (replacing one at its path), or the three at once.
void RegisterGameOverScreen();
void RegisterLevelCompleteScreen();
void RegisterGameOverWipe();
void Register();

} // namespace ResultScreenTemplates
