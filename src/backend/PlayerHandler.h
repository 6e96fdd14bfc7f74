#pragma once

#include "core/MonoSingleton.h"

namespace Grovik
{

// The backend player account.
class PlayerHandler : public Core::MonoSingleton<PlayerHandler>
{
public:
    // A player id is stored.
    static bool HasAuthPlayer() { return false; }

protected:
    void Init() override {}
};

} // namespace Grovik
