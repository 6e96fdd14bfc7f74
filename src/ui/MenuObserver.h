#pragma once

#include "core/MonoSingleton.h"
#include "ui/ScreenID.h"

// Decides when delayed prompts may appear: triggers fired by the game matched against the
// interests of observers, delivered at once or when a given screen becomes current.
class MenuObserver : public Core::MonoSingleton<MenuObserver>
{
public:
    // The screen that has just become current.
    void SetCurrentScreen(ScreenID screenID) { m_currentScreen = screenID; }
    ScreenID GetCurrentScreen() const { return m_currentScreen; }

protected:
    void Init() override {}

private:
    ScreenID m_currentScreen = ScreenID::NONE;
};
