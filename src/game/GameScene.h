#pragma once

class CameraTracker;
class ComboUI;
class RingSpawner;

namespace Platform
{
class SceneObject;
}

// The game's own scene objects, as the first scene holds them: the ring column (its spawner and
// the ball's spawn point), the pole, the main camera that follows the column, and the
// full-screen touch area at the back of the root canvas. With a root canvas the HUD stands on
// it too: the score, the best score and the combo label. The level manager and the score keeper are singletons created on first
// use; the level is built when the level manager starts.
class GameScene
{
public:
    GameScene() = delete;

    struct Objects
    {
        RingSpawner* spawner = nullptr;
        CameraTracker* camera = nullptr;
    };

    // Without a canvas the touch area stands on a canvas of its own and there is no HUD.
    static Objects Build(Platform::SceneObject* canvas = nullptr);
    static void BuildHud(Platform::SceneObject& canvas, ComboUI& combo);
};
