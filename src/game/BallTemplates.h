#pragma once

#include <string>

// The packaged ball templates, registered by path in Platform::Templates: the default ball
// skin, its broken state, the paint splat a bounce leaves and the shield.
//
// The ball: a PlayerBall with a dynamic RigidBody and a SphereCollider of BALL_RADIUS on the
// root, its visible model in the child "Model" (a MeshRenderer and a UIAnimator with the
// states "BallStretch" and "BallSquash"). The broken ball, the splat and the shield's break
// effect destroy themselves after a while.
class BallTemplates
{
public:
    BallTemplates() = delete;

    static constexpr const char* DEFAULT_BALL = "Prefabs/Balls/Character";
    static constexpr const char* SMASHED_STATE = "Prefabs/Balls/CharacterSmashed";
    static constexpr const char* PAINT_SPLAT = "Prefabs/Balls/PaintSplat";
    static constexpr const char* SHIELD = "Prefabs/Balls/Shield";

    static constexpr float BALL_RADIUS = 0.15f;
    static constexpr float BALL_MASS = 1.0f;
    // Pieces of the broken ball.
    static constexpr int SHARD_COUNT = 8;

    // Seconds the broken ball and its pieces live.
    static constexpr float SMASHED_LIFETIME = 3.0f;
    // Seconds a paint splat lives when no fading component is at hand.
    static constexpr float SPLAT_LIFETIME = 2.0f;

    // Every other packaged ball skin (BallSkinTable) has a ball built like the default one in
    // the skin's colours and pattern, and its own broken state and splat, named after its ball
    // template.
    static std::string SmashedStateOf(const std::string& ballTemplate) { return ballTemplate + "Smashed"; }
    static std::string PaintSplatOf(const std::string& ballTemplate) { return ballTemplate + "Splat"; }
};

// Registers every ball template (again: registering twice replaces them).
void RegisterBallTemplates();
