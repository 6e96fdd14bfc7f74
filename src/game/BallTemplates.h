#pragma once

#include <string>

// The packaged ball templates, registered by path in Platform::Templates: the default ball
// skin, its broken state, the paint splat a bounce leaves and the shield.
//
// The ball: a PlayerBall with a dynamic RigidBody and a SphereCollider of BALL_RADIUS on the
// root, its visible model in the child "Model" (a MeshRenderer and an animator with the states
// "Idle", "BallStretch" and "BallSquash": the model's round pose, its stretch as it starts to drop
// and its squash on a bounce). The paint splat is a thin round disc that the ball paints in its
// own colour and KillMe fades out. The broken ball, the splat and the shield's break effect
// destroy themselves after a while.
class BallTemplates
{
public:
    BallTemplates() = delete;

    static constexpr const char* DEFAULT_BALL = "Prefabs/Balls/Character";
    static constexpr const char* SMASHED_STATE = "Prefabs/Balls/CharacterSmashed";
    static constexpr const char* PAINT_SPLAT = "Prefabs/Balls/PaintSplat";
    static constexpr const char* SHIELD = "Prefabs/Balls/Shield";

    // The model's state at rest.
    static constexpr const char* ANIM_IDLE = "Idle";

    static constexpr float BALL_RADIUS = 0.15f;
    static constexpr float BALL_MASS = 1.0f;
    // Pieces of the broken ball, and the mass of each: the push along the piece's place
    // (RingShard without applyForce) sends it off at about 0.7 units per second.
    static constexpr int SHARD_COUNT = 8;
    static constexpr float SMASHED_PIECE_MASS = 15.0f;

    // Seconds the broken ball and its pieces live.
    static constexpr float SMASHED_LIFETIME = 3.0f;
    // Seconds a paint splat lives when no fading component is at hand.
    static constexpr float SPLAT_LIFETIME = 2.0f;
    // Radius and height of the splat's disc before the ball scales it (by 0.125 on a ring of
    // unit scale): a mark a little narrower than the ball, paint rather than a slab.
    static constexpr float SPLAT_RADIUS = 1.0f;
    static constexpr float SPLAT_THICKNESS = 0.01f;

    // Every other packaged ball skin (BallSkinTable) has a ball built like the default one in
    // the skin's colours and pattern, and its own broken state and splat, named after its ball
    // template.
    static std::string SmashedStateOf(const std::string& ballTemplate) { return ballTemplate + "Smashed"; }
    static std::string PaintSplatOf(const std::string& ballTemplate) { return ballTemplate + "Splat"; }
};

// Registers every ball template (again: registering twice replaces them).
void RegisterBallTemplates();
