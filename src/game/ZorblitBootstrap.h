#pragma once

#include "core/Bootstrap.h"

// The game's start-up driver, carried by the first scene's driver object.
class ZorblitBootstrap : public Core::Bootstrap
{
public:
    // Registers the packaged templates and builds the first scene: the root canvas and the
    // driver object, whose creation starts the app.
    static ZorblitBootstrap* CreateFirstScene();

protected:
    // The backend client and the save store are created here as the game's subclasses, before
    // anything else asks for those singletons.
    void InitServer() override;
    void InitSaveDataManager() override;
};
