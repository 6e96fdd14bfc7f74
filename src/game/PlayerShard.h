#pragma once

#include "platform/Component.h"

// A piece of the broken ball. When it comes to life and the gameplay settings ask for the ball
// to share the breakable segments' colour, every material of every mesh renderer under the
// piece takes the smashable side colour of the current level's palette.
class PlayerShard : public Platform::Component
{
public:
    void OnCreate() override;
};
