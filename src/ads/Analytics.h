#pragma once

#include "core/MonoSingleton.h"

namespace Core::Analytics
{

// Initialises the social-network SDK where a scene object carries it and reports app
// activation to the SDK: once initialised, and at every return from a pause. Nothing in the
// game creates it (the start-up driver does the same itself).
class Analytics : public MonoSingleton<Analytics>
{
public:
    void OnAppPause(bool paused) override;

protected:
    void Init() override;
};

} // namespace Core::Analytics
