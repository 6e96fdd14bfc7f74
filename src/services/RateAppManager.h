#pragma once

#include "core/MonoSingleton.h"
#include "ui/ScreenID.h"

// Asks the player, at a calm moment and at most once per session, to rate the game.
class RateAppManager : public Core::MonoSingleton<RateAppManager>
{
public:
    // The screen on which the rate prompt may appear.
    void SetPopupScreen(ScreenID screen) { m_popupScreen = screen; }
    ScreenID GetPopupScreen() const { return m_popupScreen; }

protected:
    void Init() override {}

private:
    ScreenID m_popupScreen = ScreenID::CHALLENGES_SCREEN;
};
