#pragma once

// How a runner that plays by itself moves its one finger (LevelRunner): asked once per frame
// while a level is played, it answers whether the finger is down. The runner turns every change
// into a real pointer event, so the game sees what a player's touch would give it.
class TouchPolicy
{
public:
    // What the runner knows of the level in play; times are seconds since the app started.
    struct Play
    {
        double now = 0.0;
        double levelStart = 0.0;
        // The last time a ring broke (the level's start before the first one).
        double lastProgress = 0.0;
        bool fingerDown = false;
        // When the finger last went down or up.
        double fingerChanged = 0.0;
    };

    virtual ~TouchPolicy() = default;

    // A level starts; the first question comes in the next frame of play.
    virtual void LevelStarted(const Play& play) { (void)play; }
    // Whether the finger is down from now on.
    virtual bool FingerDown(const Play& play) = 0;
};
