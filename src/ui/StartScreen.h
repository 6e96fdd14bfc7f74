#pragma once

#include "game/InputEvents.h"
#include "ui/Screen.h"

#include "platform/Routine.h"

#include <string>

class UIAnimator;

namespace Platform
{
class SceneObject;
class Text;
} // namespace Platform

// The home view, shown at start-up and between games. It is see-through: the column with the
// ball stands behind it and the game's touch area takes every touch that misses its menu. The
// first touch event it hears (press or release) starts a game: GameStarted, StartPressed, every
// screen replaced by the game screen, the item themes' game-started check; later events of the
// same visit do nothing, so one tap starts one game. Each visit also resets the revive count of
// the run, shows the new-high-score tag after a record game and leaves the ambient
// cross-promotion tile its place. Its mission card shows once the first level has been
// completed: before that the first-play hint stands in its place. Its camera button (and that
// button's hint) stays hidden in this build, which captures no camera.
class StartScreen : public Screen
{
public:
    static constexpr const char* CROSS_PROMOLOCATION = "home_screen";
    static constexpr const char* AMBIENT_LOCATION = "Ambient";
    static constexpr const char* ANIM_FLOATUP = "FloatUp";
    static constexpr const char* TAP_AND_HOLD_KEY = "StartScreen.TapAndHold";
    static constexpr const char* NEW_BEST_KEY = "StartScreen.NewBest";
    // The hold prompt's object, which a player (or a driver acting as one) touches to start.
    static constexpr const char* TAP_TO_START_NAME = "TapToStart";

    // Registers the filled template of the start screen (again: registering twice replaces it).
    static void RegisterTemplate();

    // Template content.
    struct Parts
    {
        UIAnimator* newHighScore = nullptr;
        Platform::SceneObject* crossPromoAmbientContainer = nullptr;
        // Template path of the ambient tile; empty: no tile.
        std::string crossPromoAmbientModel;
        Platform::SceneObject* cameraButton = nullptr;
        Platform::Text* tapToStartText = nullptr;
    };
    void SetParts(const Parts& parts);

    void HandleInput(InputEvents::PressType pressType);
    void HighScoreCheck();
    void GenerateCrossPromotion();
    // Starts the camera feature on this screen: the camera permission is asked; granted, the
    // rewarded video "reward_facecapture" plays and, watched to its end, the camera feed opens;
    // refused, the camera-access popup shows.
    void OnCameraPressed();

    Platform::Text* GetTapToStartText() const;
    UIAnimator* GetNewHighScore() const;
    Platform::SceneObject* GetCrossPromoAmbientContainer() const { return m_crossPromoAmbientContainer; }
    // Whether this visit has started its game.
    bool HasStartedGame() const { return m_gameStarted; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    Platform::Routine CheckCamera();

    Platform::Ref<UIAnimator> m_newHighScore;
    // Children of the screen's object: they live as long as it does.
    Platform::SceneObject* m_crossPromoAmbientContainer = nullptr;
    std::string m_crossPromoAmbientModel;
    Platform::SceneObject* m_cameraButton = nullptr;
    Platform::Ref<Platform::Text> m_tapToStartText;
    bool m_holdToSmash = true;
    bool m_gameStarted = false;
};
