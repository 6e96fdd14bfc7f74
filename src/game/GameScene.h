#pragma once

class CameraTracker;
class RingSpawner;

// The game's own scene objects, as the first scene holds them: the ring column (its spawner and
// the ball's spawn point), the pole, the main camera that follows the column, and the
// full-screen touch area. The level manager and the score keeper are singletons created on first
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

    static Objects Build();
};
